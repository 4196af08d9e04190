#pragma once

#include <QDialog>

namespace tarvik {

// The connecting box, shown while a connect sequence runs. It has no caption and no buttons;
// the sequence closes it, or the operator with Escape while the sequence goes on.
class ProgressDialog final : public QDialog {
  Q_OBJECT

 public:
  explicit ProgressDialog(QWidget* parent = nullptr);

  // Shows the box modally until Finish or Escape closes it. Returns at once, without showing
  // it, when Finish came first: a sequence may end before its box is on screen.
  void RunUntilFinished();
  // The sequence has ended: closes the box if it is shown. Interface thread only.
  void Finish();

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  bool finished_ = false;
};

}  // namespace tarvik
