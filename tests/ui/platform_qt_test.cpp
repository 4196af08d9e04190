// The Qt layer offscreen: dialog units from the dialog font, windows built from their control
// tables, the control view fed from other threads, RunBlocking, the connecting box, and
// screenshots of the small dialogs with every glyph of every table text present.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QFontInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QStyleOptionButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/main_window_ids.h"
#include "app/window/about_box_table.h"
#include "app/window/about_dialog.h"
#include "app/window/main_window_table.h"
#include "app/window/progress_box_table.h"
#include "app/window/progress_dialog.h"
#include "fastmosaic/window/fast_mosaic_dialog_table.h"
#include "platform/qt/control_table.h"
#include "platform/qt/dialog_units.h"
#include "platform/qt/message_box.h"
#include "platform/qt/post_queue.h"
#include "platform/qt/qt_control_view.h"
#include "platform/qt/run_blocking.h"
#include "platform/qt/up_down_arrows.h"
#include "resources/bitmaps.h"

namespace tarvik {
namespace {

namespace ids = main_window;

// Decodes UTF-8 into a QString, so the string_view literals and table texts of these tests can be
// compared with what Qt returns, Chinese included.
QString Q(std::string_view text) {
  return QString::fromUtf8(text);
}

// The pixel numbers of a layout hold for the face that fontconfig gives for Verdana on Debian.
class DejaVuLayoutTest : public ::testing::Test {
 protected:
  // QFontInfo names the face the system really picked, while the QFont itself would only repeat
  // the family asked for. A skip raised in SetUp also keeps the test body from running, so on
  // another face the pixel checks are skipped instead of failing.
  void SetUp() override {
    const QString family = QFontInfo(DialogFont()).family();
    if (family != "DejaVu Sans") {
      GTEST_SKIP() << "the dialog font is " << family.toStdString()
                   << ", the expected pixels are those of DejaVu Sans";
    }
  }
};

// The base units are the divisors behind every pixel number below: a horizontal unit is a quarter
// of x and a vertical one an eighth of y, so 7 by 13 makes one unit 1.75 by 1.625 pixels.
TEST_F(DejaVuLayoutTest, DialogFontHasBaseUnitsSevenByThirteen) {
  const DialogBaseUnits base = BaseUnitsFor(DialogFont());
  EXPECT_EQ(base.x, 7);
  EXPECT_EQ(base.y, 13);
  // A font given in points is measured at 96 dpi, whatever the screen reports.
  const DialogBaseUnits from_points = BaseUnitsFor(QFont("Verdana", 8));
  // 8 points at 96 dpi are 8 * 96 / 72 = 10.67 pixels, and this must come out at the same base
  // units as the dialog font.
  EXPECT_EQ(from_points.x, 7);
  EXPECT_EQ(from_points.y, 13);
}

// Horizontal values are multiplied by base.x / 4 and vertical ones by base.y / 8, and each of the
// four numbers is rounded alone. For {1, 0, 2, 0} the left edge is 1.75, so 2, and the width 3.5,
// so 4. Rounding the right edge instead, 5.25 to 5, and subtracting 2 would give a width of 3.
TEST(DialogUnitsTest, MapsPositionAndSizeEachRoundedHalfAwayFromZero) {
  struct Case {
    QRect units;
    DialogBaseUnits base;
    QRect pixels;
  };
  const Case cases[] = {
      {{7, 55, 49, 14}, {7, 13}, {12, 89, 86, 23}},       // 12.25, 89.375, 85.75, 22.75
      {{382, 127, 55, 12}, {7, 13}, {669, 206, 96, 20}},  // 668.5 and 19.5 round up
      {{2, 4, 0, 0}, {7, 13}, {4, 7, 0, 0}},              // 3.5 and 6.5
      {{-2, -4, -2, -4}, {7, 13}, {-4, -7, -4, -7}},      // -3.5 and -6.5, away from zero
      {{1, 0, 2, 0}, {7, 13}, {2, 0, 4, 0}},           // the width on its own: 3.5, not 5.25 - 1.75
      {{0, 0, 620, 144}, {7, 13}, {0, 0, 1085, 234}},  // the main window
      {{3, 5, 3, 5}, {8, 16}, {6, 10, 6, 10}},
  };
  // The units and the base go into the failure message, because the compared rectangles alone do
  // not tell which row of the table failed.
  for (const Case& c : cases) {
    EXPECT_EQ(DialogUnitsToPixels(c.units, c.base), c.pixels)
        << c.units.x() << "," << c.units.y() << " " << c.units.width() << "x" << c.units.height()
        << " at " << c.base.x << "x" << c.base.y;
  }
}

TEST_F(DejaVuLayoutTest, MainWindowIsBuiltAtItsDialogUnits) {
  QDialog window;
  const ControlMap controls = BuildControls(window, MainWindowSpec());
  // 620 x 144 dialog units: 620 * 7 / 4 = 1085, 144 * 13 / 8 = 234.
  EXPECT_EQ(window.size(), QSize(1085, 234));
  EXPECT_EQ(window.windowTitle(), "Solvane Tarvik Processor Controller(V2.63)");
  // The map holds one entry per id, so two table rows with the same id would leave it smaller than
  // the table.
  EXPECT_EQ(controls.size(), MainWindowSpec().controls.size()) << "an id is used twice";

  struct Place {
    ControlId id;
    QRect pixels;
  };
  // The trailing comments give the table's dialog units. For the day box, 386 * 7 / 4 = 675.5
  // gives 676 and 10 * 13 / 8 = 16.25 gives 16; for the widen button, 4 * 13 / 8 = 6.5 gives 7 and
  // 137 * 13 / 8 = 222.6 gives 223.
  const Place places[] = {
      {ids::kConnectButton, {12, 89, 86, 23}},     // 7,55 49x14
      {ids::kExitButton, {669, 206, 96, 20}},      // 382,127 55x12
      {ids::kDayBox, {676, 16, 79, 16}},           // 386,10 45x10
      {ids::kWidenButton, {777, 7, 19, 223}},      // 444,4 11x137
      {ids::kSidePanelGroup, {802, 2, 275, 228}},  // 458,1 157x140
      {ids::kStatusLine, {47, 203, 310, 26}},      // 27,125 177x16
  };
  for (const Place& place : places) {
    EXPECT_EQ(controls.at(place.id)->geometry(), place.pixels) << place.id;
  }
  // A drop-down list is as tall as its closed box; the table's height is the dropped list's.
  QWidget* port_list = controls.at(ids::kPortList);
  // Position and width follow the units as usual: 65 gives 113.75, so 114, 14 gives 22.75, so 23,
  // and 44 gives 77. The 79 units of height would be 128 pixels, which must not become the height
  // of the closed box, so that comes from the widget's own size hint.
  EXPECT_EQ(port_list->geometry(),
            QRect(114, 23, 77, port_list->sizeHint().height()));  // 65,14 44x79
}

// The window is never shown here, so isVisible would be false for all its children. The checks use
// isHidden and isVisibleTo instead, which tell what would appear once the window is shown.
TEST(ControlTableTest, MainWindowOpensWithItsInitialStates) {
  QDialog window;
  const ControlMap controls = BuildControls(window, MainWindowSpec());
  for (ControlId id : {ids::kV1Indicator, ids::kSdiIndicator, ids::kCutIndicator,
                       ids::kTextIndicator, ids::kMode0Indicator, ids::kMode2Indicator}) {
    EXPECT_TRUE(controls.at(id)->isHidden()) << id;
  }
  for (ControlId id : ids::kPanelControls) {
    EXPECT_FALSE(controls.at(id)->isEnabled()) << id;
  }
  for (ControlId id : {ids::kStopButton, ids::kDisconnectButton}) {
    EXPECT_FALSE(controls.at(id)->isEnabled()) << id;
  }
  EXPECT_TRUE(controls.at(ids::kConnectButton)->isEnabled());
  EXPECT_TRUE(controls.at(ids::kChinesePicture)->isVisibleTo(&window));

  const QColor cyan(0, 255, 255);
  for (ControlId id :
       {ids::kCurrentTimeValue, ids::kCurrentModeValue, ids::kCurrentSignalValue,
        ids::kCurrentStatusValue, ids::kCurrentResultValue, ids::kNextTimeValue,
        ids::kNextModeValue, ids::kNextSignalValue, ids::kNextStatusValue, ids::kNextResultValue}) {
    QWidget* value = controls.at(id);
    // A plain child widget paints no background of its own. The cyan in the palette shows only
    // with autoFillBackground set, so both are checked.
    EXPECT_TRUE(value->autoFillBackground()) << id;
    EXPECT_EQ(value->palette().color(QPalette::Window), cyan) << id;
  }
  // The caption beside a value must stay unfilled, which shows that the cyan goes to chosen
  // controls and not to the labels at large.
  EXPECT_FALSE(controls.at(ids::kCurrentTimeLabel)->autoFillBackground());

  // Radios exclude each other only where a window says so.
  for (ControlId id : {ids::kDeviceIdRadio1, ids::kChineseRadio}) {
    // Qt makes radio buttons auto-exclusive by default. Left on, checking one radio would uncheck
    // the other radios under the same parent, even those that belong to a different choice.
    EXPECT_FALSE(qobject_cast<QAbstractButton*>(controls.at(id))->autoExclusive()) << id;
  }
}

TEST(ControlTableTest, SourceIndicatorsSitCentredAboveTheirButtons) {
  QDialog window;
  const ControlMap controls = BuildControls(window, MainWindowSpec());
  const std::pair<ControlId, ControlId> pairs[] = {
      {ids::kV1Indicator, ids::kV1Button},   {ids::kV2Indicator, ids::kV2Button},
      {ids::kVgaIndicator, ids::kVgaButton}, {ids::kDpIndicator, ids::kDpButton},
      {ids::kDviIndicator, ids::kDviButton}, {ids::kHdmiIndicator, ids::kHdmiButton},
      {ids::kSdiIndicator, ids::kSdiButton},
  };
  const QRect group = controls.at(ids::kSourceGroup)->geometry();
  for (const auto& [indicator_id, button_id] : pairs) {
    const auto* indicator = qobject_cast<QLabel*>(controls.at(indicator_id));
    const QRect button = controls.at(button_id)->geometry();
    // The bitmap is drawn at its own size from the control's top-left corner.
    const QRect dot(indicator->geometry().topLeft(), indicator->pixmap().size());
    // QRect::center works in whole pixels, so an even width beside an odd one can be off by one
    // even when centred; hence the tolerance of 1.
    EXPECT_LE(std::abs(dot.center().x() - button.center().x()), 1) << indicator_id;
    EXPECT_LT(dot.bottom(), button.top()) << indicator_id;
    // The group's title takes up about one line of text at its top edge, so a dot that starts
    // higher than that would be drawn over the title.
    EXPECT_GT(dot.top(), group.top() + window.fontMetrics().height()) << "under the title";
    EXPECT_TRUE(group.contains(button)) << button_id;
  }
}

TEST(BitmapTest, EveryBitmapLoadsAtItsSize) {
  // The bitmap paths are looked up only after registration. A path that cannot be loaded gives a
  // null pixmap of size 0x0, which then fails the size comparison with the path in the message.
  bitmaps::RegisterBitmaps();
  const std::pair<std::string_view, QSize> expected[] = {
      {bitmaps::kChineseWord, {46, 15}}, {bitmaps::kEnglishWord, {46, 15}},
      {bitmaps::kIndicator, {8, 8}},     {bitmaps::kPointingHand, {50, 35}},
      {bitmaps::kAppIcon, {32, 32}},
  };
  for (const auto& [path, size] : expected) {
    EXPECT_EQ(QPixmap(Q(path)).size(), size) << path;
  }
}

// A window of one group box with a button inside, on the dialog font.
constexpr ControlSpec kGroupControls[] = {
    {1, ControlKind::GroupBox, "Com_Connect", 4, 1, 120, 40},
    {2, ControlKind::Button, "Connect", 10, 16, 49, 14},
};
constexpr DialogSpec kGroupSpec{"", 130, 45, kGroupControls};

// The test reads the rendered pixels, since the position of the frame line is the style's doing
// and no property of the widget reports it.
TEST(GroupBoxTest, TitleSitsOnTheFrameLine) {
  QDialog window;
  const ControlMap controls = BuildControls(window, kGroupSpec);
  QWidget* group = controls.at(1);
  const QImage image = group->grab().toImage();
  const QRgb ground = group->palette().color(QPalette::Window).rgb();
  const int line_height = group->fontMetrics().height();

  // The frame's top line, found well right of the title.
  const int column = image.width() - 10;
  int frame_row = -1;
  // Scans down from the top and stops at the first pixel that is not background. The column lies
  // 10 pixels in from the right edge, where neither the title nor the side line of the frame is in
  // the way. If nothing is found, frame_row stays -1 and the next check fails.
  for (int y = 0; y < image.height() && frame_row < 0; ++y) {
    if (image.pixel(column, y) != ground) frame_row = y;
  }
  EXPECT_GT(frame_row, 0);
  // The line must run through the middle of the title's text row. With a line height of 13, for
  // example, half is 6, so rows 5 to 7 pass.
  EXPECT_LE(std::abs(frame_row - line_height / 2), 1) << "frame line at row " << frame_row;

  // The title is drawn in the rows the frame line crosses, and the line stops for it.
  const QRgb line = image.pixel(column, frame_row);
  const QRect title(8, 0, group->fontMetrics().horizontalAdvance("Com_Connect"), line_height);
  int title_pixels = 0;
  int line_pixels_under_title = 0;
  for (int y = title.top(); y <= title.bottom(); ++y) {
    for (int x = title.left(); x <= title.right(); ++x) {
      // The row of the frame line and the one below it are left out of the title count, so that
      // pixels of the frame cannot pass for letters.
      const bool on_line_rows = y == frame_row || y == frame_row + 1;
      if (!on_line_rows) title_pixels += image.pixel(x, y) != ground;
      if (y == frame_row) line_pixels_under_title += image.pixel(x, y) == line;
    }
  }
  EXPECT_GT(title_pixels, 20);
  // An unbroken line would match over the title's whole width. A quarter is allowed because pixels
  // of the letters in that row may happen to have the line's colour.
  EXPECT_LT(line_pixels_under_title, title.width() / 4);
}

TEST(GroupBoxTest, FrameNeverTakesTheClicksOfTheControlsInside) {
  QDialog window;
  const ControlMap controls = BuildControls(window, kGroupSpec);
  QWidget* button = controls.at(2);
  EXPECT_EQ(window.childAt(button->geometry().center()), button);
  // A point 10 pixels in from the group's bottom right corner lies inside the frame but away from
  // the button. childAt returns null there when the window itself would get the click, so the
  // group box has to be passed over by the mouse.
  const QPoint inside_frame_only = controls.at(1)->geometry().bottomRight() - QPoint(10, 10);
  EXPECT_EQ(window.childAt(inside_frame_only), nullptr);
}

// The kinds of the Fast Mosaic window: a box to type into, a list of items only, a right-aligned
// text and an arrow pair.
constexpr ControlSpec kBoxControls[] = {
    {1, ControlKind::Edit, "2", 5, 5, 20, 14},
    {2, ControlKind::DropDownList, "", 5, 22, 60, 60},
    {3, ControlKind::RightLabel, "Width", 5, 40, 40, 8},
    {4, ControlKind::UpDown, "", 30, 5, 10, 14},
};

TEST(ControlTableTest, BoxesListsRightLabelsAndArrows) {
  QDialog window;
  const ControlMap controls = BuildControls(window, {"", 80, 60, kBoxControls});
  auto& edit = CheckedControl<QLineEdit>(controls.at(1), 1);
  EXPECT_FALSE(edit.isReadOnly());
  EXPECT_EQ(edit.text(), "2");
  auto& list = CheckedControl<QComboBox>(controls.at(2), 2);
  EXPECT_FALSE(list.isEditable());
  EXPECT_GT(list.maxVisibleItems(), 1);
  // The alignment value combines horizontal and vertical flags, so the bit is tested instead of
  // comparing the whole value.
  EXPECT_TRUE(CheckedControl<QLabel>(controls.at(3), 3).alignment() & Qt::AlignRight);

  window.show();  // a widget lays out its children once it is shown
  auto& arrows = CheckedControl<UpDownArrows>(controls.at(4), 4);
  // At base units 7 by 13 the table's 10 x 14 become 17.5 and 22.75, so 18 x 23. The odd height is
  // split as 12 rows for the upper arrow and 11 for the lower, with neither gap nor overlap.
  EXPECT_EQ(arrows.size(), QSize(18, 23));
  EXPECT_EQ(arrows.up().geometry(), QRect(0, 0, 18, 12));
  EXPECT_EQ(arrows.down().geometry(), QRect(0, 12, 18, 11));
  std::vector<int> steps;
  // The clicks run on this thread and the signal calls the lambda directly, so the steps are
  // recorded by the time click() returns and no event processing is needed.
  QObject::connect(&arrows, &UpDownArrows::Stepped, [&steps](int step) { steps.push_back(step); });
  arrows.up().click();
  arrows.down().click();
  arrows.down().click();
  EXPECT_EQ(steps, (std::vector<int>{+1, -1, -1}));

  // Made while the window is up: placed in pixels and shown.
  QWidget* made = CreateControlAt(window, ControlKind::CenteredLabel, "Height", {3, 35, 42, 15});
  EXPECT_EQ(made->parentWidget(), &window);
  EXPECT_EQ(made->geometry(), QRect(3, 35, 42, 15));
  // Qt does not show a child that is added to a window already on screen until show() is called on
  // it, so CreateControlAt has to see to that itself.
  EXPECT_TRUE(made->isVisible());
  EXPECT_TRUE(CheckedControl<QLabel>(made, 0).alignment() & Qt::AlignHCenter);
}

// A small window with one control of each kind that has a text, for the control view.
constexpr ControlSpec kViewControls[] = {
    {10, ControlKind::ReadOnlyEdit, "", 5, 5, 80, 12},
    {11, ControlKind::CheckBox, "Day", 5, 20, 45, 10},
    {12, ControlKind::Label, "", 5, 32, 60, 8},
    {13, ControlKind::GroupBox, "", 90, 5, 60, 40},
    {14, ControlKind::Button, "", 5, 42, 40, 12},
    {15, ControlKind::RadioButton, "", 50, 42, 30, 10},
    {16, ControlKind::EditableList, "", 5, 56, 40, 60},
    {17, ControlKind::CenteredLabel, "", 50, 56, 40, 8},
};
constexpr DialogSpec kViewSpec{"", 160, 80, kViewControls};

class ControlViewTest : public ::testing::Test {
 protected:
  // window_ must stay declared before view_: members are built in order of declaration, and the
  // controls are created inside the finished window. At the end the view goes first, while its
  // window still exists.
  ControlViewTest() : view_(window_, BuildControls(window_, kViewSpec)) {}

