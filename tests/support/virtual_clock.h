#pragma once

#include <atomic>
#include <cstdint>
#include <limits>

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
  // The clock is set `by_ms` forward (back when negative) as a sleep reaches `at_ms`, as an
  // operator or a time server sets a computer's clock. The sleep lasts as long as it was asked
  // to, as sleeps measured on the monotonic clock do. One setting at a time.
  void SetClockAt(std::int64_t at_ms, std::int64_t by_ms);
  // Total virtual time slept, so tests can check pacing.
  std::int64_t SleptMs() const { return slept_ms_.load(); }

 private:
  std::atomic<std::int64_t> now_ms_;
  std::atomic<std::int64_t> slept_ms_{0};
  static constexpr std::int64_t kNoSetting = std::numeric_limits<std::int64_t>::max();
  std::atomic<std::int64_t> set_at_ms_{kNoSetting};
  std::atomic<std::int64_t> set_by_ms_{0};
};

}  // namespace tarvik::testing
