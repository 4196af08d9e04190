#include "app/window/about_dialog.h"

#include "platform/qt/control_table.h"
#include "resources/about_box_table.h"

namespace tarvik {

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent) {
  BuildControls(*this, AboutBoxSpec());
  // A caption with a close button only: no help button, nothing to resize.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowCloseButtonHint);
}

}  // namespace tarvik
