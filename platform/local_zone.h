#pragma once

#include <cstdint>

namespace tarvik {

// A local time zone: what its clocks show at an instant, as a wall time (platform/wall_time.h)
// of `instant` seconds since 1970-01-01 00:00 UTC.
class LocalZone {
 public:
  virtual ~LocalZone() = default;
  virtual std::int64_t WallOf(std::int64_t instant) const = 0;
};

// Puts `zone` in the place of the system's time zone for every local time of the process, or,
// with nullptr, the system's back; returns the zone it replaced. Tests do, as the systems read a
// TZ variable by rules of their own (msvcrt knows only the US change dates). Set while no other
// thread converts a time.
const LocalZone* ReplaceLocalZone(const LocalZone* zone);

// The zone put in place, or nullptr for the system's.
const LocalZone* ReplacedLocalZone();

}  // namespace tarvik
