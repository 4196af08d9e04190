// The Fast Mosaic dialog offscreen, on a scripted line in virtual time: the opening and Detect,
// the presets and typed grids with the window's steps, cell selection, Auto Calculate, the
// arrows, the Set buttons and the mode buttons with every message they show, closing during an
// exchange, and a screenshot of a 2 x 4 wall in each language.

#include "fastmosaic/window/fast_mosaic_dialog.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <memory>
#include <string>
#include <vector>

#include "fastmosaic/fast_mosaic_ids.h"
#include "fastmosaic/preview_layout.h"
#include "fastmosaic/window/color_button.h"
#include "link/commands.h"
#include "link/device_frame.h"
#include "platform/qt/up_down_arrows.h"
#include "tests/support/scripted_device.h"
#include "tests/support/scripted_port.h"
#include "tests/support/thread_sync.h"
#include "tests/support/virtual_clock.h"
#include "tests/ui/ui_checks.h"

namespace tarvik {
namespace {

namespace ids = fast_mosaic;
using testing::Bytes;
using testing::ReplyBytes;

constexpr const char* kNoDevice =
    "TarvikControl|Unable to connect to the device, check the communication, click 'Detect' "
    "button";
constexpr const char* kOutOfRange = "TarvikControl|Value out  of range";
constexpr const char* kBusy = "TarvikControl|The device is busy, please sent later";
constexpr const char* kSetupFailed = "TarvikControl|Setup failed";

// An identity reply: resolution code, mosaic mode and model code in bytes 3, 5 and 6.
Bytes Identity(std::uint8_t resolution_code, std::uint8_t mode, std::uint8_t model) {
  return ReplyBytes(1, command::kIdentityQuery, {resolution_code, 16, mode, model, 0, 0, 123});
}

// Presses OK in every message box as soon as it is up, and keeps "caption|text" of each and
// whether the dialog behind it was on screen.
class MessageLog {
 public:
  MessageLog() {
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      if (box == nullptr || !box->isVisible()) return;
      shown.push_back((box->windowTitle() + "|" + box->text()).toStdString());
      over_visible_window.push_back(box->parentWidget() != nullptr &&
                                    box->parentWidget()->isVisible());
      box->button(QMessageBox::Ok)->click();
    });
    timer_.start(2);
  }
  // What was shown since the last call.
  std::vector<std::string> Take() { return std::exchange(shown, {}); }

  std::vector<std::string> shown;
  std::vector<bool> over_visible_window;

 private:
  QTimer timer_;
};

class FastMosaicDialogTest : public ::testing::Test {
 protected:
  // Opens the dialog and returns once its Detect is over and its message, if any, answered.
  void Open(Language language = Language::English) {
    const std::size_t sent = port_.Writes().size();
    dialog_ = std::make_unique<FastMosaicDialog>([this] { return link_; }, language);
    dialog_->show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return port_.Writes().size() > sent; }, 2000));
    QCoreApplication::processEvents();
  }

  QWidget* W(ControlId id) const { return dialog_->Control(id); }
  void Click(ControlId id) const { dialog_->ControlAs<QAbstractButton>(id).click(); }
  bool Checked(ControlId id) const { return dialog_->ControlAs<QAbstractButton>(id).isChecked(); }
  bool Enabled(ControlId id) const { return W(id)->isEnabled(); }
  std::string Text(ControlId id) const {
    QWidget* widget = W(id);
    if (auto* button = qobject_cast<QAbstractButton*>(widget)) return button->text().toStdString();
    if (auto* edit = qobject_cast<QLineEdit*>(widget)) return edit->text().toStdString();
    if (auto* group = qobject_cast<QGroupBox*>(widget)) return group->title().toStdString();
    if (auto* label = qobject_cast<QLabel*>(widget)) return label->text().toStdString();
    if (auto* list = qobject_cast<QComboBox*>(widget)) return list->currentText().toStdString();
    return {};
  }
  void Type(ControlId id, const char* text) const {
    dialog_->ControlAs<QLineEdit>(id).setText(QString::fromUtf8(text));
  }
  ControlId Cell(CellControl control, int cell) const { return CellControlId(control, cell); }
  const ColorButton& OutButton(int cell) const {
    return dialog_->ControlAs<ColorButton>(Cell(CellControl::OutButton, cell));
  }

  // The frames written so far, from the `from`-th on.
  std::vector<std::string> Frames(std::size_t from = 0) const {
    std::vector<std::string> frames;
    const auto writes = port_.Writes();
    for (std::size_t n = from; n < writes.size(); ++n)
      frames.push_back(HexBytes(writes[n].frame));
    return frames;
  }

  testing::VirtualClock clock_;
  testing::ScriptedPort port_{clock_};
  testing::ScriptedDevice device_{port_};
  std::atomic<std::uint8_t> device_id_{1};
  Link link_{port_, clock_, device_id_};
  MessageLog messages_;
  std::unique_ptr<FastMosaicDialog> dialog_;
};

