#pragma once

#include <atomic>
#include <cstdint>

#include "platform/clock.h"

namespace tarvik::testing {

// A clock whose sleeps advance virtual time at once. Time is kept in
// milliseconds since 1970 UTC; calendar fields follow the TZ in force.
class VirtualClock final : public Clock {
 public:
  explicit VirtualClock(std::int64_t start_ms = 0) : now_ms_(start_ms) {}
  // Starts at the given local time.
  static VirtualClock AtLocal(int year, int month, int day, int hour, int minute, int second,
                              int millisecond = 0);

  LocalDateTime Now() const override;
  std::int64_t NowMilliseconds() const override { return now_ms_.load(); }
  bool SleepFor(std::int64_t ms, std::stop_token stop = {}) override;

  void Advance(std::int64_t ms) { now_ms_ += ms; }
  // Total virtual time slept, so tests can check pacing.
  std::int64_t SleptMs() const { return slept_ms_.load(); }

 private:
  std::atomic<std::int64_t> now_ms_;
  std::atomic<std::int64_t> slept_ms_{0};
};

}  // namespace tarvik::testing
