#include "platform/clock.h"
#include "platform/wall_time.h"

namespace tarvik {

// Through the wall time, so that a zone put in the system's place (platform/local_zone.h) is the
// one read.

LocalDateTime ToLocalCalendar(std::int64_t seconds) {
  return WallFields(WallOfInstant(seconds));
}

std::optional<std::int64_t> FromLocalCalendar(const LocalDateTime& fields) {
  const std::optional<WallTime> wall = MakeWallTime(fields.year, fields.month, fields.day,
                                                    fields.hour, fields.minute, fields.second);
  if (!wall) return std::nullopt;
  return InstantOfWall(*wall);
}

}  // namespace tarvik