TEST_F(FastMosaicDialogTest, OpensWithoutADevice) {
  device_.Silence();
  Open();
  ASSERT_EQ(messages_.Take(), std::vector<std::string>{kNoDevice});
  ASSERT_EQ(messages_.over_visible_window, std::vector<bool>{true});
  // The identity query a second after the opening, then the whole 10 s time-out.
  const auto writes = port_.Writes();
  ASSERT_EQ(writes.size(), 1u);
  EXPECT_EQ(HexBytes(writes[0].frame), "7a 01 01 00 00 00 00 00 00 00 00 00 7a");
  EXPECT_EQ(writes[0].at_ms, 1000);
  EXPECT_EQ(clock_.NowMilliseconds(), 1000 + 300 + 10000);

  for (ControlId id : ids::kLayoutControls)
    EXPECT_FALSE(Enabled(id)) << id;
  EXPECT_FALSE(Enabled(ids::kInputSetButton));
  EXPECT_FALSE(Enabled(ids::kOutputSetButton));
  EXPECT_TRUE(Enabled(ids::kDetectButton));
  EXPECT_TRUE(Enabled(ids::kAutoCalculateButton));
  EXPECT_EQ(Text(ids::kDetectButton), "Detect");
  EXPECT_TRUE(Checked(ids::kPresetRadios[0]));
  for (ControlId id : ids::kModeRadios)
    EXPECT_FALSE(Checked(id)) << id;
  EXPECT_EQ(dialog_->ControlAs<QComboBox>(ids::kResolutionList).currentIndex(), -1);

  ASSERT_EQ(dialog_->CellCount(), 1);
  EXPECT_EQ(Text(Cell(CellControl::OutButton, 0)), "OUT1");
  EXPECT_EQ(Text(Cell(CellControl::WidthBox, 0)), "1024");
  EXPECT_EQ(Text(Cell(CellControl::HeightBox, 0)), "768");
  EXPECT_EQ(OutButton(0).ButtonColors().face, QColor(0, 255, 0));
  EXPECT_EQ(Text(ids::kPreviewGroup),
            "Effects show（Please enter each screen width and height values：Width<=1024，"
            "Height<=768）");
  EXPECT_EQ(Text(ids::kInputGroup), "Input（WindowID：OUT1）");
  for (const ids::FieldBoxes& boxes : ids::kFieldBoxes) {
    EXPECT_EQ(Text(boxes.calculated), "0");
    EXPECT_FALSE(dialog_->EditPending(boxes.calculated));
    EXPECT_FALSE(dialog_->EditPending(boxes.adjusted));
  }

  // Detect again fails the same way, and the device that answers now is taken.
  device_.AnswerIdentity(Identity(5, 0, 2));
  Click(ids::kDetectButton);
  EXPECT_TRUE(messages_.Take().empty());
  EXPECT_TRUE(Enabled(ids::kOkButton));
}

TEST_F(FastMosaicDialogTest, ControlsStandWhereTheTableHasThem) {
  Open();
  // 384 x 310 dialog units with base units 7 x 13.
  EXPECT_EQ(dialog_->size(), QSize(672, 504));
  EXPECT_EQ(W(ids::kPreviewGroup)->geometry(), QRect(7, 78, 656, 177));
  EXPECT_EQ(W(ids::kExitButton)->geometry(), QRect(576, 478, 88, 23));
  // The first cell's controls from the preview group's corner plus five.
  const QPoint cell(7 + 5, 78 + 5);
  EXPECT_EQ(W(Cell(CellControl::Frame, 0))->geometry(), QRect(cell, QSize(122, 81)));
  EXPECT_EQ(W(Cell(CellControl::OutButton, 0))->geometry(),
            QRect(cell + QPoint(47, 31), QSize(67, 45)));
  EXPECT_EQ(W(Cell(CellControl::WidthBox, 0))->geometry(),
            QRect(cell + QPoint(56, 10), QSize(42, 20)));
  EXPECT_EQ(W(Cell(CellControl::HeightBox, 0))->geometry(),
            QRect(cell + QPoint(3, 52), QSize(42, 20)));
  EXPECT_EQ(OutButton(0).font().pixelSize(), 16);
}

