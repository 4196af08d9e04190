#include "platform/qt/focus_keeper.h"

#include <QLineEdit>

namespace tarvik {

FocusKeeper::FocusKeeper(QWidget& window) : window_(window), focus_(window.focusWidget()) {}

FocusKeeper::~FocusKeeper() {
  QWidget* moved_to = window_.focusWidget();
  if (moved_to == focus_) return;
  // No input reached the window meanwhile, so the operator selected nothing there. Giving the
  // focus back would deselect it too, but only while the window is active.
  if (auto* edit = qobject_cast<QLineEdit*>(moved_to)) edit->deselect();
  // A control that stays disabled (Fast Mosaic's layout after a failed Detect) cannot have it.
  if (focus_ && focus_->isEnabled() && focus_->isVisible()) focus_->setFocus(Qt::OtherFocusReason);
}

}  // namespace tarvik
