#pragma once

#include <QDialog>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "app/language.h"
#include "platform/clock.h"
#include "platform/qt/control_table.h"
#include "schedule/plan_item.h"
#include "schedule/plan_page.h"

namespace tarvik {

// The plan editor: one plan's time, its weekday, day of month or date as its kind needs, the
// effect and the source or brightness level. It checks nothing and writes nothing: the page that
// opened it validates and stores what it gives at OK.
class PlanEditorDialog final : public QDialog {
  Q_OBJECT

 public:
  // A new plan of `kind`, or with `given` the plan to modify. The clock gives today, the language
  // the texts; both are read once, now.
  PlanEditorDialog(PlanKind kind, const std::optional<PlanItem>& given, const Clock& clock,
                   Language language, QWidget* parent = nullptr);

  // What stood in the dialog when OK was pressed.
  const EditedPlan& Result() const { return result_; }

  QWidget* Control(ControlId id) const;

  // The control as the class its table made it.

  template <class Widget>

  Widget& ControlAs(ControlId id) const {
    return CheckedControl<Widget>(Control(id), id);
  }

 private:
  void FillLists();
  void EnableByKind(PlanKind kind);
  void ShowDateAndTime();
  void TakeOver(PlanKind kind, const PlanItem& given);
  void SetTexts(Language language);
  void OnEffect(int effect);
  void OnSource(int source);
  void ApplyEffectRule();
  void TickOnly(std::span<const ControlId> group, int position);
  // The value that goes with the effect the window shows: the ticked source or the level in
  // the brightness list.
  std::int8_t ShownValue() const;
  void OnOk();

  ControlMap controls_;
  std::int8_t effect_ = 0;
  std::int8_t value_ = 0;
  // The pickers' values when the dialog opened: each keeps the other half of its moment.
  WallTime date_ = 0;
  WallTime time_ = 0;
  std::string weekday_text_;
  std::string month_day_text_;
  EditedPlan result_;
};

}  // namespace tarvik
