#pragma once

#include <cstdint>
#include <string>

#include "platform/local_zone.h"

namespace tarvik::testing {

// A time zone of a POSIX TZ rule with the change dates as "Mm.w.d[/h]" ("CET-1CEST,M3.5.0,
// M10.5.0/3"; "JST-9" without daylight saving), computed here the same on every system.
class RuleZone final : public LocalZone {
 public:
  // Throws std::invalid_argument for a rule it cannot read.
  explicit RuleZone(const std::string& rule);
  std::int64_t WallOf(std::int64_t instant) const override;

 private:
  struct Change {
    int month = 0;
    int week = 0;  // 5: the last of the month
    int weekday = 0;
    std::int64_t at = 2 * 3600;  // seconds after the day's midnight, in the time before it
  };
  // The instant of the change in `year`, the clock showing `offset` before it.
  static std::int64_t InstantOf(const Change& change, int year, std::int64_t offset);

  std::int64_t standard_ = 0;  // seconds east of UTC
  std::int64_t daylight_ = 0;
  bool has_daylight_ = false;
  Change start_;
  Change end_;
};

}  // namespace tarvik::testing
