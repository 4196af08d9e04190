#pragma once

#include <cstdint>
#include <map>
#include <string>

#include "platform/wall_time.h"

namespace tarvik {

// The kinds of timed plan; the codes also select the kind in the plan editor.
enum class PlanKind : int { Day = 0, Week = 1, Month = 2, Once = 3 };
inline constexpr int kPlanKinds = 4;

enum class PlanEffect : std::int8_t { Cut = 0, Fade = 1, Brightness = 2 };

// An input as a plan names it (not the device's own numbering).
enum class PlanSource : std::int32_t {
  V1 = 0,
  V2 = 1,
  VGA = 2,
  DP = 3,
  DVI = 4,
  HDMI = 5,
  SDI = 6
};

// One timed plan.
struct PlanItem {
  WallTime date = 0;         // one-time plans: the plan's date (only the date is used); 0 otherwise
  WallTime time = 0;         // the plan's time of day: only hour, minute and second are used
  std::string weekdayText;   // week plans: the weekday number, "0" (Sunday) to "6"
  std::string monthDayText;  // month plans: the day of the month as chosen, "01" to "31"
  std::int32_t effect = 0;   // PlanEffect code
  std::int32_t value = 0;    // Cut, Fade: PlanSource code; Brightness: the level 0 to 16

  bool operator==(const PlanItem&) const = default;
};

// Plans by key, iterated in ascending key order.
using PlanMap = std::map<int, PlanItem>;

}  // namespace tarvik
