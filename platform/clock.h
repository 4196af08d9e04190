#pragma once

#include <cstdint>
#include <optional>
#include <stop_token>

namespace tarvik {

// Local calendar fields. month is 1..12, weekday 0 (Sunday) .. 6.
struct LocalDateTime {
  int year = 1970;
  int month = 1;
  int day = 1;
  int hour = 0;
  int minute = 0;
  int second = 0;
  int millisecond = 0;
  int weekday = 4;
};

// Local time of day with milliseconds, the calendar conversion of 64-bit
// second counts, and the one sleep every worker uses.
class Clock {
 public:
  virtual ~Clock() = default;

  virtual LocalDateTime Now() const = 0;
  // Milliseconds since 1970-01-01 00:00 UTC.
  virtual std::int64_t NowMilliseconds() const = 0;
  // Seconds since 1970-01-01 00:00 UTC.
  std::int64_t NowSeconds() const { return NowMilliseconds() / 1000; }
  // Sleeps `ms` milliseconds; a stop request on `stop` cuts it short.
  // Returns false when the sleep was cut short.
  virtual bool SleepFor(std::int64_t ms, std::stop_token stop = {}) = 0;
};

// Sleeps `ms` on `clock` until a stop request on `stop` (the caller's) or on `wake` (whoever
// has news for the sleeper); false when either cut it short. Where stop callbacks hang (MinGW,
// platform/stop_wait.h) the sleep is on `wake` and looks at `stop` every StopWait::kStopCheck.
bool SleepUnlessWoken(Clock& clock, std::int64_t ms, std::stop_token stop, std::stop_token wake);

// Conversions in the local time zone (the system's, or the one platform/local_zone.h put in its
// place), the same for every clock.
LocalDateTime ToLocalCalendar(std::int64_t seconds);
// A time the clocks skip is the first instant after the gap, one they show twice the first of
// the two (InstantOfWall). Empty when the fields name no time.
std::optional<std::int64_t> FromLocalCalendar(const LocalDateTime& fields);

}  // namespace tarvik
