#include "fastmosaic/window/color_button.h"

#include <QPainter>
#include <QStringList>

namespace tarvik {
namespace {

// A rectangle by its edges, the right and bottom ones just outside it, as the drawing below
// counts them.
struct Edges {
  int left;
  int top;
  int right;
  int bottom;

  Edges Shrunk(int by) const { return {left + by, top + by, right - by, bottom - by}; }
  Edges Moved(int dx, int dy) const { return {left + dx, top + dy, right + dx, bottom + dy}; }
};

Edges EdgesOf(const QRect& rect) {
  return {rect.left(), rect.top(), rect.left() + rect.width(), rect.top() + rect.height()};
}

// One-pixel lines from the first point up to, not including, the second.
void HorizontalLine(QPainter& painter, int x_from, int x_to, int y, const QColor& color) {
  if (x_to > x_from) painter.fillRect(x_from, y, x_to - x_from, 1, color);
}
void VerticalLine(QPainter& painter, int x, int y_from, int y_to, const QColor& color) {
  if (y_to > y_from) painter.fillRect(x, y_from, 1, y_to - y_from, color);
}

// Top, left, bottom, right, in that order: the bottom and right lines own the two corners
// where the colours meet.
void Ring(QPainter& painter, Edges ring, const QColor& top_left, const QColor& bottom_right) {
  HorizontalLine(painter, ring.left, ring.right, ring.top, top_left);
  VerticalLine(painter, ring.left, ring.top, ring.bottom, top_left);
  HorizontalLine(painter, ring.left, ring.right, ring.bottom - 1, bottom_right);
  VerticalLine(painter, ring.right - 1, ring.top, ring.bottom, bottom_right);
}

// The border, a bit set: the outline goes outside the raised rings.
constexpr int kSunken = 1;
constexpr int kRaised = 2;
constexpr int kOutline = 4;

void DrawFrame(QPainter& painter, Edges ring, int style, const ColorButton::Colors& colors) {
  if (style & kOutline) {
    Ring(painter, ring, Qt::black, Qt::black);
    ring = ring.Shrunk(1);
  }
  if (style & kRaised) {
    Ring(painter, ring, colors.highlight, colors.dark_shadow);
    ring = ring.Shrunk(1);
    Ring(painter, ring, colors.light, colors.shadow);
  }
  if (style & kSunken) {
    Ring(painter, ring, colors.dark_shadow, colors.dark_shadow);
    ring = ring.Shrunk(1);
    Ring(painter, ring, colors.shadow, colors.shadow);
  }
}

struct CaptionOptions {
  QString text;
  Qt::Alignment alignment;
  bool multi_line;
};

int LineFormat(Qt::Alignment alignment) {
  constexpr int kOneLine = Qt::TextSingleLine | Qt::TextShowMnemonic;
  if (alignment & Qt::AlignHCenter) return Qt::AlignHCenter | Qt::AlignTop | kOneLine;
  if (alignment & Qt::AlignLeft) return Qt::AlignLeft | Qt::AlignTop | kOneLine;
  if (alignment & Qt::AlignRight) return Qt::AlignRight | Qt::AlignTop | kOneLine;
  return Qt::AlignCenter | kOneLine;
}

void DrawCaption(QPainter& painter, Edges box, const QColor& color, const CaptionOptions& caption) {
  const QStringList lines =
      caption.multi_line ? caption.text.split(u'\n') : QStringList{caption.text};
  const int count = static_cast<int>(lines.size());
  // The height of a text's extent is the font's, whatever the text.
  const int line_height = painter.fontMetrics().height();
  int y = 0;
  if (caption.alignment & Qt::AlignTop) {
    y = box.top + 2;
  } else if (caption.alignment & Qt::AlignBottom) {
    y = box.bottom - count * line_height - 2;
  } else {
    // Without the top edge: a box moved up by one pixel moves a centred caption sideways only.
    y = (box.bottom - box.top - count * line_height) / 2 - 1;
  }
  const int format = LineFormat(caption.alignment);
  painter.save();
  painter.setPen(color);
  for (const QString& line : lines) {
    const QRect line_box(box.left + 3, y, (box.right - 3) - (box.left + 3), line_height);
    painter.drawText(line_box, format, line);
    y += line_height;
  }
  painter.restore();
}

// Every other pixel of the ring inverted, counted from the button's corner, each pixel once:
// inverting twice would undo it.
void DrawFocusRect(QPainter& painter, Edges ring, QPoint origin) {
  if (ring.right <= ring.left || ring.bottom <= ring.top) return;
  painter.save();
  painter.setCompositionMode(QPainter::CompositionMode_Difference);
  const auto dot = [&](int x, int y) {
    if ((x - origin.x() + y - origin.y()) % 2 == 0) painter.fillRect(x, y, 1, 1, Qt::white);
  };
  const int last_row = ring.bottom - 1;
  const int last_column = ring.right - 1;
  for (int x = ring.left; x <= last_column; ++x) {
    dot(x, ring.top);
    if (last_row > ring.top) dot(x, last_row);
  }
  for (int y = ring.top + 1; y < last_row; ++y) {
    dot(ring.left, y);
    if (last_column > ring.left) dot(last_column, y);
  }
  painter.restore();
}

}  // namespace

ColorButton::ColorButton(const QString& caption, QWidget* parent) : QPushButton(caption, parent) {
  const QPalette& scheme = palette();
  const auto system = [&scheme](QPalette::ColorRole role) {
    return scheme.color(QPalette::Active, role);
  };
  colors_ = {system(QPalette::ButtonText), system(QPalette::Button), system(QPalette::Button),
             system(QPalette::Midlight),   system(QPalette::Light),  system(QPalette::Dark),
             system(QPalette::Shadow)};
}

void ColorButton::DrawItem(QPainter& painter, const QRect& item, ItemState state) const {
  painter.save();
  painter.setFont(font());
  const Edges released_caption = EdgesOf(item).Moved(-1, -1);
  const Edges pressed_caption = EdgesOf(item);
  const Edges focus = EdgesOf(item).Shrunk(4);

  painter.fillRect(item, state.disabled ? colors_.disabled_face : colors_.face);
  const int style = state.pressed                       ? kSunken
                    : state.focused || state.is_default ? kOutline | kRaised
                                                        : kRaised;
  DrawFrame(painter, EdgesOf(item), style, colors_);

  const CaptionOptions caption{text(), alignment_, multi_line_};
  if (state.disabled) {
    // White, then grey one pixel up and to the left: an engraved caption.
    DrawCaption(painter, pressed_caption, QColor(255, 255, 255), caption);
    DrawCaption(painter, released_caption, QColor(128, 128, 128), caption);
  } else {
    DrawCaption(painter, state.pressed ? pressed_caption : released_caption, colors_.text, caption);
  }
  if (state.focused) DrawFocusRect(painter, focus, item.topLeft());
  painter.restore();
}

void ColorButton::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  DrawItem(painter, rect(), {isDown(), !isEnabled(), hasFocus(), isDefault()});
}

}  // namespace tarvik
