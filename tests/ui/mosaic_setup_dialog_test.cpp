// Mosaic Setup offscreen against a processor on a scripted port in virtual time: the opening
// read-back, the preview and colours in pixels, the Saving buttons, channel and mode changes,
// the settings file, the demonstration, the texts of both languages and a screenshot of each.

#include "mosaic/window/mosaic_setup_dialog.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <future>
#include <mutex>

#include "mosaic/mosaic_setup_ids.h"
#include "platform/qt/post_queue.h"
#include "tests/support/scripted_port.h"
#include "tests/support/temp_folder.h"
#include "tests/support/virtual_clock.h"
#include "tests/ui/ui_checks.h"
#include "tools/tarvik-sim/sim_device.h"

namespace tarvik {
namespace {

namespace ids = mosaic_setup;
using F = GeometryField;

// A processor on the scripted port: the simulator's device model answers 20 ms after each
// request, unless a fault is queued for that request.
class ScriptedProcessor {
 public:
  enum class Fault { None, Silent, Busy, WrongMode, BadCheck };
  using Hook = std::function<void(const DeviceFrame& request)>;

  ScriptedProcessor(testing::ScriptedPort& port, const sim::DeviceSettings& settings)
      : device_(settings) {
    port.SetResponder([this](testing::ScriptedPort& line, const DeviceFrame& request) {
      Respond(line, request);
    });
  }

  // The faults of the next requests, one each, in order.
  void FailNext(std::vector<Fault> faults) {
    std::lock_guard lock(mutex_);
    faults_.insert(faults_.end(), faults.begin(), faults.end());
  }
  void SilenceFromNowOn() {
    std::lock_guard lock(mutex_);
    silent_ = true;
  }
  // Runs on the exchange's thread for every request, before it is answered.
  void OnRequest(Hook hook) {
    std::lock_guard lock(mutex_);
    hook_ = std::move(hook);
  }
  // Gives the device a window before the dialog opens.
  void Set(GeometryTarget target, GeometryField field, std::int32_t value) {
    std::lock_guard lock(mutex_);
    device_.Answer(GeometrySetFrame(1, target, field, value));
  }

 private:
  void Respond(testing::ScriptedPort& port, const DeviceFrame& request) {
    Hook hook;
    {
      std::lock_guard lock(mutex_);
      hook = hook_;
    }
    if (hook) hook(request);
    std::optional<DeviceFrame> reply;
    {
      std::lock_guard lock(mutex_);
      if (silent_) return;
      if (faults_.empty()) {
        reply = device_.Answer(request);
      } else {
        const Fault fault = faults_.front();
        faults_.pop_front();
        if (fault == Fault::Silent) return;
        if (fault == Fault::None) {
          reply = device_.Answer(request);
        } else if (fault == Fault::Busy) {
          reply = device_.BusyReply(request);
        } else {
          reply = device_.Answer(request);
          if (fault == Fault::WrongMode) {  // answered for the next mode
            (*reply)[3] ^= 1;
            *reply = WithCheck(*reply);
          } else {
            (*reply)[kCheckByte] ^= 0xFF;
          }
        }
      }
    }
    if (reply) port.DeliverIn(20, std::vector<std::uint8_t>(reply->begin(), reply->end()));
  }

  std::mutex mutex_;
  sim::SimDevice device_;
  std::deque<Fault> faults_;
  bool silent_ = false;
  Hook hook_;
};

// A Tarvik-B at 1280 x 1024 (resolution code 2), in Mode0.
constexpr MosaicSetupOpening kConnected{.resolution = {1280, 1024},
                                        .resolution_index = 1,
                                        .mosaic_mode = 0,
                                        .model_code = 2,
                                        .link_usable = true};

class MosaicSetupTest : public ::testing::Test {
 public:  // the helpers, also for the lambdas of the case tables
  void TearDown() override { dialog_.reset(); }

  // Opens the dialog, shows it and waits for its opening read-back to end.
  void Open(const MosaicSetupOpening& opening = kConnected, Language language = Language::English) {
    dialog_ = std::make_unique<MosaicSetupDialog>(GiveLink(), opening, language, profile_);
    dialog_->show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog_->Busy(); }, 10000));
  }

  // The line is the dialog's at once.
  std::function<Link()> GiveLink() {
    return [this] { return link_; };
  }

  template <class Widget = QWidget>
  Widget& C(ControlId id) const {
    return dialog_->ControlAs<Widget>(id);
  }
  QLineEdit& Box(GeometryField field) const {
    return C<QLineEdit>(ids::kEditBoxes[static_cast<std::size_t>(field)]);
  }
  // The four boxes of a side: width, height, horizontal start, vertical start.
  std::vector<std::string> Boxes(WindowSide side) const {
    std::vector<std::string> texts;
    for (GeometryField field : FieldsOf(side))
      texts.push_back(Box(field).text().toStdString());
    return texts;
  }
  void Click(ControlId id) const { C<QAbstractButton>(id).click(); }
  void Apply(GeometryField field) const {
    Click(ids::kSavingButtons[static_cast<std::size_t>(field)]);
  }
  void Type(GeometryField field, const char* text) const { Box(field).setText(text); }
  std::string Info() const { return C<QLineEdit>(ids::kInfoLine).text().toStdString(); }
  bool Checked(ControlId id) const { return C<QAbstractButton>(id).isChecked(); }
  bool Enabled(ControlId id) const { return C(id).isEnabled(); }
  QRect Rect(ControlId id) const { return C(id).geometry(); }
  QColor Pixel(QPoint at) const { return dialog_->grab().toImage().pixelColor(at); }

  // Byte 2 to 7 of every frame written since the last call, as hexadecimal.
  std::vector<std::string> Sent() {
    std::vector<std::string> sent;
    const auto writes = port_.Writes();
    for (std::size_t k = seen_writes_; k < writes.size(); ++k)
      sent.push_back(HexBytes(std::span(writes[k].frame).subspan(2, 6)));
    seen_writes_ = writes.size();
    return sent;
  }

  std::string File() const { return testing::ReadFileBytes(folder_.path() / "Planinfo.ini"); }
  void WriteFile(const std::string& text) const {
    std::ofstream(folder_.path() / "Planinfo.ini", std::ios::binary) << text;
  }

  testing::TempFolder folder_{"tarvik-mosaic"};
  PrivateProfile profile_{folder_.path() / "Planinfo.ini"};
  testing::VirtualClock clock_{1'000'000};
  testing::ScriptedPort port_{clock_};
  std::atomic<std::uint8_t> device_id_{1};
  Link link_{port_, clock_, device_id_};
  ScriptedProcessor device_{port_, {.resolution_code = 2}};
  std::size_t seen_writes_ = 0;
  // Hands what a request's hook does to the dialog over to the interface thread.
  PostQueue posts_;
  std::unique_ptr<MosaicSetupDialog> dialog_;
};