TEST_F(FastMosaicDialogTest, DetectTakesResolutionModeAndModel) {
  device_.AnswerIdentity(Identity(5, 1, 2));
  Open();
  EXPECT_TRUE(messages_.Take().empty());
  EXPECT_EQ(Text(ids::kResolutionList), "1920X1080");
  EXPECT_EQ(Text(ids::kPreviewGroup),
            "Effects show（Please enter each screen width and height values：Width<=1920，"
            "Height<=1080）");
  EXPECT_TRUE(Checked(ids::kModeRadios[1]));
  EXPECT_FALSE(Checked(ids::kModeRadios[0]));
  for (int row = 0; row < 4; ++row)
    EXPECT_EQ(Checked(ids::kOutWindowRadios[row]), row == 1) << row;
  EXPECT_EQ(dialog_->device().max_outputs, 8);
  EXPECT_EQ(dialog_->device().mosaic_mode, 1);
  for (ControlId id : ids::kLayoutControls)
    EXPECT_TRUE(Enabled(id)) << id;
  // The output-window buttons only show the model.
  for (ControlId id : ids::kOutWindowRadios)
    EXPECT_FALSE(Enabled(id)) << id;

  // The cell made before keeps its texts; cells made afterwards hold the new resolution.
  EXPECT_EQ(Text(Cell(CellControl::WidthBox, 0)), "1024");
  EXPECT_EQ(Text(Cell(CellControl::HeightBox, 0)), "768");
  Click(ids::kPresetRadios[5]);  // "2X2"
  ASSERT_EQ(dialog_->CellCount(), 4);
  for (int cell = 0; cell < 4; ++cell) {
    EXPECT_EQ(Text(Cell(CellControl::WidthBox, cell)), "1920");
    EXPECT_EQ(Text(Cell(CellControl::HeightBox, cell)), "1080");
  }

  // A later reply with a mode above 2 and an unknown model: no mode shown, the model kept.
  device_.AnswerIdentity(Identity(9, 3, 7));
  Click(ids::kDetectButton);
  for (ControlId id : ids::kModeRadios)
    EXPECT_FALSE(Checked(id)) << id;
  EXPECT_TRUE(Checked(ids::kOutWindowRadios[1]));
  EXPECT_EQ(dialog_->device().max_outputs, 8);
  EXPECT_EQ(Text(ids::kResolutionList), "1024X768");  // the unknown code shows the first row
  EXPECT_EQ(dialog_->device().resolution.width, 1920);
}

// Counts the paints of one widget.
class PaintCounter : public QObject {
 public:
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++paints;
    return false;
  }
  int paints = 0;
};

TEST_F(FastMosaicDialogTest, IsShownAtOnceAndPaintsWhileDetectWaitsForTheDevice) {
  testing::Gate gate;
  device_.OnRequest([&gate](const DeviceFrame&) { gate.Hold(); });
  dialog_ = std::make_unique<FastMosaicDialog>([this] { return link_; }, Language::English);
  PaintCounter counter;
  dialog_->installEventFilter(&counter);
  struct Seen {
    bool visible = false;
    bool exchanging = false;
    std::string detect_text;
    bool detect_enabled = true;
    bool presets_enabled = true;
    int paints_before = 0;
  } seen;
  // The query may be on the line before the first paint has come round: the dialog is looked at
  // once it has painted while the query waits, or after two seconds without a paint.
  QTimer watch;
  QElapsedTimer waited;
  QObject::connect(&watch, &QTimer::timeout, [&] {
    if (!gate.Entered()) return;
    if (!waited.isValid()) waited.start();
    if (counter.paints == 0 && waited.elapsed() < 2000) return;
    watch.stop();
    seen = {dialog_->isVisible(),        dialog_->Exchanging(),          Text(ids::kDetectButton),
            Enabled(ids::kDetectButton), Enabled(ids::kPresetRadios[1]), counter.paints};
    gate.Open();
  });
  watch.start(1);
  dialog_->show();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !port_.Writes().empty(); }, 2000));
  QCoreApplication::processEvents();
  EXPECT_TRUE(seen.visible);
  EXPECT_TRUE(seen.exchanging);
  EXPECT_EQ(seen.detect_text, "Detecting...");
  EXPECT_FALSE(seen.detect_enabled);
  EXPECT_FALSE(seen.presets_enabled);
  EXPECT_GT(seen.paints_before, 0);
  // Answered: the button says Detect again.
  EXPECT_EQ(Text(ids::kDetectButton), "Detect");
  EXPECT_TRUE(Enabled(ids::kPresetRadios[1]));
}

