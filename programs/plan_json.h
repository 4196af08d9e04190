#pragma once

#include <variant>

#include <nlohmann/json.hpp>

#include "remote/remote_call.h"
#include "schedule/plan_item.h"
#include "schedule/plan_page.h"

namespace tarvik {

// A timed plan as remote control writes it:
//   {"time":"08:05:00","effect":"Cut"|"Fade"|"Brightness","source":"HDMI"|"level":7,
//    "weekday":0..6 (week), "day":1..31 (month), "date":"2027-01-05" (one-time)}
// `source` goes with Cut and Fade, `level` with Brightness.

// What the plan editor would give at OK for the body, on `today` (the editor opens with today),
// or the 400 that names the field: a field the kind does not take, one missing, one of the
// wrong type or out of range.
std::variant<EditedPlan, remote::Reply> EditedPlanOfJson(PlanKind kind, const nlohmann::json& body,
                                                         WallTime today);

// A plan of the list in the same fields, with its key (its row).
nlohmann::json PlanJson(PlanKind kind, int key, const PlanItem& plan);

}  // namespace tarvik