using Fault = ScriptedProcessor::Fault;

// Input 1000 x 500 at (100, 300) and output 1312 x 600 at (-32, -8) on channel 1 in Mode0.
void GiveChannel1Windows(ScriptedProcessor& device) {
  for (const auto& [field, value] :
       std::initializer_list<std::pair<GeometryField, int>>{{F::InputWidth, 1000},
                                                            {F::InputHeight, 500},
                                                            {F::InputHStart, 100},
                                                            {F::InputVStart, 300},
                                                            {F::OutputWidth, 1312},
                                                            {F::OutputHeight, 600},
                                                            {F::OutputHStart, -32},
                                                            {F::OutputVStart, -8}}) {
    device.Set({1, 0}, field, value);
  }
}

// Counts the paint events of a widget.
class PaintCount final : public QObject {
 public:
  int paints = 0;
  bool eventFilter(QObject*, QEvent* event) override {
    if (event->type() == QEvent::Paint) ++paints;
    return false;
  }
};

TEST_F(MosaicSetupTest, PaintsWhileAWorkerStillHasTheLineAndReadsOnceItIsFree) {
  GiveChannel1Windows(device_);
  std::promise<void> line_free;
  std::shared_future<void> freed = line_free.get_future().share();
  dialog_ = std::make_unique<MosaicSetupDialog>(
      [freed, this] {
        freed.wait();
        return link_;
      },
      kConnected, Language::English, profile_);
  PaintCount painted;
  dialog_->installEventFilter(&painted);
  bool looked = false;
  // The dialog waits for the line inside its own event loop; the worker ends its exchange later.
  QTimer::singleShot(200, dialog_.get(), [&] {
    EXPECT_GT(painted.paints, 0);
    EXPECT_TRUE(dialog_->Busy());
    EXPECT_TRUE(Sent().empty());
    EXPECT_EQ(Info(), "Reading the input window of Out1 (attempt 1 of 5)");
    line_free.set_value();
    looked = true;
  });
  dialog_->show();
  ASSERT_TRUE(QTest::qWaitFor([&] { return looked && !dialog_->Busy(); }, 10000));
  EXPECT_EQ(Sent(), (std::vector<std::string>{"9f 00 00 00 00 00", "df 00 00 00 00 00"}));
}

TEST_F(MosaicSetupTest, OpensShownAndReadsChannel1BackWhileShown) {
  GiveChannel1Windows(device_);
  dialog_ =
      std::make_unique<MosaicSetupDialog>(GiveLink(), kConnected, Language::English, profile_);
  dialog_->show();
  // On screen before the first exchange: saying what it does, the controls at rest.
  EXPECT_TRUE(dialog_->isVisible());
  EXPECT_TRUE(Sent().empty());
  EXPECT_EQ(Info(), "Reading the input window of Out1 (attempt 1 of 5)");
  EXPECT_FALSE(Enabled(ids::kSavingButtons[0]));
  EXPECT_FALSE(Enabled(ids::kModeRadios[1]));
  EXPECT_FALSE(Enabled(ids::kChannelRadios[5]));
  EXPECT_FALSE(Enabled(ids::kRefreshButton));
  EXPECT_FALSE(Box(F::InputWidth).isEnabled());
  EXPECT_TRUE(Enabled(ids::kExitButton));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog_->Busy(); }, 10000));

  EXPECT_EQ(Sent(), (std::vector<std::string>{"9f 00 00 00 00 00", "df 00 00 00 00 00"}));
  EXPECT_EQ(Boxes(WindowSide::Input), (std::vector<std::string>{"1000", "500", "100", "300"}));
  EXPECT_EQ(Boxes(WindowSide::Output), (std::vector<std::string>{"1312", "600", "-32", "-8"}));
  EXPECT_EQ(dialog_->applied().windows(),
            (ChannelGeometry{{1000, 500, 100, 300}, {1312, 600, -32, -8}}));
  for (const GeometryFieldTraits& traits : kGeometryFieldTraits)
    EXPECT_FALSE(dialog_->pending(traits.field));
  EXPECT_EQ(Info(), "");
  EXPECT_TRUE(Enabled(ids::kSavingButtons[0]));
  EXPECT_TRUE(Enabled(ids::kChannelRadios[11]));
  EXPECT_TRUE(Enabled(ids::kRefreshButton));
  EXPECT_TRUE(Box(F::InputWidth).isEnabled());
  EXPECT_TRUE(Checked(ids::kChannelRadios[0]));
  EXPECT_TRUE(Checked(ids::kResolutionRadios[1]));
  EXPECT_FALSE(Checked(ids::kResolutionRadios[0]));
  EXPECT_FALSE(Enabled(ids::kResolutionRadios[1]));
  EXPECT_TRUE(Checked(ids::kModeRadios[0]));
  EXPECT_EQ(C<QLabel>(ids::kInputCorner).text(), "(1280,1024)");
  EXPECT_EQ(C<QLabel>(ids::kOutputWidthSumLimit).text(), "<=1280+64");
  EXPECT_EQ(C<QLabel>(ids::kOutputHeightSumLimit).text(), "<=1024+16");
}

