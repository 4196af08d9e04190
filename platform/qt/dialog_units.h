#pragma once

#include <QFont>
#include <QRect>

namespace tarvik {

// Dialog base units of a font, as Windows derives them: the average width of the 52 letters
// A-Z a-z, rounded, and the line height, at 96 dpi.
struct DialogBaseUnits {
  int x = 0;
  int y = 0;
};
DialogBaseUnits BaseUnitsFor(const QFont& font);

// Dialog units to pixels: x * base.x / 4 and y * base.y / 8, position and size each rounded
// half away from zero on its own.
QRect DialogUnitsToPixels(const QRect& units, DialogBaseUnits base);

// The dialog font of every window: "Verdana" 8 pt, which fontconfig replaces by a similar face.
QFont DialogFont();

}  // namespace tarvik
