#pragma once

#include <chrono>
#include <cstdint>

#include "platform/system_clock.h"

namespace tarvik::testing {

// The computer's clock run `scale` times faster: every pause and every time-out the program
// measures is cut by the same factor, so an end-to-end test goes through the protocol's steps
// in order without waiting its real pacing. The time of day runs faster too, from the moment the
// clock was made. Tests only: the program's own builds know nothing of it.
class ScaledClock final : public Clock {
 public:
  explicit ScaledClock(std::int64_t scale) : scale_(scale < 1 ? 1 : scale) {}

  LocalDateTime Now() const override {
    const std::int64_t ms = NowMilliseconds();
    LocalDateTime out = ToLocalCalendar(ms / 1000);
    out.millisecond = static_cast<int>(ms % 1000);
    return out;
  }
  std::int64_t NowMilliseconds() const override {
    const auto elapsed = std::chrono::duration_cast<std::chrono::milliseconds>(
                             std::chrono::steady_clock::now() - started_)
                             .count();
    return started_ms_ + elapsed * scale_;
  }
  bool SleepFor(std::int64_t ms, std::stop_token stop = {}) override {
    // Rounded up: a pause never becomes no pause at all.
    return real_.SleepFor(ms > 0 ? (ms + scale_ - 1) / scale_ : ms, stop);
  }

 private:
  const std::int64_t scale_;
  SystemClock real_;
  const std::chrono::steady_clock::time_point started_ = std::chrono::steady_clock::now();
  const std::int64_t started_ms_ = real_.NowMilliseconds();
};

// How much faster the end-to-end tests run where their real pacing is not what they check.
inline constexpr std::int64_t kEndToEndTimeScale = 8;

}  // namespace tarvik::testing
