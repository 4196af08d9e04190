#pragma once

#include <QDialog>

namespace tarvik {

// The about box: the program's version and date. Closed by the title bar's close button or
// Escape; it has no handlers.
class CAboutDlg final : public QDialog {
  Q_OBJECT

 public:
  explicit CAboutDlg(QWidget* parent = nullptr);
};

}  // namespace tarvik
