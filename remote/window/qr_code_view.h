#pragma once

#include <QRect>
#include <QWidget>
#include <string>
#include <vector>

namespace tarvik {

// One text as a QR code that a phone's camera reads off the screen: error correction level M,
// dark modules as black squares on white with the quiet zone of four modules a reader needs,
// every module the same whole number of pixels so that no edge is blurred.
class QrCodeView final : public QWidget {
  Q_OBJECT

 public:
  static constexpr int kQuietModules = 4;

  explicit QrCodeView(QWidget* parent = nullptr);

  // Encodes `text`; empty leaves the view blank. False, and blank, when the text cannot be
  // encoded (longer than a QR code holds).
  bool SetText(const std::string& text);
  const std::string& text() const { return text_; }
  // Modules on a side without the quiet zone; 0 while blank.
  int Modules() const { return modules_; }
  bool Dark(int x, int y) const;
  // Pixels a module takes at the view's size; 0 when the code does not fit.
  int ModulePixels() const;
  // Where the code and its quiet zone are drawn; empty while blank or when it does not fit.
  QRect CodeRect() const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  std::string text_;
  int modules_ = 0;
  std::vector<bool> dark_;  // row by row
};

}  // namespace tarvik