  QDialog window_;
  QtControlView view_;
};

// textChanged fires only when the text really differs. Each of the 200 numbers differs from the
// one before, so a lost, merged or reordered change shows up in the list of seen texts.
TEST_F(ControlViewTest, ChangesFromAnotherThreadArriveInOrder) {
  auto* edit = qobject_cast<QLineEdit*>(view_.Widget(10));
  std::vector<QString> seen;
  QObject::connect(edit, &QLineEdit::textChanged,
                   [&seen](const QString& text) { seen.push_back(text); });
  constexpr int kChanges = 200;
  view_.SetText(10, "first");  // made on the interface thread before the worker starts
  std::thread worker([this] {
    for (int n = 0; n < kChanges; ++n) {
      view_.SetText(10, std::to_string(n));
      view_.SetCheck(11, n % 2 == 0);
    }
    view_.Enable(11, false);
  });
  worker.join();
  // Nothing has arrived yet, not even "first", which was set on the interface thread. Calls from
  // that thread are queued as well, which is what keeps them in order with those of the worker.
  EXPECT_TRUE(seen.empty()) << "applied on the worker thread";

  // Delivers the queued changes on this thread. The worker has been joined, so all of them are
  // already waiting and one call is enough.
  QCoreApplication::processEvents();
  ASSERT_EQ(seen.size(), kChanges + 1u);
  EXPECT_EQ(seen.front(), "first");
  for (int n = 0; n < kChanges; ++n) {
    // Index 0 holds "first", so number n is found at n + 1.
    EXPECT_EQ(seen[n + 1], QString::number(n));
  }
  EXPECT_FALSE(view_.IsChecked(11));  // the last change was n = 199
  EXPECT_FALSE(view_.Widget(11)->isEnabled());
}

TEST_F(ControlViewTest, SetTextReachesEveryKindOfControl) {
  struct Case {
    ControlId id;
    std::function<QString(QWidget*)> text;
  };
  // Id 0 stands for the window itself, whose text is its title. The other rows read the text back
  // through the getter of the widget class behind each kind, as Qt has no common one.
  const Case cases[] = {
      {0, [](QWidget* w) { return w->windowTitle(); }},
      {10, [](QWidget* w) { return qobject_cast<QLineEdit*>(w)->text(); }},
      {11, [](QWidget* w) { return qobject_cast<QAbstractButton*>(w)->text(); }},
      {12, [](QWidget* w) { return qobject_cast<QLabel*>(w)->text(); }},
      {13, [](QWidget* w) { return qobject_cast<QGroupBox*>(w)->title(); }},
      {14, [](QWidget* w) { return qobject_cast<QAbstractButton*>(w)->text(); }},
      {15, [](QWidget* w) { return qobject_cast<QAbstractButton*>(w)->text(); }},
      {16, [](QWidget* w) { return qobject_cast<QComboBox*>(w)->currentText(); }},
      {17, [](QWidget* w) { return qobject_cast<QLabel*>(w)->text(); }},
  };
  // Holds characters outside ASCII, markup and an ampersand, which Qt reads as a shortcut mark in
  // buttons. The text must come back exactly as it was given, neither escaped nor stripped.
  const std::string text = "信号 <b>&1</b> ≥ é";
  for (const Case& c : cases) {
    view_.SetText(c.id, text);
  }
  QCoreApplication::processEvents();
  for (const Case& c : cases) {
    EXPECT_EQ(c.text(view_.Widget(c.id)), Q(text)) << c.id;
  }
  // The list's text is its edit field: no item was added.
  EXPECT_EQ(qobject_cast<QComboBox*>(view_.Widget(16))->count(), 0);
}

TEST_F(ControlViewTest, SelectsShowsAndEnables) {
  auto* list = qobject_cast<QComboBox*>(view_.Widget(16));
  list->addItems({"1", "2", "3"});
  // Items count from 0, so 2 selects the third one, "3". Further down, -1 leaves the list with no
  // item selected.
  view_.SelectItem(16, 2);
  view_.Show(12, false);
  view_.Enable(14, false);
  QCoreApplication::processEvents();
  EXPECT_EQ(list->currentIndex(), 2);
  EXPECT_EQ(list->currentText(), "3");
  EXPECT_TRUE(view_.Widget(12)->isHidden());
  EXPECT_FALSE(view_.Widget(14)->isEnabled());

  view_.SelectItem(16, -1);
  view_.Show(12, true);
  view_.Enable(14, true);
  QCoreApplication::processEvents();
  EXPECT_EQ(list->currentIndex(), -1);
  EXPECT_FALSE(view_.Widget(12)->isHidden());
  EXPECT_TRUE(view_.Widget(14)->isEnabled());
}

// No events are processed between SetCheck and IsChecked, so the query has to take the change
// still under way into account. The values alternate, so an answer left over from the round before
// would be caught.
TEST_F(ControlViewTest, IsCheckedSeesTheChecksMadeBeforeIt) {
  for (bool checked : {true, false, true}) {
    view_.SetCheck(11, checked);
    EXPECT_EQ(view_.IsChecked(11), checked);
  }
  EXPECT_FALSE(view_.IsChecked(12)) << "a label is never checked";
  EXPECT_FALSE(view_.IsChecked(99)) << "no such control";
}

// The deletion happens while a change for that widget is still queued. The change must be skipped
// without touching the dead widget and without holding up the one queued after it, and the view
// must answer null for the id from then on.
TEST_F(ControlViewTest, SkipsAWidgetDeletedBeforeItsChangeArrives) {
  view_.SetText(12, "too late");
  view_.SetText(10, "still here");
  delete view_.Widget(12);
  EXPECT_EQ(view_.Widget(12), nullptr);
  QCoreApplication::processEvents();
  EXPECT_EQ(qobject_cast<QLineEdit*>(view_.Widget(10))->text(), "still here");
}

// A view that keeps track queues only what changes a control from what it last set: a repeat
// is not queued (so a change made past the view stays), but a text the operator edits always is.
// A view that does not keep track queues every repeat.
TEST(ControlViewOnlyChangesTest, ARepeatIsQueuedOnlyWhereItMayChangeSomething) {
  for (const bool only_changes : {true, false}) {
    QDialog window;
    QtControlView view(window, BuildControls(window, kViewSpec), only_changes);
    auto* edit = qobject_cast<QLineEdit*>(view.Widget(10));
    auto* list = qobject_cast<QComboBox*>(view.Widget(16));
    // Covers a read-only text, visibility, the enabled state and an editable list, so that a
    // repeated call of each sort goes through the same steps.
    const auto set_all = [&view](std::string_view text, bool on) {
      view.SetText(10, text);
      view.Show(12, on);
      view.Enable(14, on);
      view.SetText(16, text);
    };
    set_all("steady", false);
    QCoreApplication::processEvents();
    // These calls go straight to the widgets, so the view does not learn of them. What remains of
    // them after the repeat tells whether the repeat was queued.
    edit->setText("past the view");
    view.Widget(12)->setVisible(true);
    view.Widget(14)->setEnabled(true);
    list->setEditText("typed");

    set_all("steady", false);
    QCoreApplication::processEvents();
    EXPECT_EQ(edit->text(), only_changes ? "past the view" : "steady") << only_changes;
    // The repeat asks for hidden. A tracking view drops it, so the label shown past the view stays
    // shown, while the other view hides it again. The button's enabled state follows the same
    // pattern.
    EXPECT_EQ(view.Widget(12)->isHidden(), !only_changes) << only_changes;
    EXPECT_EQ(view.Widget(14)->isEnabled(), only_changes) << only_changes;
    EXPECT_EQ(list->currentText(), "steady") << "the operator's field is always written";

    // Two opposite changes are made before any event is processed. The second must be compared
    // with the last value asked for, not with the one on screen: the tracked label is still on
    // "hidden" from the repeat, and comparing with that would drop the later hide and leave it
    // shown.
    set_all("moved", true);
    view.Show(12, false);
    view.Enable(14, false);
    QCoreApplication::processEvents();
    EXPECT_EQ(edit->text(), "moved");
    EXPECT_TRUE(view.Widget(12)->isHidden());
    EXPECT_FALSE(view.Widget(14)->isEnabled());
  }
}

TEST(ControlViewLifetimeTest, ChangesPendingWhenTheViewEndsAreDropped) {
  QDialog window;
  const ControlMap controls = BuildControls(window, kViewSpec);
  {
    // The map is kept outside the inner block and the window owns the widgets, so the edit field
    // can still be read after the view has gone.
    QtControlView view(window, controls);
    view.SetText(10, "never");
  }
  QCoreApplication::processEvents();
  EXPECT_EQ(qobject_cast<QLineEdit*>(controls.at(10))->text(), "");
}

TEST(RunBlockingTest, KeepsTheEventLoopRunningWhileTheWorkRuns) {
  PostQueue queue;
  // Only this flag is touched by both threads while the work runs, so it is atomic. The other two
  // results are written by the work and read after RunBlocking has returned.
  std::atomic<bool> first_arrived{false};
  bool first_seen_by_work = false;
  std::thread::id work_thread;
  RunBlocking([&] {
    work_thread = std::this_thread::get_id();
    queue.Post([&] { first_arrived = true; });
    // Only a running event loop on the interface thread delivers it while we wait here.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
    // The deadline turns a stopped event loop into a failed check after two seconds, where waiting
    // without a limit would hang the test run.
    while (!first_arrived && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    // Recorded inside the work on purpose. A check after RunBlocking would also pass if the posted
    // function had run only once the work was over.
    first_seen_by_work = first_arrived;
  });
  EXPECT_NE(work_thread, std::this_thread::get_id());
  EXPECT_TRUE(first_seen_by_work);
}

TEST(PostQueueTest, RunsWhatOtherThreadsPostInOrderOnTheInterfaceThread) {
  PostQueue queue;
  std::vector<int> order;
  std::vector<std::thread::id> threads;
  std::thread poster([&] {
    for (int n = 0; n < 100; ++n) {
      // n is captured by value because the function runs after the loop has moved on. The two
      // vectors need no lock, as the posted functions are expected to run one after another on the
      // interface thread.
      queue.Post([&, n] {
        order.push_back(n);
        threads.push_back(std::this_thread::get_id());
      });
    }
  });
  poster.join();
  // Posted functions run only while events are processed, so the wait has to run the event loop;
  // it gives up after two seconds.
  EXPECT_TRUE(QTest::qWaitFor([&] { return order.size() == 100; }, 2000));
  for (int n = 0; n < static_cast<int>(order.size()); ++n)
    EXPECT_EQ(order[n], n);
  for (const auto& id : threads)
    EXPECT_EQ(id, std::this_thread::get_id());
}

TEST(PostQueueTest, DropsWhatIsStillQueuedWhenDestroyed) {
  bool ran = false;
  {
    PostQueue queue;
    // The thread is joined before the queue leaves its block, so the function has certainly been
    // posted by then and is still waiting when the queue is destroyed.
    std::thread([&] { queue.Post([&] { ran = true; }); }).join();
  }
  QCoreApplication::processEvents();
  EXPECT_FALSE(ran);
}

TEST(MessageBoxTest, AskYesNoIsTrueOnlyForYes) {
  struct Case {
    const char* name;
    std::function<void(QMessageBox&)> answer;
    bool yes;
  };
  const Case cases[] = {
      {"yes", [](QMessageBox& box) { box.button(QMessageBox::Yes)->click(); }, true},
      {"no", [](QMessageBox& box) { box.button(QMessageBox::No)->click(); }, false},
      {"escape", [](QMessageBox& box) { QTest::keyClick(&box, Qt::Key_Escape); }, false},
      {"enter", [](QMessageBox& box) { QTest::keyClick(&box, Qt::Key_Return); }, true},
  };
  for (const Case& c : cases) {
    QString caption, text;
    // AskYesNo does not return until the box is answered, so the answer is scheduled first. The
    // zero timer fires inside the event loop that the box runs, when it is the active modal
    // widget.
    QTimer::singleShot(0, [&] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      ASSERT_NE(box, nullptr) << c.name;
      caption = box->windowTitle();
      text = box->text();
      c.answer(*box);
    });
    // The spaces at the end of both texts are part of the check: caption and question must reach
    // the box unchanged. Of the four answers, Enter shows that Yes is the default button, and
    // Escape counts as No.
    EXPECT_EQ(AskYesNo(nullptr, "确认退出? ", "系统提示 "), c.yes) << c.name;
    EXPECT_EQ(caption, "系统提示 ");
    EXPECT_EQ(text, "确认退出? ");
  }
}

// Closes `box` after two seconds, so a box that stays open fails the test instead of hanging.
void GuardAgainstHanging(QDialog& box, bool& guard_fired) {
  // With the box as context object, the timer dies with it, so a test that ends early never has
  // the guard call a box that no longer exists.
  QTimer::singleShot(2000, &box, [&box, &guard_fired] {
    guard_fired = true;
    box.reject();
  });
}

TEST(ProgressBoxTest, FinishBeforeRunReturnsAtOnceWithoutShowing) {
  ProgressDialog box;
  bool guard_fired = false;
  bool shown = false;
  // Serves as a probe. If RunUntilFinished opened the box and ran its event loop, this would fire
  // there and find the box visible. When it returns at once, the probe fires in the later
  // processEvents call and finds it hidden.
  QTimer::singleShot(0, &box, [&box, &shown] { shown = box.isVisible(); });
  GuardAgainstHanging(box, guard_fired);
  box.Finish();
  box.RunUntilFinished();
  EXPECT_FALSE(guard_fired);
  QCoreApplication::processEvents();
  EXPECT_FALSE(shown);
}

TEST(ProgressBoxTest, ClosesWhenFinishedOrOnEscape) {
  struct Case {
    const char* name;
    std::function<void(ProgressDialog&)> close;
    int result;
  };
  const Case cases[] = {
      {"finish", [](ProgressDialog& box) { box.Finish(); }, QDialog::Accepted},
      {"escape", [](ProgressDialog& box) { QTest::keyClick(&box, Qt::Key_Escape); },
       QDialog::Rejected},
  };
  for (const Case& c : cases) {
    ProgressDialog box;
    bool guard_fired = false;
    bool shown = false;
    // Runs from within the loop of the open box, so the box can first be seen as visible and then
    // be closed. Finish must end it as Accepted and Escape as Rejected.
    QTimer::singleShot(0, &box, [&] {
      shown = box.isVisible();
      c.close(box);
    });
    GuardAgainstHanging(box, guard_fired);
    box.RunUntilFinished();
    EXPECT_TRUE(shown) << c.name;
    EXPECT_FALSE(guard_fired) << c.name;
    EXPECT_EQ(box.result(), c.result) << c.name;
    EXPECT_FALSE(box.isVisible()) << c.name;
  }
}

TEST(ProgressBoxTest, FinishAfterAnEarlyEscapeLeavesTheBoxClosed) {
  ProgressDialog box;
  bool guard_fired = false;
  QTimer::singleShot(0, &box, [&box] { QTest::keyClick(&box, Qt::Key_Escape); });
  GuardAgainstHanging(box, guard_fired);
  box.RunUntilFinished();
  box.Finish();
  QElapsedTimer elapsed;
  elapsed.start();
  box.RunUntilFinished();  // the sequence has ended: nothing to wait for
  // If the second run opened the box again, only the guard would close it, close to two seconds
  // later. A limit of one second tells that apart from an immediate return.
  EXPECT_LT(elapsed.elapsed(), 1000);
  EXPECT_FALSE(guard_fired);
  EXPECT_FALSE(box.isVisible());
}

// The tables whose texts must render, with the windows built from them.
struct Table {
  const char* name;
  // Held by reference and not copied, so a spec must outlive the list that Tables returns.
  const DialogSpec& spec;
};
std::vector<Table> Tables() {
  return {{"main window", MainWindowSpec()},
          {"about box", AboutBoxSpec()},
          {"connecting box", ProgressBoxSpec()},
          {"fast mosaic", FastMosaicDialogSpec()}};
}

TEST(ScreenshotTest, EveryTextOfEveryTableHasItsGlyphs) {
  for (const Table& table : Tables()) {
    QDialog window;
    const ControlMap controls = BuildControls(window, table.spec);
    // The check can fail: no face has a glyph for a private-use code point.
    ASSERT_FALSE(QFontMetrics(window.font()).inFontUcs4(0x10FFFD));
    // The text is split into whole code points, so a character outside the basic plane is looked
    // up once and not as two surrogate halves. The font is that of the built control, which need
    // not be the window's.
    auto expect_glyphs = [&](const QFont& font, std::string_view text, ControlId id) {
      const QFontMetrics metrics(font);
      for (const char32_t ch : Q(text).toUcs4()) {
        if (ch == U' ') continue;
        EXPECT_TRUE(metrics.inFontUcs4(ch))
            << table.name << " control " << id << ": no glyph for U+" << std::hex
            << static_cast<unsigned>(ch) << " in \"" << text << "\"";
      }
    };
    expect_glyphs(window.font(), table.spec.caption, 0);
    for (const ControlSpec& control : table.spec.controls) {
      // What a picture shows is not text, so there are no glyphs to look for.
      if (control.kind == ControlKind::Picture) continue;
      expect_glyphs(controls.at(control.id)->font(), control.text, control.id);
    }
  }
}

// The pixels a one-line text inks in `font`: its advance overstates the ink of most glyphs.
QSize InkSize(const QFont& font, const QString& text) {
  const QFontMetrics metrics(font);
  // Room around the text on all sides, because a glyph may ink outside its advance box and would
  // otherwise be cut off at the edge of the image.
  constexpr int kMargin = 8;
  QImage image(metrics.horizontalAdvance(text) + 2 * kMargin, metrics.height() + 2 * kMargin,
               QImage::Format_RGB32);
  image.fill(Qt::white);
  {
    QPainter painter(&image);
    painter.setFont(font);
    painter.setPen(Qt::black);
    // drawText takes the baseline, not the top of the text, hence the ascent added to the margin.
    painter.drawText(kMargin, kMargin + metrics.ascent(), text);
  }
  QRect ink;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x) {
      // Anything but pure white counts, so the grey edges of smoothed letters are included. The
      // rectangle starts out null and grows to enclose each inked pixel; a text without ink leaves
      // the width at 0.
      if (image.pixel(x, y) != qRgb(255, 255, 255)) ink |= QRect(x, y, 1, 1);
    }
  }
  // Only the width is that of the ink. The height is the font's full line height, so the result
  // does not depend on whether the text has descenders.
  return {ink.width(), metrics.height()};
}