TEST_F(FastMosaicDialogTest, ClosingWhileItWaitsEndsTheDialogAndSendsNothingMore) {
  // Closed while Detect's query is on the line: the dialog ends after it, without a message.
  // Closed while it still waits for the line: nothing is sent at all.
  for (const bool hold_the_line : {false, true}) {
    SCOPED_TRACE(hold_the_line ? "waiting for the line" : "during the query");
    testing::Gate gate;
    device_.OnRequest([&gate, hold_the_line](const DeviceFrame&) {
      if (!hold_the_line) gate.Hold();
    });
    const std::size_t sent = port_.Writes().size();
    dialog_ = std::make_unique<FastMosaicDialog>(
        [this, &gate, hold_the_line] {
          if (hold_the_line) gate.Hold();
          return link_;
        },
        Language::English);
    bool still_open_after_close = false;
    QTimer watch;
    QObject::connect(&watch, &QTimer::timeout, [&] {
      if (!gate.Entered()) return;
      watch.stop();
      dialog_->close();  // the title bar's close box
      still_open_after_close = dialog_->isVisible();
      gate.Open();
    });
    watch.start(1);
    int result = -1;
    QTimer::singleShot(0, [&] { result = dialog_->exec(); });
    ASSERT_TRUE(QTest::qWaitFor([&] { return result != -1; }, 3000));
    EXPECT_TRUE(still_open_after_close);
    EXPECT_EQ(result, QDialog::Rejected);
    EXPECT_TRUE(messages_.Take().empty());
    EXPECT_EQ(port_.Writes().size(), sent + (hold_the_line ? 0 : 1));
    device_.OnRequest({});
  }
}