TEST_F(MosaicSetupTest, OpeningRetriesEachWindowFiveTimesAndEndsAsTheReadsLeftIt) {
  const struct {
    const char* name;
    std::vector<Fault> faults;
    bool silent;
    std::size_t writes;
    const char* info;
    bool input_read, output_read;
  } cases[] = {
      {"a silent device", {}, true, 10, "Setup failed", false, false},
      {"two misses, then the input; the output busy five times",
       {Fault::Silent, Fault::BadCheck, Fault::None, Fault::Busy, Fault::Busy, Fault::Busy,
        Fault::Busy, Fault::Busy},
       false,
       8,
       "The device is busy, please sent later",
       true,
       false},
      {"the input missed five times, the output at once",
       {Fault::Busy, Fault::Silent, Fault::Silent, Fault::Silent, Fault::Silent},
       false,
       6,
       "Setup failed",
       false,
       true},
      {"an answer for another mode says nothing", {Fault::WrongMode}, false, 3, "", true, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::VirtualClock clock;
    testing::ScriptedPort port(clock);
    ScriptedProcessor device(port, {.resolution_code = 2});
    device.FailNext(c.faults);
    if (c.silent) device.SilenceFromNowOn();
    MosaicSetupDialog dialog(
        [&] {
          return Link{port, clock, device_id_};
        },
        kConnected, Language::English, profile_);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog.Busy(); }, 10000));
    const auto writes = port.Writes();
    ASSERT_EQ(writes.size(), c.writes);
    // Every attempt of a window is the same read of channel 1 in Mode0.
    for (const auto& write : writes)
      EXPECT_TRUE(write.frame[2] == 0x9f || write.frame[2] == 0xdf) << HexBytes(write.frame);
    EXPECT_EQ(dialog.ControlAs<QLineEdit>(ids::kInfoLine).text().toStdString(), c.info);
    const auto box = [&](GeometryField field) {
      return dialog.ControlAs<QLineEdit>(ids::kEditBoxes[static_cast<std::size_t>(field)])
          .text()
          .toStdString();
    };
    EXPECT_EQ(box(F::InputWidth), c.input_read ? "1280" : "");
    EXPECT_EQ(box(F::OutputHeight), c.output_read ? "1024" : "");
    // A failed attempt is followed by a second's pause, also the last one.
    if (c.silent) {
      EXPECT_EQ(clock.SleptMs(), 10 * (3300 + 1000));
    }
  }
}

TEST_F(MosaicSetupTest, ExitEndsTheOpeningBetweenTwoAttempts) {
  device_.SilenceFromNowOn();
  dialog_ =
      std::make_unique<MosaicSetupDialog>(GiveLink(), kConnected, Language::English, profile_);
  QPointer<MosaicSetupDialog> dialog = dialog_.get();
  // Exit is pressed while the second attempt is under way.
  int requests = 0;
  device_.OnRequest([this, &requests, dialog](const DeviceFrame&) {
    if (++requests != 2) return;
    posts_.Post([dialog] { dialog->ControlAs<QPushButton>(ids::kExitButton).click(); });
  });
  dialog_->show();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog_->isVisible(); }, 10000));
  EXPECT_FALSE(dialog_->Busy());
  EXPECT_EQ(Sent().size(), 2u);
  EXPECT_EQ(dialog_->result(), QDialog::Rejected);
}

