#include "schedule/window/program_dialog.h"

#include <QPushButton>

#include "resources/program_dialog_table.h"
#include "schedule/plan_dialog_ids.h"
#include "schedule/plan_dialog_texts.h"

namespace tarvik {

namespace ids = plan_dialog;
namespace texts = plan_dialog::texts;

CSetTime::CSetTime(CInfoPlan& plans, const PrivateProfile& profile, const Clock& clock,
                   Language language, QWidget* parent)
    : QDialog(parent), controls_(BuildControls(*this, ProgramDialogSpec())) {
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowCloseButtonHint);
  setWindowTitle(QString::fromUtf8(texts::kProgramCaption.In(language)));
  auto* exit = qobject_cast<QPushButton*>(Control(ids::kExitButton));
  exit->setText(QString::fromUtf8(texts::kExitButton.In(language)));
  connect(exit, &QPushButton::clicked, this, &QDialog::reject);

  tabs_ = qobject_cast<QTabWidget*>(Control(ids::kTabControl));
  pages_ = {new CDayPlan(plans, profile, clock, language),
            new CWeekPlan(plans, profile, clock, language),
            new CMonthPlan(plans, profile, clock, language),
            new COncePlan(plans, profile, clock, language)};
  // The four re-sorted sections go to the file in one replacement.
  ProfileBatch rewrites;
  for (int kind = 0; kind < kPlanKinds; ++kind) {
    CPlanPage* page = pages_[static_cast<std::size_t>(kind)];
    // The tab control owns its pages and shows the one of the chosen tab.
    tabs_->addTab(page, QString::fromUtf8(texts::kTabs[kind].In(language)));
    page->Open(rewrites);
  }
  profile.Apply(rewrites);
  tabs_->setCurrentIndex(0);
}

QWidget* CSetTime::Control(ControlId id) const {
  const auto found = controls_.find(id);
  return found == controls_.end() ? nullptr : found->second;
}

}  // namespace tarvik
