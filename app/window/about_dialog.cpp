#include "app/window/about_dialog.h"

#include "app/window/about_box_table.h"
#include "platform/qt/control_table.h"

namespace tarvik {

AboutDialog::AboutDialog(QWidget* parent) : QDialog(parent) {
  BuildControls(*this, AboutBoxSpec());
  // A caption with a close button only: no help button, nothing to resize.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowCloseButtonHint);
}

}  // namespace tarvik