TEST_F(MosaicSetupTest, PreviewAndColoursInPixels) {
  GiveChannel1Windows(device_);
  ASSERT_NO_FATAL_FAILURE(Open());
  // The frames: 141 x 76 dialog units at (220, 104) and (219, 209), base units 7 x 13.
  EXPECT_EQ(Rect(ids::kInputFrame), QRect(385, 169, 247, 124));
  EXPECT_EQ(Rect(ids::kOutputFrame), QRect(383, 340, 247, 124));
  // Scaled by 247 / 1280 and 124 / 1024, cut toward zero; the output starts at (-32, -8) lie
  // left of and above its frame by trunc(6.18) and trunc(0.97) pixels.
  EXPECT_EQ(Rect(ids::kInputRect), QRect(385 + 19, 169 + 36, 192, 60));
  EXPECT_EQ(Rect(ids::kOutputRect), QRect(383 - 6, 340 - 0, 253, 72));

  const QColor red(255, 0, 0), green(0, 255, 0), black(0, 0, 0), cyan(0, 255, 255),
      applied(205, 205, 180);
  EXPECT_EQ(Pixel(Rect(ids::kInputRect).center()), red);
  EXPECT_EQ(Pixel(Rect(ids::kInputFrame).topLeft() + QPoint(3, 3)), black);
  EXPECT_EQ(Pixel(Rect(ids::kOutputRect).center()), green);
  // Not clipped: the green window shows left of the frame.
  EXPECT_EQ(Pixel({Rect(ids::kOutputFrame).left() - 3, Rect(ids::kOutputRect).center().y()}),
            green);
  EXPECT_EQ(Pixel(Rect(ids::kOutputFrame).bottomLeft() + QPoint(3, -3)), black);

  const auto inside = [this](ControlId id) { return Rect(id).topRight() + QPoint(-4, 5); };
  const ControlId width_box = ids::kEditBoxes[0];
  EXPECT_EQ(Pixel(inside(width_box)), applied);
  EXPECT_EQ(Pixel(Rect(ids::kPendingSwatch).center()), cyan);
  EXPECT_EQ(Pixel(Rect(ids::kAppliedSwatch).center()), applied);
  EXPECT_EQ(Pixel(Rect(ids::kInputSwatch).center()), red);
  EXPECT_EQ(Pixel(Rect(ids::kOutputSwatch).center()), green);
  EXPECT_EQ(Pixel(Rect(ids::kBackgroundSwatch).center()), black);
  EXPECT_EQ(Pixel(inside(ids::kInputWidthSumLimit)), applied);

  // Typing marks the box pending; applying it clears the mark and moves the red window.
  Type(F::InputWidth, "640");
  EXPECT_TRUE(dialog_->pending(F::InputWidth));
  EXPECT_EQ(Pixel(inside(width_box)), cyan);
  Apply(F::InputWidth);
  EXPECT_EQ(Sent().back(), "75 01 00 00 02 80");
  EXPECT_FALSE(dialog_->pending(F::InputWidth));
  EXPECT_EQ(Pixel(inside(width_box)), applied);
  EXPECT_EQ(Rect(ids::kInputRect).width(), 123);  // trunc(640 x 247 / 1280)
  EXPECT_EQ(dialog_->applied().value(F::InputWidth), 640);
}

TEST_F(MosaicSetupTest, SavingButtonsCheckTheTextThenSend) {
  ASSERT_NO_FATAL_FAILURE(Open());
  Sent();
  std::string shown;

  // Empty: said so, nothing sent, the box left as it is.
  Type(F::OutputWidth, "");
  testing::AnswerNextMessageBox(QMessageBox::Ok, &shown);
  Apply(F::OutputWidth);
  EXPECT_EQ(shown, "TarvikControl|Value is invalid");
  EXPECT_TRUE(Sent().empty());

  // " " is 0: out of range in a width box, which is emptied and pending.
  Type(F::InputWidth, " ");
  testing::AnswerNextMessageBox(QMessageBox::Ok, &shown);
  Apply(F::InputWidth);
  EXPECT_EQ(shown, "TarvikControl|Value out  of range");
  EXPECT_EQ(Box(F::InputWidth).text(), "");
  EXPECT_TRUE(dialog_->pending(F::InputWidth));
  EXPECT_TRUE(Sent().empty());

  // ... and the valid value 0 in a start box. A success leaves the information line alone.
  C<QLineEdit>(ids::kInfoLine).setText("before");
  Type(F::InputHStart, " ");
  Apply(F::InputHStart);
  EXPECT_EQ(Sent(), (std::vector<std::string>{"71 01 00 00 00 00"}));
  EXPECT_EQ(Info(), "before");

  // Output starts travel with their offsets; Enter in a box applies it as its button does.
  Type(F::OutputHStart, "-32");
  QTest::keyClick(&Box(F::OutputHStart), Qt::Key_Return);
  EXPECT_EQ(Sent(), (std::vector<std::string>{"79 01 00 00 00 00"}));
  EXPECT_EQ(dialog_->applied().value(F::OutputHStart), -32);
  // Enter anywhere else does nothing.
  Type(F::OutputVStart, "4");
  C(ids::kRefreshButton).setFocus();
  QTest::keyClick(&C(ids::kRefreshButton), Qt::Key_Return);
  EXPECT_TRUE(Sent().empty());
  EXPECT_TRUE(dialog_->isVisible());

  // A failed send says so and changes nothing.
  device_.FailNext({Fault::Busy});
  Type(F::InputHeight, "600");
  Apply(F::InputHeight);
  EXPECT_EQ(Sent(), (std::vector<std::string>{"77 01 00 00 02 58"}));
  EXPECT_EQ(Info(), "Setup failed");
  EXPECT_TRUE(dialog_->pending(F::InputHeight));
  EXPECT_EQ(dialog_->applied().value(F::InputHeight), 1024);
  // The sum bound uses the applied partner: with the start at 0 the height may reach 1032.
  Type(F::InputHeight, "1032");
  Apply(F::InputHeight);
  EXPECT_EQ(Sent(), (std::vector<std::string>{"77 01 00 00 04 08"}));
}