// Whether the control's text fits inside the part of it the style draws text in: the ink of a
// one-line text, the wrapped lines of a static text.
bool TextFits(QWidget& widget, std::string* why) {
  const QFontMetrics metrics = widget.fontMetrics();
  // Fills in the explanation whether or not the text fits, so the test that expects a misfit can
  // print it too.
  auto verdict = [why](QSize needed, QRect area) {
    *why = "needs " + std::to_string(needed.width()) + "x" + std::to_string(needed.height()) +
           ", has " + std::to_string(area.width()) + "x" + std::to_string(area.height());
    return needed.width() <= area.width() && needed.height() <= area.height();
  };
  auto one_line = [&](const QString& text, QRect area) {
    return verdict(InkSize(widget.font(), text), area);
  };
  auto button_area = [&widget](QAbstractButton& button, QStyle::SubElement element) {
    QStyleOptionButton option;
    option.initFrom(&button);
    option.text = button.text();
    // Asks the style itself for the rectangle left for the text, since the space taken by a check
    // mark, a radio circle or a button frame depends on the style in use.
    return widget.style()->subElementRect(element, &option, &button);
  };
  if (auto* box = qobject_cast<QCheckBox*>(&widget)) {
    return one_line(box->text(), button_area(*box, QStyle::SE_CheckBoxContents));
  }
  if (auto* radio = qobject_cast<QRadioButton*>(&widget)) {
    return one_line(radio->text(), button_area(*radio, QStyle::SE_RadioButtonContents));
  }
  if (auto* button = qobject_cast<QPushButton*>(&widget)) {
    return one_line(button->text(), button_area(*button, QStyle::SE_PushButtonContents));
  }
  if (auto* group = qobject_cast<QGroupBox*>(&widget)) {
    // The title starts 8 pixels from the left, as in the frame test above, and one pixel is kept
    // free on the right.
    return one_line(group->title(), group->rect().adjusted(8, 0, -1, 0));
  }
  if (auto* label = qobject_cast<QLabel*>(&widget)) {
    const QRect area = label->contentsRect();
    // The text is wrapped at the label's width. The result exceeds the area when a single word is
    // too wide or when the lines together are too tall.
    return verdict(metrics.boundingRect(area, Qt::TextWordWrap, label->text()).size(), area);
  }
  // Edit fields, lists and other kinds end here unmeasured, and the explanation stays as it was.
  return true;
}

