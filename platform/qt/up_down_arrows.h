#pragma once

#include <QWidget>

class QToolButton;

namespace tarvik {

// An up-down arrow pair with no box of its own: it only says which arrow was pressed, and the
// window decides what a step does to the box beside it. Held down, an arrow repeats.
class UpDownArrows final : public QWidget {
  Q_OBJECT

 public:
  explicit UpDownArrows(QWidget* parent = nullptr);

  QToolButton& up() const { return *up_; }
  QToolButton& down() const { return *down_; }

 signals:
  // +1 for the up arrow, -1 for the down arrow.
  void Stepped(int step);

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  QToolButton* up_;
  QToolButton* down_;
};

}  // namespace tarvik
