#pragma once

#include <QPointer>
#include <QWidget>

namespace tarvik {

// Keeps the keyboard focus where the operator left it while a window disables its controls for
// an exchange. Qt moves the focus off a control as it is disabled, to the next one in the tab
// order, and an edit box reached that way selects its whole text: the next key would replace
// it. Made before the controls are disabled, it gives the focus back when it goes out of scope
// (after they are enabled again) and takes away the selection that the move made.
class FocusKeeper {
 public:
  explicit FocusKeeper(QWidget& window);
  ~FocusKeeper();
  FocusKeeper(const FocusKeeper&) = delete;
  FocusKeeper& operator=(const FocusKeeper&) = delete;

 private:
  QWidget& window_;
  QPointer<QWidget> focus_;
};

}  // namespace tarvik
