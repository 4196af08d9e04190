#include "platform/qt/up_down_arrows.h"

#include <QToolButton>

namespace tarvik {

namespace {

QToolButton* NewArrow(QWidget& parent, Qt::ArrowType arrow) {
  auto* button = new QToolButton(&parent);
  button->setArrowType(arrow);
  button->setAutoRepeat(true);
  // The box beside the arrows keeps the focus, as it does beside a Windows up-down control.
  button->setFocusPolicy(Qt::NoFocus);
  return button;
}

}  // namespace

UpDownArrows::UpDownArrows(QWidget* parent)
    : QWidget(parent), up_(NewArrow(*this, Qt::UpArrow)), down_(NewArrow(*this, Qt::DownArrow)) {
  connect(up_, &QToolButton::clicked, this, [this] { emit Stepped(+1); });
  connect(down_, &QToolButton::clicked, this, [this] { emit Stepped(-1); });
}

void UpDownArrows::resizeEvent(QResizeEvent*) {
  // The upper arrow takes the odd pixel.
  const int upper = (height() + 1) / 2;
  up_->setGeometry(0, 0, width(), upper);
  down_->setGeometry(0, upper, width(), height() - upper);
}

}  // namespace tarvik
