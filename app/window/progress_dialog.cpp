#include "app/window/progress_dialog.h"

#include <qdrawutil.h>
#include <QPainter>

#include "platform/qt/control_table.h"
#include "resources/progress_box_table.h"

namespace tarvik {

CProgress::CProgress(QWidget* parent) : QDialog(parent) {
  BuildControls(*this, ProgressBoxSpec());
  setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
}

void CProgress::RunUntilFinished() {
  if (finished_) return;
  exec();
}

void CProgress::Finish() {
  finished_ = true;
  if (isVisible()) accept();
}

void CProgress::paintEvent(QPaintEvent*) {
  // Without a caption the window manager draws no border either: draw the raised edge that a
  // captionless dialog has on Windows.
  QPainter painter(this);
  qDrawWinPanel(&painter, rect(), palette(), /*sunken=*/false);
}

}  // namespace tarvik
