#pragma once

#include <QDialog>

namespace tarvik {

// The about box: the program's version and date. Closed by the title bar's close button or
// Escape; it has no handlers.
class AboutDialog final : public QDialog {
  Q_OBJECT

 public:
  explicit AboutDialog(QWidget* parent = nullptr);
};

}  // namespace tarvik