TEST(ScreenshotTest, NoTextOfATableIsClipped) {
  {
    // The check can fail: a button a third as wide as its text.
    constexpr ControlSpec kNarrow[] = {{1, ControlKind::Button, "Disconnect", 0, 0, 16, 12}};
    QDialog window;
    std::string why;
    EXPECT_FALSE(TextFits(*BuildControls(window, {"", 20, 20, kNarrow}).at(1), &why)) << why;
  }
  for (const Table& table : Tables()) {
    QDialog window;
    const ControlMap controls = BuildControls(window, table.spec);
    for (const ControlSpec& control : table.spec.controls) {
      if (control.kind == ControlKind::Picture || control.text.empty()) continue;
      std::string why;
      EXPECT_TRUE(TextFits(*controls.at(control.id), &why))
          << table.name << " control " << control.id << " \"" << control.text << "\": " << why;
    }
  }
}

std::filesystem::path Screenshot(QWidget& window, const std::string& name) {
  window.show();
  // Lets the pending show and layout events run before the picture is taken. The file has a fixed
  // name in the temporary directory, so a later run replaces it.
  QCoreApplication::processEvents();
  const auto path = std::filesystem::temp_directory_path() / ("tarvik-" + name + ".png");
  EXPECT_TRUE(window.grab().save(QString::fromStdString(path.string()))) << path;
  return path;
}

