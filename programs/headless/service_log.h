#pragma once

#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>
#include <string_view>

#include "platform/clock.h"

namespace tarvik {

// The service's events of note, a line each on standard error, for the journal: the trace of
// frames stays on standard output. Any thread.
class ServiceLog {
 public:
  // At most one line of refused clients per this many milliseconds; the others are counted.
  static constexpr std::int64_t kRefusalSpacingMs = 10'000;

  ServiceLog(std::FILE* out, const Clock& clock) : out_(out), clock_(clock) {}

  void Line(std::string_view text);
  // A client that remote control turned away; a flood of them gives a line now and then, with
  // the count of those not told.
  void Refused(const std::string& client, std::string_view why);
  // The timer panel's current plan as the state events show it ("10:00:00 Cut HDMI", empty for
  // none) with its status and the count of plans carried out. A plan that was being carried out
  // and gives way to another (or to none) without being counted got no answer from the device:
  // it is told, so that a plan due while the device is away is not lost without a word. Nothing
  // is told for the plan under way when the timer stops.
  void CurrentPlan(const std::string& plan, std::string_view status, std::uint64_t carried_out,
                   bool timer_running);

 private:
  std::FILE* out_;
  const Clock& clock_;
  std::mutex mutex_;
  std::int64_t last_refusal_ms_ = 0;   // guarded by mutex_
  bool refused_before_ = false;        // guarded by mutex_
  std::uint64_t untold_refusals_ = 0;  // guarded by mutex_
  std::string executing_;              // guarded by mutex_: the plan seen being carried out
  std::uint64_t carried_out_ = 0;      // guarded by mutex_
};

}  // namespace tarvik
