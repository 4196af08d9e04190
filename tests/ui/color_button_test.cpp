// The colour button drawn into an image in each of its states, read pixel by pixel: the three
// borders ring by ring, the caption's place, the engraved caption and the focus rectangle.

#include "fastmosaic/window/color_button.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QPalette>
#include <QTest>
#include <QWidget>
#include <optional>
#include <string>

namespace tarvik {
namespace {

// Every colour of the scheme different, so that each pixel says which one painted it.
constexpr QRgb kButtonText = 0xff102030;
constexpr QRgb kButton = 0xffc0c0b0;
constexpr QRgb kMidlight = 0xffe0e0d0;
constexpr QRgb kLight = 0xfffafaf0;
constexpr QRgb kDark = 0xff808070;
constexpr QRgb kShadow = 0xff202010;
constexpr QRgb kBlack = 0xff000000;
constexpr QRgb kWhite = 0xffffffff;
constexpr QRgb kGrey = 0xff808080;
// The OUT buttons of the preview: white on dark grey.
constexpr QRgb kCellText = 0xffffffff;
constexpr QRgb kCellFace = 0xffa9a9a9;
constexpr QRgb kBackground = 0xffff00ff;  // never painted by the button

constexpr int kWidth = 67;  // the preview's OUT buttons
constexpr int kHeight = 45;

using State = ColorButton::ItemState;

// A rectangle by its edges, right and bottom just outside it.
struct Ring {
  int left, top, right, bottom;
  Ring Inside() const { return {left + 1, top + 1, right - 1, bottom - 1}; }
};
constexpr Ring kItem{0, 0, kWidth, kHeight};

class ColorButtonTest : public ::testing::Test {
 protected:
  void SetUp() override {
    QPalette scheme;
    scheme.setColor(QPalette::ButtonText, QColor::fromRgb(kButtonText));
    scheme.setColor(QPalette::Button, QColor::fromRgb(kButton));
    scheme.setColor(QPalette::Midlight, QColor::fromRgb(kMidlight));
    scheme.setColor(QPalette::Light, QColor::fromRgb(kLight));
    scheme.setColor(QPalette::Dark, QColor::fromRgb(kDark));
    scheme.setColor(QPalette::Shadow, QColor::fromRgb(kShadow));
    owner_.setPalette(scheme);
  }

  // A preview cell's button, its font drawn without smoothing so that a caption pixel is
  // exactly the caption's colour.
  ColorButton& Cell(const QString& caption) {
    button_.emplace(caption, &owner_);
    QFont font("Verdana");
    font.setPointSize(12);
    font.setStyleStrategy(QFont::NoAntialias);
    button_->setFont(font);
    button_->resize(kWidth, kHeight);
    button_->SetTextColor(QColor::fromRgb(kCellText));
    button_->SetFaceColor(QColor::fromRgb(kCellFace));
    return *button_;
  }

  QImage Draw(const ColorButton& button, State state) {
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    image.fill(kBackground);
    QPainter painter(&image);
    button.DrawItem(painter, QRect(0, 0, kWidth, kHeight), state);
    return image;
  }

  QWidget owner_;
  std::optional<ColorButton> button_;
};

std::string Hex(QRgb rgb) {
  return QString::number(rgb & 0xffffff, 16).rightJustified(6, '0').toStdString();
}

// Checks every pixel of one ring: top and left in one colour, bottom and right in the other,
// which own the two corners where the colours meet.
void ExpectRing(const QImage& image, Ring ring, QRgb top_left, QRgb bottom_right) {
  for (int x = ring.left; x < ring.right; ++x) {
    for (int y = ring.top; y < ring.bottom; ++y) {
      const bool bottom_or_right = x == ring.right - 1 || y == ring.bottom - 1;
      const bool top_or_left = x == ring.left || y == ring.top;
      if (!bottom_or_right && !top_or_left) continue;
      const QRgb expected = bottom_or_right ? bottom_right : top_left;
      ASSERT_EQ(Hex(image.pixel(x, y)), Hex(expected)) << "at " << x << "," << y;
    }
  }
}

// The smallest rectangle holding every pixel of `rgb`; null when there is none.
QRect Extent(const QImage& image, QRgb rgb) {
  QRect extent;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      if (image.pixel(x, y) == rgb) extent |= QRect(x, y, 1, 1);
    }
  }
  return extent;
}

