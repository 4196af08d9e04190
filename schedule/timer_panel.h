#pragma once

#include <string_view>

#include "app/language.h"
#include "platform/control_view.h"
#include "schedule/plan_item.h"

namespace tarvik {

// LinkLost while the line that hung up under the plan is brought back, LinkRestored once it is.
enum class PlanStatus {
  NoExecute = 0,
  Executing = 1,
  ImmediateExecute = 2,
  LinkLost = 3,
  LinkRestored = 4
};
// LevelNotSent, EffectNotSent: the plan's level or effect has no command of the device, and
// nothing was sent.
enum class PlanResult { Unknown = 0, Success = 1, LevelNotSent = 2, EffectNotSent = 3 };

// The two halves of the main window's timer panel.
enum class TimerHalf { Current, Next };

std::string_view PlanStatusWord(PlanStatus status, Language language);
std::string_view PlanResultWord(PlanResult result, Language language);

// Fills the five value fields of one half: the plan's time, effect, source or level, and the
// status and result words in `language`.
void ShowPlan(ControlView& view, Language language, TimerHalf half, const PlanItem& plan,
              PlanStatus status, PlanResult result);
// Empties the five value fields of the next half, and with `both` those of the current half too.
void ClearTimerPanel(ControlView& view, bool both);

}  // namespace tarvik