TEST_F(FastMosaicDialogTest, PresetsAndTypedGridsGrowTheWindowByTheirSteps) {
  device_.AnswerIdentity(Identity(5, 0, 3));  // Tarvik-C: 12 outputs
  Open();
  const QSize base = dialog_->size();
  const QSize base_preview = W(ids::kPreviewGroup)->size();
  const QRect base_exit = W(ids::kExitButton)->geometry();
  const QRect base_set = W(ids::kInputSetButton)->geometry();
  const QRect base_box = W(ids::kFieldBoxes[0].calculated)->geometry();
  const QRect base_group = W(ids::kMosaicGroup)->geometry();
  const QPoint corner = W(ids::kPreviewGroup)->pos();

  Click(ids::kPresetRadios[6]);  // "3X1"
  EXPECT_EQ(Text(ids::kRowBox), "3");
  EXPECT_EQ(Text(ids::kColumnBox), "1");
  EXPECT_EQ(dialog_->wall_sizes(), (WallSizes{{678, 616}, {656, 261}}));
  EXPECT_EQ(dialog_->size(), base + QSize(0, 86));
  EXPECT_EQ(W(ids::kPreviewGroup)->size(), base_preview + QSize(0, 86));
  EXPECT_EQ(W(ids::kPreviewGroup)->pos(), corner);
  ASSERT_EQ(dialog_->CellCount(), 3);
  for (int cell = 0; cell < 3; ++cell) {
    EXPECT_EQ(W(Cell(CellControl::Frame, cell))->pos(), corner + QPoint(5, 5 + 81 * cell));
    EXPECT_EQ(W(Cell(CellControl::OutButton, cell))->pos(),
              corner + QPoint(5 + 47, 5 + 31 + 81 * cell));
  }
  // The lower half keeps its distance from the bottom edge, and its left edges and sizes.
  for (const auto& [id, before] :
       {std::pair{ids::kExitButton, base_exit}, std::pair{ids::kInputSetButton, base_set},
        std::pair{ids::kFieldBoxes[0].calculated, base_box},
        std::pair{ids::kMosaicGroup, base_group}}) {
    EXPECT_EQ(W(id)->geometry(), before.translated(0, 86)) << id;
  }
  EXPECT_EQ(W(ids::kModeGroup)->pos(), QPoint(7, 3));

  Click(ids::kPresetRadios[7]);  // "4X1" grows from the 3 rows sized for
  EXPECT_EQ(dialog_->wall_sizes().window, (PixelSize{678, 702}));
  EXPECT_EQ(dialog_->size(), base + QSize(0, 172));
  Click(ids::kPresetRadios[5]);  // "2X2" is the base window again
  EXPECT_EQ(dialog_->wall_sizes(), (WallSizes{kBaseWindowSize, kBasePreviewSize}));
  EXPECT_EQ(dialog_->size(), base);
  EXPECT_EQ(W(ids::kExitButton)->geometry(), base_exit);

  // A typed 2 x 6 widens the window by one column step.
  Type(ids::kRowBox, "2");
  Type(ids::kColumnBox, "6");
  Click(ids::kOkButton);
  EXPECT_TRUE(messages_.Take().empty());
  EXPECT_EQ(dialog_->grid(), (SpliceSpec{2, 6}));
  EXPECT_EQ(dialog_->wall_sizes(), (WallSizes{{678 + 127, 530}, {656 + 127, 175}}));
  EXPECT_EQ(dialog_->size(), base + QSize(127, 0));
  EXPECT_EQ(W(ids::kPreviewGroup)->size(), base_preview + QSize(127, 0));
  EXPECT_EQ(W(ids::kExitButton)->geometry(), base_exit);  // the left edges stay
  ASSERT_EQ(dialog_->CellCount(), 12);
  EXPECT_EQ(W(Cell(CellControl::Frame, 5))->pos(), corner + QPoint(5 + 127 * 5, 5));
  EXPECT_EQ(W(Cell(CellControl::Frame, 6))->pos(), corner + QPoint(5, 5 + 81));
  EXPECT_EQ(Text(Cell(CellControl::OutButton, 11)), "OUT12");

  // Refused grids change nothing and say why, in order.
  const struct {
    const char* rows;
    const char* columns;
    std::vector<std::string> shown;
  } refusals[] = {
      {"3",
       "6",
       {"TarvikControl|Sorry, the current setup screen is larger than the maximum number of "
        "device can support screen"}},
      {"13",
       "1",
       {"TarvikControl|Sorry, Does not support the splicing Layouts (6 X 8)",
        "TarvikControl|Sorry, The horizontal screen number to be less than 8, the the portrait "
        "screen number must be less than 6"}},
      {"abc",
       "2",
       {"TarvikControl|Sorry, does not support the splice layouts of less than (1 X 1)"}},
  };
  for (const auto& refusal : refusals) {
    Type(ids::kRowBox, refusal.rows);
    Type(ids::kColumnBox, refusal.columns);
    Click(ids::kOkButton);
    EXPECT_EQ(messages_.Take(), refusal.shown) << refusal.rows;
    EXPECT_EQ(dialog_->CellCount(), 12);
  }
}

TEST_F(FastMosaicDialogTest, ClickingACellSelectsItAndARebuildSelectsTheFirst) {
  Open();
  Click(ids::kPresetRadios[5]);  // "2X2"
  Click(ids::kAutoCalculateButton);
  ASSERT_TRUE(Enabled(ids::kInputSetButton));
  ASSERT_TRUE(Enabled(ids::kOutputSetButton));

  Click(Cell(CellControl::OutButton, 2));
  EXPECT_EQ(dialog_->SelectedCell(), 2);
  EXPECT_FALSE(Enabled(ids::kInputSetButton));
  EXPECT_FALSE(Enabled(ids::kOutputSetButton));
  EXPECT_EQ(Text(ids::kInputGroup), "Input（WindowID：OUT3）");
  EXPECT_EQ(Text(ids::kOutputGroup), "Output（WindowID：OUT3）");
  for (int cell = 0; cell < 4; ++cell) {
    EXPECT_EQ(OutButton(cell).ButtonColors().face,
              cell == 2 ? QColor(0, 255, 0) : QColor(169, 169, 169))
        << cell;
    EXPECT_EQ(OutButton(cell).ButtonColors().text, QColor(255, 255, 255));
  }

  // The third screen's windows: the lower left quarter of 1280 x 1024.
  Click(ids::kAutoCalculateButton);
  const std::vector<std::string> calculated{"640", "512", "0", "512", "1280", "1024", "0", "0"};
  for (int field = 0; field < 8; ++field)
    EXPECT_EQ(Text(ids::kFieldBoxes[field].calculated), calculated[field]) << field;

  // A rebuild makes the first cell the selected one in every respect.
  Click(ids::kPresetRadios[5]);
  EXPECT_EQ(dialog_->SelectedCell(), 0);
  EXPECT_EQ(Text(ids::kInputGroup), "Input（WindowID：OUT1）");
  EXPECT_EQ(Text(ids::kOutputGroup), "Output（WindowID：OUT1）");
  EXPECT_FALSE(Enabled(ids::kInputSetButton));
  EXPECT_EQ(OutButton(0).ButtonColors().face, QColor(0, 255, 0));
  EXPECT_EQ(OutButton(2).ButtonColors().face, QColor(169, 169, 169));
}