TEST_F(MosaicSetupTest, ChannelChangeReadsBothWindowsAndAFailureRestoresTheRadio) {
  ASSERT_NO_FATAL_FAILURE(Open());
  device_.Set({3, 0}, F::InputWidth, 700);
  device_.Set({3, 0}, F::OutputWidth, 900);
  Sent();
  Click(ids::kChannelRadios[2]);
  EXPECT_EQ(Sent(), (std::vector<std::string>{"a1 00 00 00 00 00", "e1 00 00 00 00 00"}));
  EXPECT_EQ(dialog_->channel(), 3);
  EXPECT_EQ(Info(), "Set Successfully");
  EXPECT_EQ(Box(F::OutputWidth).text(), "900");
  EXPECT_TRUE(Checked(ids::kChannelRadios[2]));
  EXPECT_FALSE(Checked(ids::kChannelRadios[0]));

  // Out7: the input is read and shown, the output read fails.
  device_.Set({7, 0}, F::InputWidth, 512);
  device_.FailNext({Fault::None, Fault::Silent});
  Click(ids::kChannelRadios[6]);
  EXPECT_EQ(Sent(), (std::vector<std::string>{"a5 00 00 00 00 00", "e5 00 00 00 00 00"}));
  EXPECT_EQ(dialog_->channel(), 3);
  EXPECT_TRUE(Checked(ids::kChannelRadios[2]));
  EXPECT_FALSE(Checked(ids::kChannelRadios[6]));
  EXPECT_EQ(Info(), "Setup failed");
  EXPECT_EQ(Box(F::InputWidth).text(), "512");
  EXPECT_EQ(Box(F::OutputWidth).text(), "900");

  // Set commands go to the channel the dialog has.
  Type(F::OutputHeight, "128");
  Apply(F::OutputHeight);
  EXPECT_EQ(Sent(), (std::vector<std::string>{"7f 03 00 00 00 80"}));
}

TEST_F(MosaicSetupTest, ModeChangeSendsTheModeThenReadsTheChannelInIt) {
  ASSERT_NO_FATAL_FAILURE(Open());
  device_.Set({1, 2}, F::InputHStart, 44);
  Sent();
  Click(ids::kModeRadios[2]);
  EXPECT_EQ(Sent(), (std::vector<std::string>{"29 00 00 00 00 00", "9f 02 00 00 00 00",
                                              "df 02 00 00 00 00"}));
  EXPECT_EQ(dialog_->mode(), 2);
  EXPECT_EQ(Box(F::InputHStart).text(), "44");
  EXPECT_EQ(Info(), "Set Successfully");

  // No answer to the mode command: the radio comes back, nothing is read.
  device_.FailNext({Fault::Silent});
  Click(ids::kModeRadios[1]);
  EXPECT_EQ(Sent(), (std::vector<std::string>{"27 00 00 00 00 00"}));
  EXPECT_EQ(dialog_->mode(), 2);
  EXPECT_TRUE(Checked(ids::kModeRadios[2]));
  EXPECT_FALSE(Checked(ids::kModeRadios[1]));
  EXPECT_EQ(Info(), "Setup failed");

  // Answered, but the windows cannot be read: the dialog takes the mode the device now runs.
  device_.FailNext({Fault::Busy, Fault::Silent});
  Click(ids::kModeRadios[0]);
  EXPECT_EQ(Sent(), (std::vector<std::string>{"25 00 00 00 00 00", "9f 00 00 00 00 00"}));
  EXPECT_EQ(dialog_->mode(), 0);
  EXPECT_TRUE(Checked(ids::kModeRadios[0]));
  EXPECT_EQ(Info(), "Mosaic mode set, reading its windows failed");
}

TEST_F(MosaicSetupTest, ModelCode1OffersOut1ToOut4InTheControlGroup) {
  MosaicSetupOpening tarvik_a = kConnected;
  tarvik_a.model_code = 1;
  ASSERT_NO_FATAL_FAILURE(Open(tarvik_a));
  for (std::size_t k = 0; k < ids::kChannelRadios.size(); ++k)
    EXPECT_EQ(Enabled(ids::kChannelRadios[k]), k < 4) << k;
  // While an action runs (here its message box is up), Out1 to Out4 are disabled with the rest
  // of the group.
  std::vector<bool> during;
  testing::WhenModal<QMessageBox>([&](QMessageBox& box) {
    for (ControlId id : {ids::kChannelRadios[0], ids::kChannelRadios[3], ids::kChannelRadios[4],
                         ids::kModeRadios[0], ids::kSavingButtons[7]})
      during.push_back(Enabled(id));
    box.button(QMessageBox::Ok)->click();
  });
  Type(F::InputWidth, "");
  Apply(F::InputWidth);
  EXPECT_EQ(during, std::vector<bool>(5, false));
  for (std::size_t k = 0; k < ids::kChannelRadios.size(); ++k)
    EXPECT_EQ(Enabled(ids::kChannelRadios[k]), k < 4) << k;
  Click(ids::kChannelRadios[4]);  // disabled: nothing happens
  EXPECT_EQ(dialog_->channel(), 1);
}

