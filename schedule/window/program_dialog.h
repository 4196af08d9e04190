#pragma once

#include <QDialog>
#include <QTabWidget>
#include <array>

#include "app/language.h"
#include "platform/clock.h"
#include "platform/private_profile.h"
#include "schedule/plan_store.h"
#include "schedule/window/plan_page_widget.h"

namespace tarvik {

// The Program dialog: one tab per plan kind, each showing its plan page. The pages write every
// change as it is made, so closing the dialog saves nothing.
class ProgramDialog final : public QDialog {
  Q_OBJECT

 public:
  // Opens the four pages at once, day to one-time, each re-sorting and rewriting its plans.
  ProgramDialog(PlanStore& plans, const PrivateProfile& profile, const Clock& clock,
                Language language, QWidget* parent = nullptr);

  PlanPageWidget& page(PlanKind kind) const { return *pages_[static_cast<std::size_t>(kind)]; }
  QTabWidget& tabs() const { return *tabs_; }
  QWidget* Control(ControlId id) const;
  // The control as the class its table made it.
  template <class Widget>
  Widget& ControlAs(ControlId id) const {
    return CheckedControl<Widget>(Control(id), id);
  }

 private:
  ControlMap controls_;
  QTabWidget* tabs_ = nullptr;
  std::array<PlanPageWidget*, kPlanKinds> pages_{};
};

}  // namespace tarvik