TEST_F(FastMosaicDialogTest, AutoCalculateShowsItsMessagesAndCorrectsTheEntries) {
  Open();
  Click(ids::kPresetRadios[1]);  // "1X2" at 1280 x 1024
  Type(Cell(CellControl::WidthBox, 1), "");
  Type(Cell(CellControl::HeightBox, 0), "100");
  Click(ids::kAutoCalculateButton);
  EXPECT_EQ(messages_.Take(),
            (std::vector<std::string>{
                "TarvikControl|Sorry, please complete horizontal data, or can not be calculated",
                "TarvikControl|Sorry, Height substandard"}));
  // The empty width was corrected; the heights that differ along the row refused the rest.
  EXPECT_EQ(Text(Cell(CellControl::WidthBox, 1)), "1280");
  EXPECT_EQ(Text(Cell(CellControl::HeightBox, 0)), "100");
  EXPECT_EQ(Text(ids::kFieldBoxes[0].calculated), "0");
  EXPECT_FALSE(Enabled(ids::kInputSetButton));  // Substandard leaves them as they were

  Type(Cell(CellControl::HeightBox, 0), "1024");
  Type(Cell(CellControl::WidthBox, 0), "127");
  Click(ids::kAutoCalculateButton);
  EXPECT_EQ(messages_.Take(), std::vector<std::string>{"TarvikControl|Sorry, data out of range"});
  EXPECT_EQ(Text(Cell(CellControl::WidthBox, 0)), "1280");
  EXPECT_TRUE(Enabled(ids::kInputSetButton));  // Incomplete enables them
  EXPECT_EQ(Text(ids::kFieldBoxes[0].calculated), "0");
  // Every Adjusted box was set to 0, and is pending.
  for (const ids::FieldBoxes& boxes : ids::kFieldBoxes)
    EXPECT_TRUE(dialog_->EditPending(boxes.adjusted));
}

TEST_F(FastMosaicDialogTest, ArrowsStepTheAdjustedValueThatSetAddsToTheCalculatedOne) {
  Open();  // Tarvik-B at 1280 x 1024, Mode0
  Click(ids::kAutoCalculateButton);
  Click(ids::kInputSetButton);
  ASSERT_TRUE(messages_.Take().empty());
  const ids::FieldBoxes& width = ids::kFieldBoxes[0];
  ASSERT_FALSE(dialog_->EditPending(width.adjusted));
  ASSERT_FALSE(dialog_->EditPending(width.calculated));

  auto& arrows = dialog_->ControlAs<UpDownArrows>(width.arrows);
  arrows.up().click();
  EXPECT_EQ(Text(width.adjusted), "1");
  EXPECT_TRUE(dialog_->EditPending(width.adjusted));
  EXPECT_FALSE(dialog_->EditPending(width.calculated));
  // The pending box is drawn cyan, the others in the colour of a sent value.
  const auto base = [this](ControlId id) {
    return dialog_->ControlAs<QLineEdit>(id).palette().color(QPalette::Disabled, QPalette::Base);
  };
  EXPECT_EQ(base(width.adjusted), QColor(0, 255, 255));
  EXPECT_EQ(base(width.calculated), QColor(205, 205, 180));

  const std::size_t sent = port_.Writes().size();
  Click(ids::kInputSetButton);
  const std::vector<std::string> frames = Frames(sent);
  ASSERT_EQ(frames.size(), 4u);
  // Input width 1280 + 1 to OUT1 in Mode0, big-endian in bytes 6 and 7.
  EXPECT_EQ(frames[0].substr(0, 26), "7a 01 75 01 00 00 05 01 00");
  EXPECT_FALSE(dialog_->EditPending(width.adjusted));

  arrows.down().click();
  arrows.down().click();
  EXPECT_EQ(Text(width.adjusted), "-1");
  // Signed 16 bits: one step past the largest value is the smallest.
  Type(width.adjusted, "32767");
  arrows.up().click();
  EXPECT_EQ(Text(width.adjusted), "-32768");
}