int Count(const QImage& image, QRgb rgb) {
  int count = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x)
      count += image.pixel(x, y) == rgb ? 1 : 0;
  }
  return count;
}

TEST_F(ColorButtonTest, ColoursComeFromTheSchemeAtConstruction) {
  ColorButton& button = Cell("OUT1");
  const ColorButton::Colors& colors = button.ButtonColors();
  EXPECT_EQ(Hex(colors.text.rgb()), Hex(kCellText));
  EXPECT_EQ(Hex(colors.face.rgb()), Hex(kCellFace));
  EXPECT_EQ(Hex(colors.disabled_face.rgb()), Hex(kButton));
  EXPECT_EQ(Hex(colors.light.rgb()), Hex(kMidlight));
  EXPECT_EQ(Hex(colors.highlight.rgb()), Hex(kLight));
  EXPECT_EQ(Hex(colors.shadow.rgb()), Hex(kDark));
  EXPECT_EQ(Hex(colors.dark_shadow.rgb()), Hex(kShadow));

  // Not read again when the scheme changes.
  QPalette other = owner_.palette();
  other.setColor(QPalette::Shadow, Qt::red);
  owner_.setPalette(other);
  EXPECT_EQ(Hex(button.ButtonColors().dark_shadow.rgb()), Hex(kShadow));
}

TEST_F(ColorButtonTest, EachStateDrawsItsBorderRingByRing) {
  struct Case {
    const char* name;
    State state;
    QRgb face;
    // Outer ring first: top and left colour, bottom and right colour.
    std::vector<std::pair<QRgb, QRgb>> rings;
  };
  const Case cases[] = {
      {"released", {}, kCellFace, {{kLight, kShadow}, {kMidlight, kDark}}},
      {"pressed", {.pressed = true}, kCellFace, {{kShadow, kShadow}, {kDark, kDark}}},
      {"default",
       {.is_default = true},
       kCellFace,
       {{kBlack, kBlack}, {kLight, kShadow}, {kMidlight, kDark}}},
      {"focused",
       {.focused = true},
       kCellFace,
       {{kBlack, kBlack}, {kLight, kShadow}, {kMidlight, kDark}}},
      {"pressed while focused",
       {.pressed = true, .focused = true},
       kCellFace,
       {{kShadow, kShadow}, {kDark, kDark}}},
      {"disabled", {.disabled = true}, kButton, {{kLight, kShadow}, {kMidlight, kDark}}},
  };
  ColorButton& button = Cell("");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const QImage image = Draw(button, c.state);
    Ring ring = kItem;
    for (const auto& [top_left, bottom_right] : c.rings) {
      ExpectRing(image, ring, top_left, bottom_right);
      ring = ring.Inside();
    }
    // The face inside the rings keeps its fill, up to the focus rectangle.
    ExpectRing(image, ring, c.face, c.face);
    EXPECT_EQ(Hex(image.pixel(kWidth / 2, kHeight / 2)), Hex(c.face));
  }
}

TEST_F(ColorButtonTest, PressingMovesACentredCaptionOnePixelRightOnly) {
  ColorButton& button = Cell("OUT1");
  const QRect released = Extent(Draw(button, {}), kCellText);
  const QRect pressed = Extent(Draw(button, {.pressed = true}), kCellText);
  ASSERT_FALSE(released.isNull());
  EXPECT_EQ(pressed, released.translated(1, 0));
  // Centred in the button's width between the 3-pixel margins.
  EXPECT_LE(std::abs((released.left() - 2) - (63 - 1 - released.right())), 2)
      << released.left() << ".." << released.right();
}