TEST_F(MosaicSetupTest, DemonstrationAcceptsValidValuesWithoutSending) {
  port_.SetOpen(false);  // no device: what the dialog sends is not written
  ASSERT_NO_FATAL_FAILURE(Open(kDemonstrationOpening));
  EXPECT_TRUE(Sent().empty());
  for (ControlId id : ids::kChannelRadios)
    EXPECT_FALSE(Enabled(id));
  for (ControlId id : ids::kModeRadios)
    EXPECT_FALSE(Enabled(id));
  EXPECT_TRUE(Checked(ids::kResolutionRadios[0]));
  EXPECT_EQ(C<QLabel>(ids::kOutputCorner).text(), "(1024,768)");

  // The red window moves at once; nothing is sent.
  Type(F::InputWidth, "1000");
  Apply(F::InputWidth);
  EXPECT_EQ(Rect(ids::kInputRect).width(), 241);  // trunc(1000 x 247 / 1024)
  std::string shown;
  Type(F::InputWidth, "1100");
  testing::AnswerNextMessageBox(QMessageBox::Ok, &shown);
  Apply(F::InputWidth);
  EXPECT_EQ(shown, "TarvikControl|Value out  of range");
  EXPECT_EQ(Box(F::InputWidth).text(), "");

  // The output's vertical start draws the window cut at the resolution; its width does not.
  Type(F::OutputWidth, "1056");
  Apply(F::OutputWidth);
  EXPECT_EQ(Rect(ids::kOutputRect).width(), 254);
  Type(F::OutputVStart, "0");
  Apply(F::OutputVStart);
  EXPECT_EQ(Rect(ids::kOutputRect).width(), Rect(ids::kOutputFrame).width());
  EXPECT_EQ(dialog_->applied().value(F::OutputWidth), 1056);
  Apply(F::OutputWidth);
  EXPECT_EQ(Rect(ids::kOutputRect).width(), 254);
  EXPECT_TRUE(Sent().empty());

  // The first action gave the mode radios back; with no link a mode change fails.
  EXPECT_TRUE(Enabled(ids::kModeRadios[1]));
  EXPECT_FALSE(Enabled(ids::kChannelRadios[0]));
  Click(ids::kModeRadios[1]);
  EXPECT_EQ(Info(), "Setup failed");
  EXPECT_FALSE(Checked(ids::kModeRadios[1]));
  EXPECT_TRUE(Checked(ids::kModeRadios[0]));
  EXPECT_EQ(dialog_->mode(), 0);
}

