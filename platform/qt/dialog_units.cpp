#include "platform/qt/dialog_units.h"

#include <QFontMetrics>
#include <QString>
#include <cstdint>

namespace tarvik {

namespace {

constexpr int kDialogPointSize = 8;
constexpr int kDotsPerInch = 96;
constexpr int kPointsPerInch = 72;

// value * numerator / denominator, rounded half away from zero, as Windows' MulDiv does.
int MulDiv(int value, int numerator, int denominator) {
  const std::int64_t product = static_cast<std::int64_t>(value) * numerator;
  const std::int64_t half = denominator / 2;
  const std::int64_t magnitude = ((product < 0 ? -product : product) + half) / denominator;
  return static_cast<int>(product < 0 ? -magnitude : magnitude);
}

}  // namespace

DialogBaseUnits BaseUnitsFor(const QFont& font) {
  // A font given in points is measured at 96 dpi whatever the screen says, so a window has the
  // same size in device-independent pixels everywhere and Qt scales it for high-dpi screens.
  QFont measured = font;
  if (font.pixelSize() <= 0) {
    measured.setPixelSize(qRound(font.pointSizeF() * kDotsPerInch / kPointsPerInch));
  }
  const QFontMetrics metrics(measured);
  // averageCharWidth() is the font's own figure and differs from what Windows measures.
  const int letters_width = metrics.horizontalAdvance(
      QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
  constexpr int kLetters = 52;
  return {(letters_width + kLetters / 2) / kLetters, metrics.height()};
}

QRect DialogUnitsToPixels(const QRect& units, DialogBaseUnits base) {
  return {MulDiv(units.x(), base.x, 4), MulDiv(units.y(), base.y, 8),
          MulDiv(units.width(), base.x, 4), MulDiv(units.height(), base.y, 8)};
}

QFont DialogFont() {
  QFont font(QStringLiteral("Verdana"));
  font.setStyleHint(QFont::SansSerif);
  // The pixel height Windows gives an 8-point font at 96 dpi.
  font.setPixelSize(MulDiv(kDialogPointSize, kDotsPerInch, kPointsPerInch));
  return font;
}

}  // namespace tarvik