// Some pixels of the control's area differ from the window's ground: its text was drawn.
bool InkIn(const QImage& image, const QRect& area, QRgb ground) {
  // bottom() and right() of a QRect are the last row and column inside it, hence <=. The area has
  // to lie within the image, as pixel() is not defined outside it.
  for (int y = area.top(); y <= area.bottom(); ++y) {
    for (int x = area.left(); x <= area.right(); ++x) {
      if (image.pixel(x, y) != ground) return true;
    }
  }
  return false;
}

TEST(ScreenshotTest, RendersTheAboutAndTheConnectingBox) {
  AboutDialog about;
  // The picture is read back from the saved file, so the checks cover the written PNG and not just
  // the window in memory.
  const QImage about_image = QImage(QString::fromStdString(Screenshot(about, "about-box")));
  const QRgb ground = about.palette().color(QPalette::Window).rgb();
  EXPECT_EQ(about.windowTitle(), "关于 TarvikControl");
  const auto about_texts = about.findChildren<QLabel*>();
  EXPECT_EQ(about_texts.size(), 2);
  for (const QLabel* text : about_texts) {
    // Each text is checked in its own area, so a label that stays blank is noticed even when the
    // other one is drawn.
    EXPECT_TRUE(InkIn(about_image, text->geometry(), ground)) << text->text().toStdString();
  }

  ProgressDialog progress;
  const QImage progress_image =
      QImage(QString::fromStdString(Screenshot(progress, "progress-box")));
  EXPECT_EQ(progress_image.size(), progress.size());
  EXPECT_TRUE(progress.windowFlags().testFlag(Qt::FramelessWindowHint));
  const auto progress_controls = progress.findChildren<QLabel*>();
  EXPECT_EQ(progress_controls.size(), 2);  // the hand and the text
  for (const QLabel* control : progress_controls) {
    EXPECT_TRUE(InkIn(progress_image, control->geometry(), ground));
  }

  QDialog main_window;
  // The returned map is not needed: the controls are children of the window and live as long as it
  // does. For this window the test checks only that the picture can be saved.
  BuildControls(main_window, MainWindowSpec());
  Screenshot(main_window, "main-window-table");
}

}  // namespace
}  // namespace tarvik