TEST_F(ColorButtonTest, ATopOrBottomCaptionMovesDownWhenPressedToo) {
  const int line = QFontMetrics(Cell("OUT1").font()).height();
  struct Case {
    const char* name;
    Qt::Alignment alignment;
    int line_top;  // of the released caption's line rectangle
  };
  const Case cases[] = {
      {"top", Qt::AlignHCenter | Qt::AlignTop, -1 + 2},
      {"bottom", Qt::AlignHCenter | Qt::AlignBottom, kHeight - 1 - line - 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ColorButton& button = Cell("OUT1");
    button.SetCaptionAlignment(c.alignment);
    const QRect released = Extent(Draw(button, {}), kCellText);
    const QRect pressed = Extent(Draw(button, {.pressed = true}), kCellText);
    ASSERT_FALSE(released.isNull());
    EXPECT_EQ(pressed, released.translated(1, 1));
    EXPECT_GE(released.top(), c.line_top);
    EXPECT_LT(released.bottom(), c.line_top + line);
  }
}

TEST_F(ColorButtonTest, LeftAndRightCaptionsKeepToTheirMargins) {
  ColorButton& button = Cell("OUT1");
  button.SetCaptionAlignment(Qt::AlignLeft);
  const QRect left = Extent(Draw(button, {}), kCellText);
  button.SetCaptionAlignment(Qt::AlignRight);
  const QRect right = Extent(Draw(button, {}), kCellText);
  ASSERT_FALSE(left.isNull());
  // The line rectangle of the released caption runs from x 2 to 62.
  EXPECT_GE(left.left(), 2);
  EXPECT_LE(left.left(), 4);
  EXPECT_LE(right.right(), 62);
  EXPECT_GE(right.right(), 60);
  EXPECT_EQ(left.top(), right.top());
}

TEST_F(ColorButtonTest, DisabledCaptionIsEngraved) {
  ColorButton& button = Cell("OUT1");
  button.SetTextColor(QColor::fromRgb(kButtonText));
  const QRect enabled = Extent(Draw(button, {}), kButtonText);
  const QImage image = Draw(button, {.disabled = true});
  EXPECT_EQ(Count(image, kButtonText), 0);
  // Grey where the released caption sits, white showing one pixel to the right of it: a
  // centred caption's box moved up by one keeps its height.
  EXPECT_EQ(Extent(image, kGrey), enabled);
  const QRect white = Extent(image, kWhite);
  ASSERT_FALSE(white.isNull());
  EXPECT_EQ(white.right(), enabled.right() + 1);
  EXPECT_GE(white.top(), enabled.top());
  EXPECT_LE(white.bottom(), enabled.bottom());
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth - 1; ++x) {
      if (image.pixel(x, y) != kGrey) continue;
      const QRgb right = image.pixel(x + 1, y);
      ASSERT_TRUE(right == kGrey || right == kWhite) << x << "," << y;
    }
  }
  // No focus rectangle unless the state says focused.
  EXPECT_EQ(Hex(image.pixel(4, 4)), Hex(kButton));
}

TEST_F(ColorButtonTest, DisabledTopCaptionIsEngravedUpAndLeft) {
  ColorButton& button = Cell("OUT1");
  button.SetTextColor(QColor::fromRgb(kButtonText));
  button.SetCaptionAlignment(Qt::AlignHCenter | Qt::AlignTop);
  const QRect enabled = Extent(Draw(button, {}), kButtonText);
  const QImage image = Draw(button, {.disabled = true});
  EXPECT_EQ(Extent(image, kGrey), enabled);
  const QRect white = Extent(image, kWhite);
  EXPECT_EQ(white.right(), enabled.right() + 1);
  EXPECT_EQ(white.bottom(), enabled.bottom() + 1);
}