TEST_F(FastMosaicDialogTest, SetJudgesEachFieldAloneAndShowsHowItEnded) {
  device_.AnswerIdentity(Identity(5, 2, 2));  // 1920 x 1080, Mode2
  Open();
  Click(ids::kPresetRadios[1]);  // "1X2"
  Click(Cell(CellControl::OutButton, 1));
  Click(ids::kAutoCalculateButton);
  // Input width 1900 + 100 = 2000 exceeds 1920 + 32.
  Type(ids::kFieldBoxes[0].calculated, "1900");
  Type(ids::kFieldBoxes[0].adjusted, "100");
  std::size_t sent = port_.Writes().size();
  Click(ids::kInputSetButton);
  // The horizontal start 960 with that width breaks its sum bound too; height and vertical
  // start go to OUT2 in Mode2.
  EXPECT_EQ(messages_.Take(), (std::vector<std::string>{kOutOfRange, kOutOfRange}));
  std::vector<std::string> frames = Frames(sent);
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_EQ(frames[0].substr(0, 26), "7a 01 77 02 02 00 04 38 00");
  EXPECT_EQ(frames[1].substr(0, 26), "7a 01 73 02 02 00 00 00 00");
  for (int field = 0; field < 4; ++field) {
    const bool sent_field = field == 1 || field == 3;
    EXPECT_EQ(dialog_->EditPending(ids::kFieldBoxes[field].calculated), !sent_field) << field;
  }

  // A busy device and a silent one: each field says so and stays pending.
  const struct {
    const char* name;
    std::optional<Bytes> reply;
    const char* shown;
    std::int64_t ms_per_field;
  } cases[] = {
      {"busy", ReplyBytes(1, command::kSetOutputWidth, Bytes(9, 0xFF)), kBusy, 300 + 200},
      {"silent", std::nullopt, kSetupFailed, 300 + 10000},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    device_.AnswerCommands(c.reply);
    Click(ids::kAutoCalculateButton);
    sent = port_.Writes().size();
    const std::int64_t started = clock_.NowMilliseconds();
    Click(ids::kOutputSetButton);
    EXPECT_EQ(messages_.Take(), std::vector<std::string>(4, c.shown));
    EXPECT_EQ(Frames(sent).size(), 4u);
    EXPECT_EQ(clock_.NowMilliseconds() - started, 4 * c.ms_per_field);
    for (int field = 4; field < 8; ++field) {
      EXPECT_TRUE(dialog_->EditPending(ids::kFieldBoxes[field].calculated)) << field;
      EXPECT_TRUE(dialog_->EditPending(ids::kFieldBoxes[field].adjusted)) << field;
    }
  }
}

TEST_F(FastMosaicDialogTest, SetBeforeADetectChecksTheBoundsAndSendsNothing) {
  device_.Silence();
  Open();
  ASSERT_EQ(messages_.Take(), std::vector<std::string>{kNoDevice});
  Click(ids::kAutoCalculateButton);
  Click(ids::kInputSetButton);
  Click(ids::kOutputSetButton);
  EXPECT_TRUE(messages_.Take().empty());
  Type(ids::kFieldBoxes[4].adjusted, "-1000");  // output width 24
  Click(ids::kOutputSetButton);
  EXPECT_EQ(messages_.Take(), std::vector<std::string>{kOutOfRange});
  EXPECT_EQ(port_.Writes().size(), 1u);  // the identity query only
}

