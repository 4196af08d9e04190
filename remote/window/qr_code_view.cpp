/*
 * Encodes a text with libqrencode and paints it as a grid of squares. SetText copies the modules
 * into a row-by-row vector, and painting works from that copy alone. The geometry is worked out
 * anew from the widget's size at each call, so a resize needs no stored state.
 */
#include "remote/window/qr_code_view.h"

#include <qrencode.h>

#include <QPainter>
#include <algorithm>
#include <memory>

namespace tarvik {

namespace {

struct FreeQrCode {
  void operator()(QRcode* code) const { QRcode_free(code); }
};

}  // namespace

QrCodeView::QrCodeView(QWidget* parent) : QWidget(parent) {}

bool QrCodeView::SetText(const std::string& text) {
  text_.clear();
  modules_ = 0;
  dark_.clear();
  // This only schedules a repaint, which then draws the modules set below, or nothing if encoding
  // fails.
  update();
  if (text.empty()) return true;
  // Byte mode and case kept: the token's hex digits and the URL's path are lower case, which
  // the alphanumeric mode cannot hold.
  const std::unique_ptr<QRcode, FreeQrCode> code(
      QRcode_encodeString(text.c_str(), 0, QR_ECLEVEL_M, QR_MODE_8, 1));
  if (!code) return false;
  text_ = text;
  modules_ = code->width;
  dark_.resize(static_cast<std::size_t>(modules_) * static_cast<std::size_t>(modules_));
  // The lowest bit of each libqrencode byte is the colour; the higher bits tell what the module is
  // for.
  for (std::size_t i = 0; i < dark_.size(); ++i)
    dark_[i] = (code->data[i] & 1) != 0;
  return true;
}

bool QrCodeView::Dark(int x, int y) const {
  if (x < 0 || y < 0 || x >= modules_ || y >= modules_) return false;
  return dark_[static_cast<std::size_t>(y) * static_cast<std::size_t>(modules_) +
               static_cast<std::size_t>(x)];
}

int QrCodeView::ModulePixels() const {
  if (modules_ == 0) return 0;
  // Whole pixels only: 29 modules and 8 quiet ones in 200 pixels give 200 / 37 = 5, and in 36
  // pixels 0, which leaves the view blank.
  return std::min(width(), height()) / (modules_ + 2 * kQuietModules);
}

QRect QrCodeView::CodeRect() const {
  const int module = ModulePixels();
  if (module == 0) return {};
  const int side = module * (modules_ + 2 * kQuietModules);
  return {(width() - side) / 2, (height() - side) / 2, side, side};
}

void QrCodeView::paintEvent(QPaintEvent*) {
  const QRect code = CodeRect();
  if (code.isEmpty()) return;
  QPainter painter(this);
  painter.fillRect(code, Qt::white);
  const int module = ModulePixels();
  const int left = code.left() + kQuietModules * module;
  const int top = code.top() + kQuietModules * module;
  for (int y = 0; y < modules_; ++y) {
    for (int x = 0; x < modules_; ++x) {
      if (Dark(x, y))
        painter.fillRect(left + x * module, top + y * module, module, module, Qt::black);
    }
  }
}

}  // namespace tarvik
