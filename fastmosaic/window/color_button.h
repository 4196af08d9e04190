#pragma once

#include <QColor>
#include <QPushButton>

class QPainter;

namespace tarvik {

// A push button that paints itself so that its face and caption can take any colour: a
// classic three-dimensional face with its own border colours, an engraved caption when
// disabled, and a dotted focus rectangle. The preview grid's OUT buttons are these.
class ColorButton : public QPushButton {
  Q_OBJECT

 public:
  // The seven colours, in the order the system scheme gives them at construction.
  struct Colors {
    QColor text;           // caption of an enabled button
    QColor face;           // fill of an enabled button
    QColor disabled_face;  // fill of a disabled button
    QColor light;          // inner top and left edge of the raised border
    QColor highlight;      // outer top and left edge of the raised border
    QColor shadow;         // inner bottom and right of the raised border; inner ring sunken
    QColor dark_shadow;    // outer bottom and right of the raised border; outer ring sunken
  };

  // What a paint shows the button as.
  struct ItemState {
    bool pressed = false;
    bool disabled = false;
    bool focused = false;
    bool is_default = false;
  };

  explicit ColorButton(const QString& caption = {}, QWidget* parent = nullptr);

  const Colors& ButtonColors() const { return colors_; }
  // The owner repaints the button (update()) to show a new colour; nothing repaints by itself.
  void SetTextColor(const QColor& color) { colors_.text = color; }
  void SetFaceColor(const QColor& color) { colors_.face = color; }

  // Where the caption goes: Qt::AlignLeft, AlignHCenter or AlignRight, with AlignTop,
  // AlignVCenter or AlignBottom. With no horizontal alignment (the default) each line is
  // centred both ways in its line rectangle.
  void SetCaptionAlignment(Qt::Alignment alignment) { alignment_ = alignment; }
  // With it, the caption is cut into lines at every line feed.
  void SetMultiLine(bool multi_line) { multi_line_ = multi_line; }

  // Paints the whole button into `item` as it looks in `state`.
  void DrawItem(QPainter& painter, const QRect& item, ItemState state) const;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  Colors colors_;
  Qt::Alignment alignment_;
  bool multi_line_ = false;
};

using CColorButton = ColorButton;

}  // namespace tarvik
