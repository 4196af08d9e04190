/*
 * Puts a plan and its progress into words and writes them to the value fields of one half of the
 * timer panel. A half selects a table of five control ids, and filling and clearing both go
 * through these tables. No state is kept here: the scheduler remembers what it last showed.
 */
#include "schedule/timer_panel.h"

#include <array>
#include <string>

#include "app/language_texts.h"
#include "app/main_window_ids.h"
#include "schedule/plan_texts.h"

namespace tarvik {

namespace ids = main_window;

namespace {

// Time, mode, signal, status and result, in that order.
using HalfFields = std::array<ControlId, 5>;
// ShowPlan picks fields by index, so a swapped id would still compile but put a text in the wrong
// field.
constexpr HalfFields kCurrentFields{ids::kCurrentTimeValue, ids::kCurrentModeValue,
                                    ids::kCurrentSignalValue, ids::kCurrentStatusValue,
                                    ids::kCurrentResultValue};
constexpr HalfFields kNextFields{ids::kNextTimeValue, ids::kNextModeValue, ids::kNextSignalValue,
                                 ids::kNextStatusValue, ids::kNextResultValue};

const HalfFields& FieldsOf(TimerHalf half) {
  return half == TimerHalf::Current ? kCurrentFields : kNextFields;
}

}  // namespace

std::string_view PlanStatusWord(PlanStatus status, Language language) {
  switch (status) {
    case PlanStatus::NoExecute:
      return Bilingual{"未执行", "No Execute"}.In(language);
    case PlanStatus::Executing:
      return Bilingual{"正在执行", "Executing"}.In(language);
    case PlanStatus::ImmediateExecute:
      return Bilingual{"即将执行", "Immediate Execute"}.In(language);
    case PlanStatus::LinkLost:
      return Bilingual{"通讯中断", "Link lost"}.In(language);
    case PlanStatus::LinkRestored:
      return Bilingual{"通讯已恢复", "Link restored"}.In(language);
  }
  // Reached only by a number cast to PlanStatus that matches no enumerator; the field then shows
  // empty.
  return {};
}

std::string_view PlanResultWord(PlanResult result, Language language) {
  switch (result) {
    case PlanResult::Success:
      return Bilingual{"成功", "Success"}.In(language);
    case PlanResult::LevelNotSent:
      return Bilingual{"亮度越界未发送", "Not sent: level"}.In(language);
    case PlanResult::EffectNotSent:
      return Bilingual{"效果越界未发送", "Not sent: effect"}.In(language);
    // Shares the fallback below with numbers outside the enumeration.
    case PlanResult::Unknown:
      break;
  }
  return Bilingual{"未知", "Unknown"}.In(language);
}

void ShowPlan(ControlView& view, Language language, TimerHalf half, const PlanItem& plan,
              PlanStatus status, PlanResult result) {
  const HalfFields& fields = FieldsOf(half);
  // The effect decides how the value reads: a brightness level of -1 shows as "-1", while for
  // other effects the number is looked up as a source.
  const bool brightness = plan.effect == static_cast<int>(PlanEffect::Brightness);
  const std::string signal =
      brightness ? std::to_string(plan.value) : std::string(SourceText(plan.value));
  view.SetText(fields[0], FormatPlanTime(plan.time));
  view.SetText(fields[1], EffectText(plan.effect));
  view.SetText(fields[2], signal);
  view.SetText(fields[3], PlanStatusWord(status, language));
  view.SetText(fields[4], PlanResultWord(result, language));
}

void ClearTimerPanel(ControlView& view, bool both) {
  for (ControlId id : kNextFields)
    view.SetText(id, "");
  // The next half is already empty here, so a current plan can stay on show without a successor.
  if (!both) return;
  for (ControlId id : kCurrentFields)
    view.SetText(id, "");
}

}  // namespace tarvik
