#include "app/window/progress_dialog.h"

#include <qdrawutil.h>
#include <QPainter>

#include "app/window/progress_box_table.h"
#include "platform/qt/control_table.h"

namespace tarvik {

ProgressDialog::ProgressDialog(QWidget* parent) : QDialog(parent) {
  BuildControls(*this, ProgressBoxSpec());
  setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
}

void ProgressDialog::RunUntilFinished() {
  if (finished_) return;
  exec();
}

void ProgressDialog::Finish() {
  finished_ = true;
  if (isVisible()) accept();
}

void ProgressDialog::paintEvent(QPaintEvent*) {
  // Without a caption the window manager draws no border either: draw the raised edge that a
  // captionless dialog has on Windows.
  QPainter painter(this);
  qDrawWinPanel(&painter, rect(), palette(), /*sunken=*/false);
}

}  // namespace tarvik
