#pragma once

#include <chrono>
#include <mutex>

#include "platform/stop_wait.h"
#include "tests/support/virtual_clock.h"

namespace tarvik::testing {

// Virtual time for threads that run freely: every sleep also takes a millisecond of real time,
// so that a worker does not race through hours of virtual time while a test looks on. A stop
// request cuts the real part short too.
class PacedClock final : public Clock {
 public:
  explicit PacedClock(VirtualClock& time) : time_(time) {}

  LocalDateTime Now() const override { return time_.Now(); }
  std::int64_t NowMilliseconds() const override { return time_.NowMilliseconds(); }
  bool SleepFor(std::int64_t ms, std::stop_token stop = {}) override {
    std::mutex mutex;
    StopWait never;
    std::unique_lock lock(mutex);
    never.WaitUntil(lock, stop, std::chrono::steady_clock::now() + std::chrono::milliseconds(1),
                    [] { return false; });
    return time_.SleepFor(ms, stop);
  }

 private:
  VirtualClock& time_;
};

}  // namespace tarvik::testing
