#pragma once

#include <cstdint>
#include <optional>

#include "platform/clock.h"

namespace tarvik {

// A wall-clock time: the date and time a local clock shows, counted in seconds from
// 1970-01-01 00:00 as if every day had 86400 seconds. Daylight saving does not enter it, so a
// plan at 10:00 is at 10:00 in January and in July; only InstantOfWall asks the time zone.
using WallTime = std::int64_t;

inline constexpr std::int64_t kSecondsPerDay = 86400;

// The wall time of the given fields. Empty for a year below 1900, a month outside 1..12, a day
// outside 1..31, an hour outside 0..23, a minute or a second outside 0..59. A day past the end
// of its month runs on into the next one (31 February 2015 is 3 March 2015).
std::optional<WallTime> MakeWallTime(int year, int month, int day, int hour = 0, int minute = 0,
                                     int second = 0);

// The calendar fields of a wall time; millisecond 0, weekday 0 (Sunday) to 6.
LocalDateTime WallFields(WallTime wall);

// Midnight of the wall time's date.
constexpr WallTime WallDate(WallTime wall) {
  const std::int64_t days = wall / kSecondsPerDay - (wall % kSecondsPerDay < 0 ? 1 : 0);
  return days * kSecondsPerDay;
}
// Seconds since that midnight, 0 to 86399.
constexpr std::int64_t WallTimeOfDay(WallTime wall) {
  return wall - WallDate(wall);
}

// What the local clock shows at `instant` (seconds since 1970-01-01 00:00 UTC).
WallTime WallOfInstant(std::int64_t instant);
// The first instant at which the local clock shows `wall`. For a time the clocks skip when they
// go forward, the first instant after the gap; for a time they show twice when they go back, the
// first of the two.
std::int64_t InstantOfWall(WallTime wall);

}  // namespace tarvik
