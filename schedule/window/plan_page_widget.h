#pragma once

#include <QTreeWidget>
#include <QWidget>
#include <optional>

#include "app/language.h"
#include "platform/clock.h"
#include "platform/private_profile.h"
#include "platform/qt/control_table.h"
#include "schedule/plan_page.h"
#include "schedule/plan_store.h"

namespace tarvik {

// Tells the operator what a write of the plans came to, in message boxes over `parent`: that it
// failed, or that it moved `set_aside` lines to the side file.
void TellPlansSaved(QWidget* parent, const PrivateProfile& profile, Language language,
                    ProfileResult written, int set_aside);

// One page of the Program dialog: the plans of one kind, with Add, Modify and Delete. Every
// change is in the store and the settings file the moment it is made.
class PlanPageWidget : public QWidget {
  Q_OBJECT

 public:
  // Reads the language once, now.
  PlanPageWidget(PlanKind kind, PlanStore& plans, const PrivateProfile& profile, const Clock& clock,
                 Language language, QWidget* parent = nullptr);

  // Sets the texts and column widths, complains once of plans beyond the limit, then lists the
  // kind's plans in order and adds the rewrite of its section to `batch`. Gives the number of
  // lines the batch moves to the side file.
  int Open(ProfileBatch& batch);
  // The batch of Open is in the file.
  void OpenSaved() { page_.OpenSaved(); }

  QTreeWidget& list() const { return *list_; }
  QWidget* Control(ControlId id) const;
  // The control as the class its table made it.
  template <class Widget>
  Widget& ControlAs(ControlId id) const {
    return CheckedControl<Widget>(Control(id), id);
  }

 private:
  void OnAdd();
  void OnModify();
  void OnDelete();
  // The editor's plan at OK, nothing when it was closed otherwise.
  std::optional<EditedPlan> RunEditor(const std::optional<PlanItem>& given);
  // The first selected row from the top; nothing, after telling the operator, when none is.
  std::optional<int> SelectedRow();
  // The conflict, and what the write came to.
  void Tell(const PlanPage::Change& change);
  void ShowRows();

  PlanPage page_;
  const PrivateProfile& profile_;
  const Clock& clock_;
  const Language language_;
  ControlMap controls_;
  QTreeWidget* list_ = nullptr;
};

// The page of one kind; the Program dialog knows the four by these names.
template <PlanKind kKind>
class PlanPageOf final : public PlanPageWidget {
 public:
  PlanPageOf(PlanStore& plans, const PrivateProfile& profile, const Clock& clock, Language language,
             QWidget* parent = nullptr)
      : PlanPageWidget(kKind, plans, profile, clock, language, parent) {}
};
using DayPlanPage = PlanPageOf<PlanKind::Day>;
using WeekPlanPage = PlanPageOf<PlanKind::Week>;
using MonthPlanPage = PlanPageOf<PlanKind::Month>;
using OncePlanPage = PlanPageOf<PlanKind::Once>;

}  // namespace tarvik