TEST_F(MosaicSetupTest, FileCheckBoxLoadsTheChannelAskingWhenTheResolutionDiffers) {
  const char* kFile =
      "[MODE0]\r\nIn1=640,480,10,20\r\nOut1=800,600,-32,-8\r\nIn2=1, 2\r\n"
      "[MODE1]\r\nIn2=300,200,0,0\r\n";
  struct Case {
    const char* name;
    std::string format;  // the OUTFORMAT section, if any
    MosaicSetupOpening opening;
    std::optional<QMessageBox::StandardButton> answer;
    const char* question;
    bool loads;
    int left_of_frame;  // trunc(32 x 247 / ResW) pixels for the output start -32
  };
  MosaicSetupOpening at1024 = kConnected;
  at1024.resolution = {1024, 768};
  at1024.resolution_index = 0;
  const Case cases[] = {
      {"no OUTFORMAT is index 1: the same as the device's", "", kConnected, std::nullopt, "", true,
       6},
      {"another resolution, Yes", "", at1024, QMessageBox::Yes,
       "Systerm Infomation|The Current resolution：1024X768\nSaved resolution：1280X1024\n"
       "Determine the data saved it?Interface will likely deformation ",
       true, 7},
      {"another resolution, No", "[OUTFORMAT]\r\nOutFormat=3\r\n", kConnected, QMessageBox::No,
       "Systerm Infomation|The Current resolution：1280X1024\nSaved resolution：1920X1080\n"
       "Determine the data saved it?Interface will likely deformation ",
       false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile(c.format + kFile);
    ASSERT_NO_FATAL_FAILURE(Open(c.opening));
    Sent();
    std::string shown;
    if (c.answer) testing::AnswerNextMessageBox(*c.answer, &shown);
    Click(ids::kFileSourceBox);
    EXPECT_EQ(shown, c.question);
    EXPECT_EQ(dialog_->file_source(), c.loads);
    EXPECT_EQ(Checked(ids::kFileSourceBox), c.loads);
    EXPECT_TRUE(Sent().empty());
    if (!c.loads) {
      // Reading from the device goes on.
      Click(ids::kChannelRadios[1]);
      EXPECT_EQ(Sent().size(), 2u);
      continue;
    }
    EXPECT_EQ(Boxes(WindowSide::Input), (std::vector<std::string>{"640", "480", "10", "20"}));
    EXPECT_EQ(Boxes(WindowSide::Output), (std::vector<std::string>{"800", "600", "-32", "-8"}));
    EXPECT_FALSE(dialog_->pending(F::OutputVStart));
    // The preview shows the file, and the sums count its values.
    EXPECT_EQ(Rect(ids::kOutputRect).x(), Rect(ids::kOutputFrame).x() - c.left_of_frame);
    EXPECT_EQ(dialog_->applied().windows(),
              (ChannelGeometry{{640, 480, 10, 20}, {800, 600, -32, -8}}));

    // Channel and mode changes load from the file; Refresh reloads it; nothing is sent.
    Click(ids::kChannelRadios[1]);
    EXPECT_EQ(Boxes(WindowSide::Input), (std::vector<std::string>{"1", " 2", "", ""}));
    Click(ids::kModeRadios[1]);
    EXPECT_EQ(Boxes(WindowSide::Input), (std::vector<std::string>{"300", "200", "0", "0"}));
    Type(F::InputWidth, "999");
    const std::string before = File();
    Click(ids::kRefreshButton);
    EXPECT_EQ(Box(F::InputWidth).text(), "300");
    EXPECT_EQ(File(), before);
    EXPECT_TRUE(Sent().empty());
    EXPECT_EQ(dialog_->channel(), 2);
    EXPECT_EQ(dialog_->mode(), 1);
    // Clearing the box goes back to the device, the shown values stay.
    Click(ids::kFileSourceBox);
    EXPECT_FALSE(dialog_->file_source());
    EXPECT_EQ(Box(F::InputWidth).text(), "300");
  }
}

TEST_F(MosaicSetupTest, SumsCountTheWindowsOfTheChannelTheDialogHas) {
  // At 1920 x 1080 an input width and its start together stop at 1952. On the device Out1 is
  // 1024 wide and Out2 1920; the file has Out2 1920 wide too.
  MosaicSetupOpening at1920 = kConnected;
  at1920.resolution = {1920, 1080};
  at1920.resolution_index = 3;
  device_.Set({1, 0}, F::InputWidth, 1024);
  device_.Set({2, 0}, F::InputWidth, 1920);
  WriteFile("[OUTFORMAT]\r\nOutFormat=3\r\n[MODE0]\r\nIn2=1920,1080,0,0\r\n");
  const struct {
    const char* name;
    std::function<void(MosaicSetupTest&)> show;
    int channel;
    int width;         // the input width the start is summed with
    const char* sent;  // the start that reaches the sum exactly
  } cases[] = {
      {"Out2 loaded from the file",
       [](MosaicSetupTest& t) {
         t.Click(ids::kFileSourceBox);
         t.Click(ids::kChannelRadios[1]);
       },
       2, 1920, "71 02 00 00 00 20"},
      {"Out2 from the file, then a read of Out3 without an answer",
       [](MosaicSetupTest& t) {
         t.Click(ids::kFileSourceBox);
         t.Click(ids::kChannelRadios[1]);
         t.Click(ids::kFileSourceBox);
         t.device_.FailNext({Fault::Silent});
         t.Click(ids::kChannelRadios[2]);
       },
       2, 1920, "71 02 00 00 00 20"},
      // Out2's input is read and shown, its output is not: the dialog keeps Out1.
      {"a change to Out2 whose output read failed",
       [](MosaicSetupTest& t) {
         t.device_.FailNext({Fault::None, Fault::Silent});
         t.Click(ids::kChannelRadios[1]);
       },
       1, 1024, "71 01 00 00 03 a0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NO_FATAL_FAILURE(Open(at1920));
    c.show(*this);
    ASSERT_EQ(dialog_->channel(), c.channel);
    Sent();
    // One past the sum is refused as any value out of range is, and nothing goes out.
    std::string shown;
    Type(F::InputHStart, std::to_string(1952 - c.width + 1).c_str());
    testing::AnswerNextMessageBox(QMessageBox::Ok, &shown);
    Apply(F::InputHStart);
    EXPECT_EQ(shown, "TarvikControl|Value out  of range");
    EXPECT_EQ(Box(F::InputHStart).text(), "");
    EXPECT_TRUE(Sent().empty());
    // The sum itself is sent, to the channel the dialog has.
    Type(F::InputHStart, std::to_string(1952 - c.width).c_str());
    Apply(F::InputHStart);
    EXPECT_EQ(Sent(), std::vector<std::string>{c.sent});
  }
}

// The edit boxes of the dialog with text selected in them.
std::vector<ControlId> SelectedBoxes(const MosaicSetupDialog& dialog) {
  std::vector<ControlId> selected;
  for (ControlId id : ids::kEditBoxes) {
    if (dialog.ControlAs<QLineEdit>(id).hasSelectedText()) selected.push_back(id);
  }
  if (dialog.ControlAs<QLineEdit>(ids::kInfoLine).hasSelectedText())
    selected.push_back(ids::kInfoLine);
  return selected;
}

TEST_F(MosaicSetupTest, AfterAnExchangeTheFocusIsBackAndNothingIsSelected) {
  // Each action disables the control group while it runs, the control pressed with it.
  const struct {
    const char* name;
    ControlId pressed;
    const char* typed;  // into the input width's box, if anything
    bool refused;
    std::size_t frames;
  } cases[] = {
      {"an input Saving", ids::kSavingButtons[0], "1000", false, 1},
      {"an output Saving", ids::kSavingButtons[4], nullptr, false, 1},
      {"a Saving of a value out of range", ids::kSavingButtons[0], "9999", true, 0},
      {"a mode radio", ids::kModeRadios[1], nullptr, false, 3},
      {"Enter in an edit box", ids::kEditBoxes[1], nullptr, false, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_NO_FATAL_FAILURE(Open());
    dialog_->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog_.get()));
    if (c.typed) Type(F::InputWidth, c.typed);
    Sent();
    std::string shown;
    if (c.refused) testing::AnswerNextMessageBox(QMessageBox::Ok, &shown);
    if (qobject_cast<QLineEdit*>(&C(c.pressed))) {
      C(c.pressed).setFocus(Qt::MouseFocusReason);
      QTest::keyClick(&C(c.pressed), Qt::Key_Return);
    } else {
      QTest::mouseClick(&C(c.pressed), Qt::LeftButton);
    }
    EXPECT_EQ(Sent().size(), c.frames);
    if (c.refused) {
      EXPECT_EQ(shown, "TarvikControl|Value out  of range");
    }
    EXPECT_EQ(dialog_->focusWidget(), &C(c.pressed));
    EXPECT_EQ(SelectedBoxes(*dialog_), std::vector<ControlId>{});
  }
}

TEST_F(MosaicSetupTest, SaveWritesTheBoxesAsIntegersAndSaysWhenItCannot) {
  GiveChannel1Windows(device_);
  ASSERT_NO_FATAL_FAILURE(Open());
  Type(F::InputHStart, "12abc");
  Type(F::OutputHeight, "");
  Click(ids::kSaveButton);
  EXPECT_EQ(File(),
            "[OUTFORMAT]\r\nOutFormat=1\r\n[MODE0]\r\nIn1=1000,500,12,300\r\n"
            "Out1=1312,0,-32,-8\r\n");
  EXPECT_EQ(Info(), "");

  // A file that cannot be written.
  const PrivateProfile nowhere(folder_.path() / "missing" / "Planinfo.ini");
  MosaicSetupDialog dialog(GiveLink(), kConnected, Language::Chinese, nowhere);
  dialog.show();
  ASSERT_TRUE(QTest::qWaitFor([&] { return !dialog.Busy(); }, 10000));
  dialog.ControlAs<QPushButton>(ids::kSaveButton).click();
  EXPECT_EQ(dialog.ControlAs<QLineEdit>(ids::kInfoLine).text().toStdString(),
            "保存失败：无法写入Planinfo.ini");
}

TEST_F(MosaicSetupTest, InformationLineInBothLanguages) {
  struct Case {
    const char* name;
    std::vector<Fault> faults;
    std::function<void(MosaicSetupTest&)> act;
    Bilingual info;
  };
  const Case cases[] = {
      {"refresh",
       {},
       [](MosaicSetupTest& t) { t.Click(ids::kRefreshButton); },
       {"操作成功", "Set Successfully"}},
      {"refresh on a busy device",
       {Fault::Busy},
       [](MosaicSetupTest& t) { t.Click(ids::kRefreshButton); },
       {"当前设备繁忙，请稍后再发送", "The device is busy, please sent later"}},
      {"refresh without an answer",
       {Fault::Silent},
       [](MosaicSetupTest& t) { t.Click(ids::kRefreshButton); },
       {"操作失败", "Setup failed"}},
      {"a channel change on a busy device",
       {Fault::Busy},
       [](MosaicSetupTest& t) { t.Click(ids::kChannelRadios[1]); },
       {"操作失败", "Setup failed"}},
      {"a failed set",
       {Fault::Silent},
       [](MosaicSetupTest& t) {
         t.Type(F::InputWidth, "500");
         t.Apply(F::InputWidth);
       },
       {"设置失败", "Setup failed"}},
      {"a mode change",
       {},
       [](MosaicSetupTest& t) { t.Click(ids::kModeRadios[1]); },
       {"操作成功", "Set Successfully"}},
  };
  for (const Language language : {Language::Chinese, Language::English}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      ASSERT_NO_FATAL_FAILURE(Open(kConnected, language));
      device_.FailNext(c.faults);
      c.act(*this);
      EXPECT_EQ(Info(), c.info.In(language));
    }
  }
}

