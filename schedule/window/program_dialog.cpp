/*
 * Builds the Program dialog from its control table and fills the tab control with four plan pages.
 * While opening, each page adds the rewrite of its section to one shared batch, which is applied
 * to the profile once; the pages hear of it through OpenSaved when that write succeeded. The
 * operator gets one message for the four pages together.
 */
#include "schedule/window/program_dialog.h"

#include <QPushButton>

#include "schedule/plan_dialog_ids.h"
#include "schedule/plan_dialog_texts.h"
#include "schedule/window/program_dialog_table.h"

namespace tarvik {

namespace ids = plan_dialog;
namespace texts = plan_dialog::texts;

ProgramDialog::ProgramDialog(PlanStore& plans, const PrivateProfile& profile, const Clock& clock,
                             Language language, QWidget* parent)
    : QDialog(parent), controls_(BuildControls(*this, ProgramDialogSpec())) {
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowCloseButtonHint);
  setWindowTitle(QString::fromUtf8(texts::kProgramCaption.In(language)));
  auto* exit = &ControlAs<QPushButton>(ids::kExitButton);
  exit->setText(QString::fromUtf8(texts::kExitButton.In(language)));
  connect(exit, &QPushButton::clicked, this, &QDialog::reject);

  tabs_ = &ControlAs<QTabWidget>(ids::kTabControl);
  // The order must follow the values of PlanKind: page() indexes this array by kind, and the loop
  // below takes the tab text by the same index.
  pages_ = {new DayPlanPage(plans, profile, clock, language),
            new WeekPlanPage(plans, profile, clock, language),
            new MonthPlanPage(plans, profile, clock, language),
            new OncePlanPage(plans, profile, clock, language)};
  // The four re-sorted sections go to the file in one replacement.
  ProfileBatch rewrites;
  int set_aside = 0;
  for (int kind = 0; kind < kPlanKinds; ++kind) {
    PlanPageWidget* page = pages_[static_cast<std::size_t>(kind)];
    // The tab control owns its pages and shows the one of the chosen tab.
    tabs_->addTab(page, QString::fromUtf8(texts::kTabs[kind].In(language)));
    set_aside += page->Open(rewrites);
  }
  const ProfileResult written = profile.Apply(rewrites);
  // After a failed write OpenSaved is not called, so no page takes its rewrite as being in the
  // file.
  if (written) {
    for (PlanPageWidget* page : pages_)
      page->OpenSaved();
  }
  // Said once for the four pages.
  TellPlansSaved(this, profile, language, written, set_aside);
  tabs_->setCurrentIndex(0);
}

// Gives nullptr for an id that is not in the dialog's own table; the controls of a plan page are
// found through that page's Control.
QWidget* ProgramDialog::Control(ControlId id) const {
  const auto found = controls_.find(id);
  return found == controls_.end() ? nullptr : found->second;
}

}  // namespace tarvik