TEST_F(FastMosaicDialogTest, ModeButtonsSetTheModeOrGoBackToTheOneBefore) {
  Open();  // Mode0
  ASSERT_TRUE(Checked(ids::kModeRadios[0]));
  std::size_t sent = port_.Writes().size();
  Click(ids::kModeRadios[2]);
  EXPECT_EQ(messages_.Take(), std::vector<std::string>{"TarvikControl|Set Successfully"});
  EXPECT_EQ(Frames(sent), std::vector<std::string>{"7a 01 29 00 00 00 00 00 00 00 00 00 52"});
  EXPECT_TRUE(Checked(ids::kModeRadios[2]));
  EXPECT_FALSE(Checked(ids::kModeRadios[0]));
  EXPECT_EQ(dialog_->device().mosaic_mode, 2);

  device_.Silence();
  const std::int64_t started = clock_.NowMilliseconds();
  Click(ids::kModeRadios[1]);
  EXPECT_EQ(messages_.Take(), std::vector<std::string>{kSetupFailed});
  EXPECT_EQ(clock_.NowMilliseconds() - started, 300 + 10000);
  EXPECT_FALSE(Checked(ids::kModeRadios[1]));
  EXPECT_TRUE(Checked(ids::kModeRadios[2]));
  EXPECT_EQ(dialog_->device().mosaic_mode, 2);
  for (ControlId id : ids::kLayoutControls)
    EXPECT_TRUE(Enabled(id)) << id;

  // The Set buttons address the mode that was set.
  device_.EchoCommands();
  Click(ids::kAutoCalculateButton);
  sent = port_.Writes().size();
  Click(ids::kInputSetButton);
  const std::vector<std::string> frames = Frames(sent);
  ASSERT_EQ(frames.size(), 4u);
  EXPECT_EQ(frames[0].substr(0, 14), "7a 01 75 01 02");
}

TEST_F(FastMosaicDialogTest, AfterAnExchangeTheFocusIsBackAndNothingIsSelected) {
  // Each disables the layout controls while it runs, the button pressed with them.
  for (const ControlId pressed : {ids::kModeRadios[1], ids::kDetectButton}) {
    SCOPED_TRACE(pressed);
    Open();
    dialog_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog_.get()));
    Type(ids::kRowBox, "2");  // typed, not yet taken with OK
    const std::size_t sent = port_.Writes().size();
    QTest::mouseClick(W(pressed), Qt::LeftButton);
    EXPECT_EQ(port_.Writes().size(), sent + 1);
    EXPECT_EQ(dialog_->focusWidget(), W(pressed));
    for (auto* box : dialog_->findChildren<QLineEdit*>())
      EXPECT_FALSE(box->hasSelectedText()) << box->text().toStdString();
  }
}

TEST_F(FastMosaicDialogTest, ScreenshotsOfATwoByFourWallInBothLanguages) {
  device_.AnswerIdentity(Identity(5, 0, 2));
  for (const auto& [language, name] :
       {std::pair{Language::English, "english"}, std::pair{Language::Chinese, "chinese"}}) {
    Open(language);
    Type(ids::kRowBox, "2");
    Type(ids::kColumnBox, "4");
    Click(ids::kOkButton);
    ASSERT_EQ(dialog_->CellCount(), 8);
    Click(Cell(CellControl::OutButton, 5));
    Click(ids::kAutoCalculateButton);
    Click(ids::kOutputSetButton);  // the output side's boxes in the colour of sent values
    dialog_->ControlAs<UpDownArrows>(ids::kFieldBoxes[2].arrows).up().click();
    QCoreApplication::processEvents();
    testing::ExpectEveryGlyph(*dialog_);
    testing::SaveScreenshot(*dialog_, std::string("fast-mosaic-") + name);
    dialog_.reset();
  }
  EXPECT_TRUE(messages_.Take().empty());
}

TEST_F(FastMosaicDialogTest, ChineseTexts) {
  device_.Silence();
  Open(Language::Chinese);
  EXPECT_EQ(messages_.Take(),
            std::vector<std::string>{"TarvikControl|无法连接到设备，请检查通讯 ,点击 '检测' 按钮"});
  EXPECT_EQ(dialog_->windowTitle().toStdString(), "快速拼接");
  EXPECT_EQ(Text(ids::kExitButton), "退出");
  EXPECT_EQ(Text(ids::kInputGroup), "输入（窗口号：OUT1）");
  EXPECT_EQ(Text(ids::kOutputGroup), "输出（窗口号：OUT1）");
  EXPECT_EQ(Text(ids::kInputCalculatedHead), "   计算值");
  EXPECT_EQ(Text(Cell(CellControl::WidthLabel, 0)), "宽");
  EXPECT_EQ(Text(Cell(CellControl::HeightLabel, 0)), "高");
  EXPECT_EQ(Text(ids::kPreviewGroup),
            "效果展示（请输入每块显示屏的宽度和高度数值：宽度<=1024，高度<=768）");
}

}  // namespace
}  // namespace tarvik