TEST_F(MosaicSetupTest, ClosedDuringAnExchangeClosesWhenItHasEnded) {
  ASSERT_NO_FATAL_FAILURE(Open());
  QPointer<MosaicSetupDialog> dialog = dialog_.get();
  device_.OnRequest(
      [this, dialog](const DeviceFrame&) { posts_.Post([dialog] { dialog->close(); }); });
  Sent();
  Click(ids::kRefreshButton);
  // Both reads were made; then the dialog closed.
  EXPECT_EQ(Sent().size(), 2u);
  EXPECT_FALSE(dialog_->isVisible());
  EXPECT_EQ(Info(), "Set Successfully");
}

TEST_F(MosaicSetupTest, TextsAndScreenshotsInBothLanguages) {
  GiveChannel1Windows(device_);
  const struct {
    Language language;
    const char* caption;
    const char* file_box;
    const char* label;
    const char* saving;
    const char* legend;
    const char* exit;
    const char* screenshot;
  } cases[] = {
      {Language::Chinese, "拼接设置", "获取拼接数据(文件)", "输出垂直起点:", "保存", "背景区域",
       "退出", "mosaic-setup-chinese"},
      {Language::English, "Mosaic setup", "Get mosaic data(file)", "Out_Vert_Start:", "Saving",
       "Bg_Area", "Exit", "mosaic-setup-english"},
  };
  for (const auto& c : cases) {
    ASSERT_NO_FATAL_FAILURE(Open(kConnected, c.language));
    EXPECT_EQ(dialog_->windowTitle(), c.caption);
    EXPECT_EQ(C<QLabel>(ids::kTitle).text(), c.caption);
    EXPECT_EQ(C<QCheckBox>(ids::kFileSourceBox).text(), c.file_box);
    EXPECT_EQ(C<QLabel>(ids::kOutputVStartLabel).text(), c.label);
    EXPECT_EQ(C<QPushButton>(ids::kSavingButtons[7]).text(), c.saving);
    EXPECT_EQ(C<QLabel>(ids::kBackgroundLegend).text(), c.legend);
    EXPECT_EQ(C<QPushButton>(ids::kExitButton).text(), c.exit);
    EXPECT_EQ(C<QLabel>(ids::kOutputHStartBound).text(), ">= -32");
    // 379 x 391 dialog units.
    EXPECT_EQ(dialog_->size(), QSize(663, 635));
    // The title: 35 pixels from the top of its cell to the bottom.
    EXPECT_EQ(QFontMetrics(C(ids::kTitle).font()).height(), 35);
    Type(F::OutputWidth, "1000");  // one pending box in the picture
    testing::ExpectEveryGlyph(*dialog_);
    testing::SaveScreenshot(*dialog_, c.screenshot);
  }
}

}  // namespace
}  // namespace tarvik