TEST_F(ColorButtonTest, FocusRectangleInvertsEveryOtherPixelFourPixelsIn) {
  ColorButton& button = Cell("");
  const QImage image = Draw(button, {.focused = true});
  const QRgb inverted = 0xff000000 | (~kCellFace & 0xffffff);
  const Ring focus{4, 4, kWidth - 4, kHeight - 4};
  int dots = 0;
  for (int x = focus.left; x < focus.right; ++x) {
    for (int y = focus.top; y < focus.bottom; ++y) {
      const bool on_ring =
          x == focus.left || y == focus.top || x == focus.right - 1 || y == focus.bottom - 1;
      if (!on_ring) continue;
      const QRgb expected = (x + y) % 2 == 0 ? inverted : kCellFace;
      ASSERT_EQ(Hex(image.pixel(x, y)), Hex(expected)) << "at " << x << "," << y;
      dots += expected == inverted ? 1 : 0;
    }
  }
  EXPECT_EQ(dots, 94);
  EXPECT_EQ(Hex(image.pixel(5, 5)), Hex(kCellFace));
  EXPECT_EQ(Hex(image.pixel(3, 3)), Hex(kCellFace));
}

TEST_F(ColorButtonTest, MultiLineCaptionCentresEachLineInItsOwnRow) {
  ColorButton& button = Cell("Two\nWords");
  button.SetMultiLine(true);
  const int line = QFontMetrics(button.font()).height();
  const QImage image = Draw(button, {});
  // Released: the caption box is the button moved up by one, 45 pixels high.
  const int first_top = (kHeight - 2 * line) / 2 - 1;
  QRect rows[2];
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      if (image.pixel(x, y) != kCellText) continue;
      const int row = y < first_top + line ? 0 : 1;
      rows[row] |= QRect(x, y, 1, 1);
    }
  }
  ASSERT_FALSE(rows[0].isNull());
  ASSERT_FALSE(rows[1].isNull());
  EXPECT_GE(rows[0].top(), first_top);
  EXPECT_LT(rows[1].bottom(), first_top + 2 * line);
  EXPECT_GT(rows[1].width(), rows[0].width());  // "Words" is the longer line
  for (const QRect& row : rows) {
    const int left_margin = row.left() - 2;
    const int right_margin = 62 - row.right();
    EXPECT_LE(std::abs(left_margin - right_margin), 2) << row.left() << ".." << row.right();
  }
  // Without the option the line feed does not cut the caption.
  button.SetMultiLine(false);
  const QRect one_line = Extent(Draw(button, {}), kCellText);
  EXPECT_LT(one_line.height(), line);
}

TEST_F(ColorButtonTest, PaintShowsTheWidgetsOwnState) {
  ColorButton& button = Cell("OUT2");
  QImage image(kWidth, kHeight, QImage::Format_RGB32);
  const auto render = [&] {
    image.fill(kBackground);
    button.render(&image);
    return image;
  };
  ExpectRing(render(), kItem, kLight, kShadow);
  EXPECT_EQ(Extent(render(), kCellText), Extent(Draw(button, {}), kCellText));

  button.setDown(true);
  ExpectRing(render(), kItem, kShadow, kShadow);
  EXPECT_EQ(Extent(render(), kCellText), Extent(Draw(button, {.pressed = true}), kCellText));
  button.setDown(false);

  button.setDefault(true);
  ExpectRing(render(), kItem, kBlack, kBlack);
  button.setDefault(false);

  button.setEnabled(false);
  EXPECT_EQ(Hex(render().pixel(kWidth / 2, 3)), Hex(kButton));
  EXPECT_FALSE(Extent(render(), kGrey).isNull());
  button.setEnabled(true);

  owner_.show();
  owner_.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&owner_));
  button.setFocus();
  ASSERT_TRUE(button.hasFocus());
  const QImage focused = render();
  ExpectRing(focused, kItem, kBlack, kBlack);
  EXPECT_EQ(Hex(focused.pixel(4, 4)), Hex(0xff000000 | (~kCellFace & 0xffffff)));

  // The selected cell: a new face shows at the next paint.
  button.SetFaceColor(QColor(0, 255, 0));
  EXPECT_EQ(Hex(render().pixel(kWidth / 2, 3)), "00ff00");
}

}  // namespace
}  // namespace tarvik
