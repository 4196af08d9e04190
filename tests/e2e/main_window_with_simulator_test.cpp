// The whole program (main window, workers, serial port, real clock) against the simulator on a
// pseudo-terminal, driven through the window's controls. A test that would wait long for the
// wire's pacing without checking it runs the window on a clock eight times faster.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QTest>
#include <QTimeEdit>
#include <QTimer>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <thread>

#include "app/main_window_ids.h"
#include "fastmosaic/fast_mosaic_ids.h"
#include "fastmosaic/preview_layout.h"
#include "fastmosaic/window/fast_mosaic_dialog.h"
#include "link/commands.h"
#include "mosaic/mosaic_setup_ids.h"
#include "mosaic/window/mosaic_setup_dialog.h"
#include "programs/window_program.h"
#include "schedule/plan_dialog_ids.h"
#include "schedule/window/plan_editor_dialog.h"
#include "schedule/window/program_dialog.h"
#include "tests/support/scaled_clock.h"
#include "tests/support/sim_process.h"
#include "tests/support/temp_folder.h"
#include "tests/ui/ui_checks.h"

namespace tarvik {
namespace {

namespace ids = main_window;
using testing::SimProcess;

class MainWindowWithSimulatorTest : public ::testing::Test {
 protected:
  void TearDown() override {
    window_.reset();
    if (trace_ != nullptr) std::fclose(trace_);
  }

  // Starts the simulator and the window on its terminal, with `settings` as Planinfo.ini (none:
  // no file at all). The window opens `port` when given, else the terminal the simulator names.
  void Open(std::vector<std::string> sim_options, const std::optional<std::string>& settings,
            const std::string& port = {}) {
    if (settings) std::ofstream("Planinfo.ini") << *settings;
    std::string path;
    ASSERT_NO_FATAL_FAILURE(StartSimulator(std::move(sim_options), path));
    trace_ = std::fopen("trace.txt", "w");
    ASSERT_NE(trace_, nullptr);
    OpenWindow(port.empty() ? path : port);
  }

  // A window as tarvik-control starts one, `port` from the command line (empty: none given).
  void OpenWindow(const std::string& port) {
    window_ = MakeMainWindow(port, kSettingsFilePath, trace_, clock_);
    window_->show();
    window_->StartUp();
  }

  std::string PortListText() const {
    return qobject_cast<QComboBox*>(window_->Control(ids::kPortList))->currentText().toStdString();
  }

  void StartSimulator(std::vector<std::string> sim_options, std::string& path) {
    sim_.emplace(TARVIK_SIM_PATH, std::move(sim_options));
    path = testing::StartSimulator(*sim_);
    ASSERT_FALSE(path.empty()) << sim_->Stderr();
  }

  // The simulator ended and started again with `options`, as an adapter unplugged and plugged
  // back: with a --link among them, on the same path.
  void ReplugSimulator(const std::vector<std::string>& options) {
    sim_->Signal(SIGTERM);
    ASSERT_EQ(sim_->ExitStatus(3000), 0);
    std::string path;
    ASSERT_NO_FATAL_FAILURE(StartSimulator(options, path));
  }

  void Click(ControlId id) { qobject_cast<QAbstractButton*>(window_->Control(id))->click(); }

  std::string LineText(ControlId id) const {
    return qobject_cast<QLineEdit*>(window_->Control(id))->text().toStdString();
  }

  // Waits, with the event loop running, until the status line shows `text`.
  bool StatusBecomes(const std::string& text, int wait_ms) {
    return QTest::qWaitFor([&] { return LineText(ids::kStatusLine) == text; }, wait_ms);
  }

  std::string Trace() const { return testing::ReadFileBytes(folder_.path() / "trace.txt"); }

  bool TraceHas(const std::string& bytes, int wait_ms) {
    return QTest::qWaitFor([&] { return Trace().find(bytes) != std::string::npos; }, wait_ms);
  }

  testing::TempFolder folder_{"tarvik-e2e"};
  testing::CurrentFolder current_{folder_.path()};
  std::optional<SimProcess> sim_;
  std::FILE* trace_ = nullptr;
  Clock* clock_ = nullptr;  // the system's
  std::unique_ptr<MainWindow> window_;
};

// The window's pauses and time-outs eight times faster.
class MainWindowOnAFastClockTest : public MainWindowWithSimulatorTest {
 protected:
  MainWindowOnAFastClockTest() { clock_ = &fast_; }

  testing::ScaledClock fast_{testing::kEndToEndTimeScale};
};

constexpr const char* kDevice1Settings = "[CONNECT]\nConnectFlag=0\nStartTimerFlag=0\nDeviceID=1\n";
constexpr const char* kAutoConnectSettings =
    "[CONNECT]\nConnectFlag=1\nStartTimerFlag=0\nDeviceID=1\n";

TEST_F(MainWindowWithSimulatorTest, ConnectThenHdmiIsSentAndShown) {
  ASSERT_NO_FATAL_FAILURE(Open({}, kDevice1Settings));
  Click(ids::kConnectButton);  // returns when the connecting box has closed
  EXPECT_EQ(LineText(ids::kStatusLine), "Communications equipment normal");
  EXPECT_TRUE(window_->Control(ids::kDisconnectButton)->isEnabled());
  EXPECT_FALSE(window_->Control(ids::kConnectButton)->isEnabled());
  ASSERT_TRUE(
      QTest::qWaitFor([&] { return window_->Control(ids::kHdmiButton)->isEnabled(); }, 2000));

  Click(ids::kHdmiButton);
  ASSERT_TRUE(StatusBecomes("Successful ", 5000)) << LineText(ids::kStatusLine);
  EXPECT_TRUE(
      QTest::qWaitFor([&] { return window_->Control(ids::kHdmiIndicator)->isVisible(); }, 3000));
  // The indicator is lit by the command's reply; the status query follows it in the same turn.
  std::string trace;
  std::size_t command = std::string::npos;
  EXPECT_TRUE(QTest::qWaitFor(
      [&] {
        trace = Trace();
        command = trace.find("-> 7a 01 17 00 00 00 00 00 00 00 00 00 6c");
        return command != std::string::npos &&
               trace.find("-> 7a 01 00 00", command) != std::string::npos;
      },
      3000));
  ASSERT_NE(command, std::string::npos) << trace;
  // The command's reply, then the status query that follows it.
  EXPECT_NE(trace.find("<- 7a 01 17", command), std::string::npos);
  EXPECT_NE(trace.find("-> 7a 01 00 00", command), std::string::npos);
  // The indicator and the info line are two posted changes: the second may come a moment later.
  EXPECT_TRUE(QTest::qWaitFor([&] { return LineText(ids::kInfoLine) == "Input = HDMI"; }, 3000))
      << LineText(ids::kInfoLine);
}

// A new user's first start: no settings file, nothing chosen, Connect. The window shows id 1
// and every frame goes to id 1, which the device answers.
TEST_F(MainWindowWithSimulatorTest, WithoutASettingsFileTheFirstConnectGoesToTheIdShown) {
  ASSERT_NO_FATAL_FAILURE(Open({}, std::nullopt));
  ASSERT_FALSE(std::filesystem::exists("Planinfo.ini"));
  QCoreApplication::processEvents();  // the posted control changes
  EXPECT_EQ(qobject_cast<QComboBox*>(window_->Control(ids::kDeviceIdList))->currentText(), "1");
  EXPECT_TRUE(qobject_cast<QAbstractButton*>(window_->Control(ids::kDeviceIdRadio1))->isChecked());

  Click(ids::kConnectButton);  // returns when the connecting box has closed
  EXPECT_EQ(LineText(ids::kStatusLine), "Communications equipment normal");
  EXPECT_TRUE(window_->session().link_up());
  const std::string trace = Trace();
  std::istringstream lines(trace);
  int sent = 0;
  for (std::string line; std::getline(lines, line);) {
    const auto frame = line.find("-> 7a ");
    if (frame == std::string::npos) continue;
    ++sent;
    EXPECT_EQ(line.substr(frame + 6, 3), "01 ") << line;
  }
  // Handshake, identity and status at least.
  EXPECT_GE(sent, 3) << trace;
  EXPECT_NE(trace.find("<- 7a 01 "), std::string::npos) << trace;
  // The file Connect made keeps that id and the port.
  EXPECT_EQ(testing::ReadFileBytes("Planinfo.ini"),
            "[CONNECT]\r\nConnectFlag=0\r\nStartTimerFlag=0\r\nDeviceID=1\r\nPort=" +
                window_->session().PortName() + "\r\n");
}

// The port of a successful connect is kept as it stood in the port list (the link, not the
// terminal it names), and a start without PORT opens it; a PORT given still wins.
TEST_F(MainWindowWithSimulatorTest, TheConnectedPortIsKeptAndAStartWithoutPortUsesIt) {
  const std::string link = (folder_.path() / "tarvik-tty").string();
  ASSERT_NO_FATAL_FAILURE(Open({"--link", link}, kDevice1Settings, link));
  Click(ids::kConnectButton);
  ASSERT_EQ(LineText(ids::kStatusLine), "Communications equipment normal");
  EXPECT_EQ(testing::ReadFileBytes("Planinfo.ini"),
            "[CONNECT]\nConnectFlag=0\nStartTimerFlag=0\nDeviceID=1\nPort=" + link + "\n");

  window_.reset();  // closes the port
  ASSERT_NO_FATAL_FAILURE(OpenWindow(""));
  EXPECT_EQ(PortListText(), link);
  Click(ids::kConnectButton);
  EXPECT_EQ(LineText(ids::kStatusLine), "Communications equipment normal");
  EXPECT_EQ(window_->session().PortName(), link);

  window_.reset();
  ASSERT_NO_FATAL_FAILURE(OpenWindow("/dev/tarvik-no-such-port"));
  EXPECT_EQ(PortListText(), "/dev/tarvik-no-such-port");
  // A failed connect keeps the port of the last successful one.
  Click(ids::kConnectButton);
  EXPECT_EQ(LineText(ids::kStatusLine), "Open Com Port fail: no such device");
  EXPECT_NE(testing::ReadFileBytes("Planinfo.ini").find("\nPort=" + link + "\n"),
            std::string::npos);
}

// The simulator ended and started again on the same path, as an adapter unplugged and plugged
// back: the program finds the line again by itself.
TEST_F(MainWindowWithSimulatorTest, UnpluggedAndPluggedBackTheLinkComesBackByItself) {
  const std::string link = (folder_.path() / "tarvik-tty").string();
  const std::vector<std::string> options = {"--link", link};
  ASSERT_NO_FATAL_FAILURE(Open(options, kAutoConnectSettings, link));
  ASSERT_TRUE(window_->session().link_up());
  for (int cycle = 1; cycle <= 3; ++cycle) {
    SCOPED_TRACE(cycle);
    sim_->Signal(SIGTERM);
    ASSERT_EQ(sim_->ExitStatus(3000), 0);
    ASSERT_TRUE(StatusBecomes("Please check the communication", 5000))
        << LineText(ids::kStatusLine);
    EXPECT_FALSE(window_->session().link_up());

    std::string path;
    ASSERT_NO_FATAL_FAILURE(StartSimulator(options, path));
    ASSERT_TRUE(StatusBecomes("Communications equipment normal", 8000))
        << LineText(ids::kStatusLine);
    EXPECT_TRUE(window_->session().link_up());
  }
  // In step with the device that came back: a command is answered and shown.
  Click(ids::kHdmiButton);
  ASSERT_TRUE(StatusBecomes("Successful ", 5000)) << LineText(ids::kStatusLine);
  EXPECT_TRUE(QTest::qWaitFor([&] { return LineText(ids::kInfoLine) == "Input = HDMI"; }, 3000))
      << LineText(ids::kInfoLine);
  // Each hang-up left its error lines in the trace.
  EXPECT_NE(Trace().find(" Error\nGetLastError: Input/output error\n"), std::string::npos);
}

TEST_F(MainWindowOnAFastClockTest, SilentDeviceIsLostAndFoundAgain) {
  ASSERT_NO_FATAL_FAILURE(Open({}, kAutoConnectSettings));
  ASSERT_TRUE(window_->session().link_up());
  sim_->Signal(SIGUSR1);  // the device stops answering
  // Eight failed polls of about 2.3 s each, on the window's clock.
  ASSERT_TRUE(StatusBecomes("Please check the communication", 30000)) << LineText(ids::kStatusLine);
  EXPECT_FALSE(window_->session().link_up());
  sim_->Signal(SIGUSR1);
  ASSERT_TRUE(StatusBecomes("  ", 6000)) << LineText(ids::kStatusLine);
  EXPECT_TRUE(window_->session().link_up());
}

TEST_F(MainWindowWithSimulatorTest, SetIdIsAnsweredWithTheNewId) {
  ASSERT_NO_FATAL_FAILURE(Open({}, kAutoConnectSettings));
  ASSERT_TRUE(window_->session().link_up());
  Click(ids::kDeviceIdRadio1 + 3);  // "4": polls now go to an id nobody has
  // Answer Yes to the confirmation as soon as it is up.
  QTimer::singleShot(200, [] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box != nullptr) box->button(QMessageBox::Yes)->click();
  });
  Click(ids::kSetIdButton);
  ASSERT_TRUE(TraceHas("-> 7a 00 23 04", 8000)) << Trace();
  ASSERT_TRUE(TraceHas("<- 7a 04 23 04", 8000)) << Trace();
  EXPECT_TRUE(QTest::qWaitFor([&] { return window_->session().device_id() == 4; }, 3000));
  // The device now answers the polls under its new id.
  EXPECT_TRUE(TraceHas("<- 7a 04 01", 5000)) << Trace();
}

TEST_F(MainWindowOnAFastClockTest, FastMosaicSendsTheSecondScreenOfATwoByTwoWallAndClosesThePort) {
  ASSERT_NO_FATAL_FAILURE(Open({}, kAutoConnectSettings));  // 1920 x 1080, Tarvik-B
  ASSERT_TRUE(
      QTest::qWaitFor([&] { return window_->Control(ids::kFastMosaicButton)->isEnabled(); }, 3000));
  std::size_t traced_at_open = 0;
  std::size_t traced_before_set = 0;
  bool connect_shown_while_open = false;
  bool done = false;
  testing::WhenModalWidget([&](QWidget& widget) {
    auto* dialog = qobject_cast<FastMosaicDialog*>(&widget);
    if (dialog == nullptr || done) return false;
    if (traced_at_open == 0) traced_at_open = Trace().size();
    // Detect runs as the dialog opens; the clicks wait for its end.
    const auto click = [dialog](ControlId id) { dialog->ControlAs<QAbstractButton>(id).click(); };
    if (dialog->Exchanging() || !dialog->Control(fast_mosaic::kPresetRadios[5])->isEnabled())
      return false;
    done = true;
    connect_shown_while_open = window_->Control(ids::kConnectButton)->isEnabled() &&
                               !window_->Control(ids::kDisconnectButton)->isEnabled();
    click(fast_mosaic::kPresetRadios[5]);  // "2X2"
    click(CellControlId(CellControl::OutButton, 1));
    click(fast_mosaic::kAutoCalculateButton);
    traced_before_set = Trace().size();
    click(fast_mosaic::kInputSetButton);
    click(fast_mosaic::kExitButton);
    return true;
  });
  Click(ids::kFastMosaicButton);  // returns when the dialog has closed
  ASSERT_TRUE(done);
  EXPECT_TRUE(connect_shown_while_open);

  const std::string trace = Trace();
  // Detect's identity query went out while the dialog was open.
  EXPECT_NE(trace.find("-> 7a 01 01 00 00 00 00 00 00 00 00 00 7a", traced_at_open),
            std::string::npos)
      << trace;
  // OUT2 in Mode0: width 960, height 540, horizontal start 960, vertical start 0, each answered.
  const std::string set = trace.substr(traced_before_set);
  std::size_t at = 0;
  for (const char* frame :
       {"-> 7a 01 75 02 00 00 03 c0 00 00 00 00 cf", "<- 7a 01 75 02 00 00 03 c0",
        "-> 7a 01 77 02 00 00 02 1c 00 00 00 00 10", "<- 7a 01 77 02 00 00 02 1c",
        "-> 7a 01 71 02 00 00 03 c0 00 00 00 00 cb", "<- 7a 01 71 02 00 00 03 c0",
        "-> 7a 01 73 02 00 00 00 00 00 00 00 00 0a", "<- 7a 01 73 02 00 00 00 00"}) {
    at = set.find(frame, at);
    ASSERT_NE(at, std::string::npos) << frame << "\n" << set;
  }
  // Nobody else was on the line meanwhile.
  EXPECT_EQ(set.find("-> 7a 01 00 "), std::string::npos) << set;

  // The port is closed: the window says so, nothing polls, and Connect works again.
  EXPECT_TRUE(StatusBecomes("Fast Mosaic closed the port: Connect brings the panel back", 3000))
      << LineText(ids::kStatusLine);
  EXPECT_TRUE(window_->Control(ids::kConnectButton)->isEnabled());
  EXPECT_FALSE(window_->Control(ids::kDisconnectButton)->isEnabled());
  for (ControlId id : ids::kPanelControls)
    EXPECT_FALSE(window_->Control(id)->isEnabled()) << id;
  EXPECT_FALSE(window_->session().WorkersRunning());
  const std::size_t traced = Trace().size();
  QTest::qWait(1500);
  EXPECT_EQ(Trace().size(), traced);
  Click(ids::kConnectButton);
  EXPECT_EQ(LineText(ids::kStatusLine), "Communications equipment normal");
  EXPECT_TRUE(window_->session().WorkersRunning());
  EXPECT_TRUE(
      QTest::qWaitFor([&] { return window_->Control(ids::kFastMosaicButton)->isEnabled(); }, 3000));
}

// Whoever holds the line, on whatever thread its hold began, greys the panel and is named on the
// status line in the language of the moment; a press meanwhile is refused, not kept for later.
TEST_F(MainWindowWithSimulatorTest, WhoeverHoldsTheLineGreysThePanelAndIsNamed) {
  ASSERT_NO_FATAL_FAILURE(Open({}, kAutoConnectSettings));
  const auto enabled = [this](ControlId id) { return window_->Control(id)->isEnabled(); };
  ASSERT_TRUE(QTest::qWaitFor([&] { return enabled(ids::kV1Button); }, 3000));
  const std::string link_text = LineText(ids::kStatusLine);
  struct Row {
    ControlId language;
    LineHolder holder;
    const char* named;
    const char* place = "";  // a browser's address
  };
  for (const Row& row :
       {Row{ids::kChineseRadio, LineHolder::MosaicSetup, "串口被拼接设置窗口占用"},
        Row{ids::kEnglishRadio, LineHolder::Timer, "The line is held by the timed plans"},
        Row{ids::kEnglishRadio, LineHolder::FastMosaic,
            "The line is held by Fast Mosaic (browser, 192.168.1.40)", "192.168.1.40"}}) {
    SCOPED_TRACE(row.named);
    Click(row.language);
    LineLease held;
    std::thread([&] { held = window_->session().ClaimLine(row.holder, row.place); }).join();
    ASSERT_TRUE(held);
    // A choice of the operator's that the window took before it learnt of the hold.
    const PanelPress early = window_->panel().OnBrightnessSelected(3);
    ASSERT_EQ(early.kind, PanelPress::Kind::Stored);
    ASSERT_TRUE(StatusBecomes(row.named, 3000)) << LineText(ids::kStatusLine);
    ASSERT_TRUE(early.receipt->Outcome());
    EXPECT_EQ(early.receipt->Outcome()->outcome, CommandOutcome::Withdrawn);
    for (ControlId id : ids::kPanelControls)
      EXPECT_FALSE(enabled(id)) << id;
    EXPECT_FALSE(enabled(ids::kDisconnectButton));
    Click(ids::kV1Button);
    EXPECT_FALSE(window_->session().pending().Peek());

    const std::size_t traced = Trace().size();
    std::thread([&] { held.Release(); }).join();
    ASSERT_TRUE(QTest::qWaitFor([&] { return enabled(ids::kV1Button); }, 3000));
    EXPECT_EQ(LineText(ids::kStatusLine), link_text);
    EXPECT_TRUE(enabled(ids::kDisconnectButton));
    // The polls go on; the brightness and V1 never went out.
    const auto sent = [&](std::uint8_t kind) {
      char frame[16];
      std::snprintf(frame, sizeof frame, "-> 7a 01 %02x ", kind);
      return Trace().find(frame, traced) != std::string::npos;
    };
    EXPECT_TRUE(QTest::qWaitFor([&] { return sent(command::kIdentityQuery); }, 3000));
    EXPECT_FALSE(sent(command::kSetBrightness)) << Trace().substr(traced);
    EXPECT_FALSE(sent(SelectSourceByte(SourceCode::V1))) << Trace().substr(traced);
  }

  // A remote client's wall-layout job, started on the server's thread.
  remote::Host& host = ProgramOf(*window_).remote_host();
  std::optional<remote::Reply> started;
  host.StartLayoutJob(remote::LayoutJob::Save, "Stage A",
                      [&](const remote::Reply& reply) { started = reply; });
  ASSERT_TRUE(started);
  EXPECT_EQ(started->status, 202);
  ASSERT_TRUE(StatusBecomes("The line is held by the wall layouts", 3000))
      << LineText(ids::kStatusLine);
  EXPECT_FALSE(enabled(ids::kV1Button));
  EXPECT_FALSE(enabled(ids::kStartButton));
  std::optional<remote::Reply> disconnected;
  host.Disconnect([&](const remote::Reply& reply) { disconnected = reply; });
  ASSERT_TRUE(QTest::qWaitFor([&] { return disconnected.has_value(); }, 3000));
  EXPECT_EQ(disconnected->status, 409);
  EXPECT_EQ(disconnected->detail.value("held_by", ""), "wall-layouts");
  EXPECT_TRUE(window_->session().link_up());
}

// A day plan a few seconds ahead, "hh:mm:ss" as the settings file pads it, and its time of day.
struct SoonPlan {
  std::string record_time;
  int seconds_of_day;
};

std::optional<SoonPlan> PlanSecondsAhead(int ahead) {
  const LocalDateTime now = SystemClock().Now();
  const int due = now.hour * 3600 + now.minute * 60 + now.second + ahead;
  if (due >= 86400 - 5) return std::nullopt;  // it would fall on tomorrow
  char text[16];
  std::snprintf(text, sizeof text, "%2d:%2d:%2d", due / 3600, due / 60 % 60, due % 60);
  return SoonPlan{text, due};
}

TEST_F(MainWindowWithSimulatorTest, AutoStartedTimerCarriesOutADayPlanOnTime) {
  const std::optional<SoonPlan> plan = PlanSecondsAhead(6);
  if (!plan) GTEST_SKIP() << "too close to midnight";
  ASSERT_NO_FATAL_FAILURE(Open({},
                               "[CONNECT]\nConnectFlag=1\nStartTimerFlag=1\nDeviceID=1\n"
                               "[PLANCOUNT]\ndaytimecount=1\n[DAYTIME]\nTime0=" +
                                   plan->record_time + ",0,5\n"));
  ASSERT_TRUE(
      QTest::qWaitFor([&] { return ProgramOf(*window_).scheduler().TimerRunning(); }, 3000));
  EXPECT_TRUE(window_->Control(ids::kStopButton)->isEnabled());

  const auto result = [&] {
    return qobject_cast<QLabel*>(window_->Control(ids::kCurrentResultValue))->text();
  };
  ASSERT_TRUE(QTest::qWaitFor([&] { return result() == "Success"; }, 15000)) << Trace();
  // The source command's trace line starts with the time it was written.
  const std::string trace = Trace();
  const auto command = trace.find("-> 7a 01 17 00 00 00 00 00 00 00 00 00 6c");
  ASSERT_NE(command, std::string::npos) << trace;
  const std::size_t line = trace.rfind('\n', command) + 1;
  const int h = std::stoi(trace.substr(line, 2));
  const int m = std::stoi(trace.substr(line + 3, 2));
  const double s =
      std::stoi(trace.substr(line + 6, 2)) + std::stoi(trace.substr(line + 9, 3)) / 1000.0;
  const double late = h * 3600 + m * 60 + s - plan->seconds_of_day;
  std::printf("plan carried out %.3f s after its time\n", late);
  EXPECT_GE(late, 0.0);
  EXPECT_LE(late, 5.0);

  // Stop gives the link back to the workers, which poll again.
  Click(ids::kStopButton);
  EXPECT_FALSE(ProgramOf(*window_).scheduler().TimerRunning());
  EXPECT_TRUE(window_->session().WorkersRunning());
  EXPECT_TRUE(
      QTest::qWaitFor([&] { return window_->Control(ids::kStartButton)->isEnabled(); }, 3000));
}

TEST_F(MainWindowWithSimulatorTest, PlanAddedInTheProgramDialogIsCarriedOutByTheTimer) {
  ASSERT_NO_FATAL_FAILURE(Open({}, kAutoConnectSettings));
  ASSERT_TRUE(
      QTest::qWaitFor([&] { return window_->Control(ids::kProgramButton)->isEnabled(); }, 3000));
  std::optional<SoonPlan> plan;
  bool paused_while_open = false;
  std::string listed;
  testing::WhenModal<ProgramDialog>([&](ProgramDialog& dialog) {
    // Nothing goes over the link while the dialog is open.
    const std::size_t traced = Trace().size();
    QTest::qWait(1500);
    paused_while_open = Trace().size() == traced;
    PlanPageWidget& day = dialog.page(PlanKind::Day);
    testing::WhenModal<PlanEditorDialog>([&](PlanEditorDialog& editor) {
      plan = PlanSecondsAhead(4);
      if (plan) {
        const int due = plan->seconds_of_day;
        qobject_cast<QTimeEdit*>(editor.Control(plan_dialog::kTimePicker))
            ->setTime(QTime(due / 3600, due / 60 % 60, due % 60));
      }
      qobject_cast<QAbstractButton*>(editor.Control(plan_dialog::kHdmiRadio))->click();
      qobject_cast<QAbstractButton*>(editor.Control(plan_dialog::kOkButton))->click();
    });
    qobject_cast<QAbstractButton*>(day.Control(PageTraitsOf(PlanKind::Day).add_button))->click();
    if (day.list().topLevelItemCount() == 1)
      listed = day.list().topLevelItem(0)->text(3).toStdString();
    qobject_cast<QAbstractButton*>(dialog.Control(plan_dialog::kExitButton))->click();
  });
  Click(ids::kProgramButton);  // returns when the dialog has closed
  if (!plan) GTEST_SKIP() << "too close to midnight";
  EXPECT_TRUE(paused_while_open);
  EXPECT_EQ(listed, "HDMI");
  // The workers poll again.
  const std::size_t traced = Trace().size();
  EXPECT_TRUE(QTest::qWaitFor([&] { return Trace().size() > traced; }, 3000));
  const std::string file = testing::ReadFileBytes("Planinfo.ini");
  EXPECT_NE(file.find("Time0=" + plan->record_time + ",0,5"), std::string::npos) << file;

  // The panel is given back once the dialog's hold has ended and the workers have it again.
  ASSERT_TRUE(
      QTest::qWaitFor([&] { return window_->Control(ids::kStartButton)->isEnabled(); }, 3000));
  Click(ids::kStartButton);
  ASSERT_TRUE(ProgramOf(*window_).scheduler().TimerRunning());
  const auto result = [&] {
    return qobject_cast<QLabel*>(window_->Control(ids::kCurrentResultValue))->text();
  };
  ASSERT_TRUE(QTest::qWaitFor([&] { return result() == "Success"; }, 12000)) << Trace();
  EXPECT_NE(Trace().find("-> 7a 01 17 00 00 00 00 00 00 00 00 00 6c"), std::string::npos);
  Click(ids::kStopButton);
}

// The Program dialog's pages own the plans while it is open: a remote edit meanwhile is refused
// and writes nothing. Once it has closed, the same plan sent remotely to the file as it was
// before gives the very bytes the dialog wrote.
TEST_F(MainWindowWithSimulatorTest,
       RemotePlanEditsAreRefusedWhileTheProgramDialogIsOpenThenWriteItsBytes) {
  ASSERT_NO_FATAL_FAILURE(Open({}, kAutoConnectSettings));
  ASSERT_TRUE(
      QTest::qWaitFor([&] { return window_->Control(ids::kProgramButton)->isEnabled(); }, 3000));
  remote::PlanEdit edit;
  edit.op = remote::PlanEdit::Op::Add;
  edit.kind = static_cast<int>(PlanKind::Day);
  edit.plan = {{"time", "12:00:00"}, {"effect", "Cut"}, {"source", "HDMI"}};
  const auto send = [&] {
    std::optional<remote::Reply> reply;
    ProgramOf(*window_).remote_host().EditPlans(edit, [&](remote::Reply given) { reply = given; });
    // A cap for an answer that never comes, not a measure.
    if (!QTest::qWaitFor([&] { return reply.has_value(); }, 5000))
      return remote::Reply::Error(0, "no-answer", "");
    return *reply;
  };
  const std::string plan = "Time0=12: 0: 0,0,5";
  const std::string before = testing::ReadFileBytes("Planinfo.ini");
  remote::Reply while_open;
  std::string file_while_open;
  testing::WhenModal<ProgramDialog>([&](ProgramDialog& dialog) {
    while_open = send();
    file_while_open = testing::ReadFileBytes("Planinfo.ini");
    testing::WhenModal<PlanEditorDialog>([&](PlanEditorDialog& editor) {
      qobject_cast<QTimeEdit*>(editor.Control(plan_dialog::kTimePicker))->setTime(QTime(12, 0, 0));
      qobject_cast<QAbstractButton*>(editor.Control(plan_dialog::kHdmiRadio))->click();
      qobject_cast<QAbstractButton*>(editor.Control(plan_dialog::kOkButton))->click();
    });
    PlanPageWidget& day = dialog.page(PlanKind::Day);
    qobject_cast<QAbstractButton*>(day.Control(PageTraitsOf(PlanKind::Day).add_button))->click();
    qobject_cast<QAbstractButton*>(dialog.Control(plan_dialog::kExitButton))->click();
  });
  Click(ids::kProgramButton);  // returns when the dialog has closed
  EXPECT_EQ(while_open.status, 409);
  EXPECT_EQ(while_open.code, "line-held");
  EXPECT_EQ(while_open.detail.value("held_by", ""), "program");
  EXPECT_EQ(while_open.message, "the line is held by the Program dialog");
  EXPECT_EQ(file_while_open.find(plan), std::string::npos) << file_while_open;
  const std::string by_dialog = testing::ReadFileBytes("Planinfo.ini");
  ASSERT_NE(by_dialog.find(plan), std::string::npos) << by_dialog;

  std::ofstream("Planinfo.ini", std::ios::binary) << before;
  const remote::Reply after = send();
  EXPECT_EQ(after.code, "ok") << after.message;
  EXPECT_EQ(testing::ReadFileBytes("Planinfo.ini"), by_dialog);
}

TEST_F(MainWindowOnAFastClockTest, MosaicSetupReadsSetsAndSavesChannel1OfTheDevice) {
  ASSERT_NO_FATAL_FAILURE(Open({}, kAutoConnectSettings));
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return window_->Control(ids::kMosaicSetupButton)->isEnabled(); }, 3000));
  namespace setup = mosaic_setup;
  std::string after_opening, after_apply;
  std::vector<std::string> input_boxes;
  std::string refreshed_width, info;
  bool quiet_while_open = false;
  // Acts once the dialog's opening read-back is over: a wait inside one of its exchanges would
  // hold that exchange up.
  testing::WhenModalWidget([&](QWidget& widget) {
    auto* dialog = qobject_cast<MosaicSetupDialog*>(&widget);
    if (dialog == nullptr || dialog->Busy()) return false;
    const auto box = [dialog](ControlId id) -> QLineEdit& {
      return dialog->ControlAs<QLineEdit>(id);
    };
    const auto click = [dialog](ControlId id) { dialog->ControlAs<QAbstractButton>(id).click(); };
    after_opening = Trace();
    for (int k = 0; k < 4; ++k)
      input_boxes.push_back(box(setup::kEditBoxes[k]).text().toStdString());
    // Nobody else uses the line while the dialog is open.
    QTest::qWait(1500);
    quiet_while_open = Trace() == after_opening;

    box(setup::kEditBoxes[0]).setText("960");
    click(setup::kSavingButtons[0]);
    after_apply = Trace();
    click(setup::kRefreshButton);
    refreshed_width = box(setup::kEditBoxes[0]).text().toStdString();
    info = box(setup::kInfoLine).text().toStdString();
    click(setup::kSaveButton);
    click(setup::kExitButton);
    return true;
  });
  Click(ids::kMosaicSetupButton);  // returns when the dialog has closed

  // The two reads of channel 1 in Mode0, each answered, at 1920 x 1080.
  const auto input_read = after_opening.find("-> 7a 01 9f 00 00 00 00 00 00 00 00 00 e4");
  ASSERT_NE(input_read, std::string::npos) << after_opening;
  const auto output_read = after_opening.find("-> 7a 01 df 00 00", input_read);
  ASSERT_NE(output_read, std::string::npos) << after_opening;
  EXPECT_NE(after_opening.find("<- 7a 01 df 00 20 00 08 00 80 07 38 04", output_read),
            std::string::npos);
  EXPECT_EQ(input_boxes, (std::vector<std::string>{"1920", "1080", "0", "0"}));
  EXPECT_TRUE(quiet_while_open);
  // The width goes out big-endian; the next read answers it little-endian.
  EXPECT_NE(after_apply.find("-> 7a 01 75 01 00 00 03 c0", after_opening.size()), std::string::npos)
      << after_apply;
  EXPECT_EQ(refreshed_width, "960");
  EXPECT_EQ(info, "Set Successfully");
  EXPECT_EQ(testing::ReadFileBytes("Planinfo.ini"),
            "[CONNECT]\nConnectFlag=1\nStartTimerFlag=0\nDeviceID=1\nPort=" +
                window_->session().PortName() +
                "\n"
                "[OUTFORMAT]\nOutFormat=3\n[MODE0]\nIn1=960,1080,0,0\nOut1=1920,1080,0,0\n");
  // The workers poll again.
  const std::size_t traced = Trace().size();
  EXPECT_TRUE(QTest::qWaitFor(
      [&] { return Trace().find("-> 7a 01 01", traced) != std::string::npos; }, 3000));
}

// Closes the connecting box, as Escape does, once `when` holds; records whether the connect
// sequence was still running then.
class EarlyClose {
 public:
  explicit EarlyClose(std::function<bool()> when) {
    QObject::connect(&timer_, &QTimer::timeout, [this, when = std::move(when)] {
      auto* box = qobject_cast<QDialog*>(QApplication::activeModalWidget());
      if (box == nullptr || !when()) return;
      timer_.stop();
      closed_ = true;
      box->reject();
    });
    timer_.start(10);
  }
  bool closed() const { return closed_; }

 private:
  QTimer timer_;
  bool closed_ = false;
};

constexpr const char* kAutoStartSettings =
    "[CONNECT]\nConnectFlag=1\nStartTimerFlag=1\nDeviceID=1\n";

TEST_F(MainWindowWithSimulatorTest, BoxClosedEarlyWithTheLinkUpStartsTheTimerAfterTheConnect) {
  // Each answer comes late, so the status query is still under way when the box closes.
  std::atomic<bool> connecting_at_close{false};
  EarlyClose early([&] {
    if (!window_->session().link_up()) return false;
    connecting_at_close = window_->session().Connecting();
    return true;
  });
  ASSERT_NO_FATAL_FAILURE(Open({"--delay", "1500"}, kAutoStartSettings));
  ASSERT_TRUE(early.closed());
  EXPECT_TRUE(connecting_at_close);
  EXPECT_TRUE(
      QTest::qWaitFor([&] { return ProgramOf(*window_).scheduler().TimerRunning(); }, 8000));
  EXPECT_FALSE(window_->session().WorkersRunning());
}

TEST_F(MainWindowWithSimulatorTest, BoxClosedWithTheLinkUpStartsNoTimerWhenTheStatusThenFails) {
  EarlyClose early([&] { return window_->session().link_up().load(); });
  // Handshake, identity, then the status query goes unanswered.
  ASSERT_NO_FATAL_FAILURE(Open({"--drop-every", "3"}, kAutoStartSettings));
  ASSERT_TRUE(early.closed());
  ASSERT_TRUE(StatusBecomes("Communication is not normal", 8000)) << LineText(ids::kStatusLine);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !window_->session().Connecting(); }, 1000));
  QTest::qWait(300);
  EXPECT_FALSE(ProgramOf(*window_).scheduler().TimerRunning());
  EXPECT_FALSE(window_->session().link_up());
  EXPECT_TRUE(window_->Control(ids::kConnectButton)->isEnabled());
}

TEST_F(MainWindowWithSimulatorTest, BoxClosedBeforeTheLinkIsUpStartsNoTimer) {
  EarlyClose early([] { return true; });
  ASSERT_NO_FATAL_FAILURE(Open({"--delay", "500"}, kAutoStartSettings));
  ASSERT_TRUE(early.closed());
  ASSERT_FALSE(window_->session().link_up());
  // The connect goes on and succeeds; the timer stays off.
  ASSERT_TRUE(QTest::qWaitFor([&] { return window_->session().WorkersRunning(); }, 8000));
  QTest::qWait(300);
  EXPECT_FALSE(ProgramOf(*window_).scheduler().TimerRunning());
}

// --- The line hangs up while the timer or a dialog holds it ---

TEST_F(MainWindowWithSimulatorTest, TheTimersNextPlanBringsBackALineThatHungUpAndGoesOut) {
  const std::optional<SoonPlan> plan = PlanSecondsAhead(8);
  if (!plan) GTEST_SKIP() << "too close to midnight";
  const std::string link = (folder_.path() / "tarvik-tty").string();
  const std::vector<std::string> options = {"--link", link};
  ASSERT_NO_FATAL_FAILURE(Open(options,
                               "[CONNECT]\nConnectFlag=1\nStartTimerFlag=1\nDeviceID=1\n"
                               "[PLANCOUNT]\ndaytimecount=1\n[DAYTIME]\nTime0=" +
                                   plan->record_time + ",0,5\n",
                               link));
  ASSERT_TRUE(
      QTest::qWaitFor([&] { return ProgramOf(*window_).scheduler().TimerRunning(); }, 3000));
  const std::size_t traced = Trace().size();
  ASSERT_NO_FATAL_FAILURE(ReplugSimulator(options));

  const auto result = [&] {
    return qobject_cast<QLabel*>(window_->Control(ids::kCurrentResultValue))->text();
  };
  ASSERT_TRUE(QTest::qWaitFor([&] { return result() == "Success"; }, 20000)) << Trace();
  // The plan found the line hung up; the connect sequence greeted the device on the line opened
  // again, and the plan went out once more and was answered.
  const std::string after = Trace().substr(traced);
  const auto failed = after.find("WriteFile Error");
  ASSERT_NE(failed, std::string::npos) << after;
  const auto handshake = after.find("-> 7a 01 3e 56 56 56", failed);
  ASSERT_NE(handshake, std::string::npos) << after;
  const auto command = after.find("-> 7a 01 17 00 00 00 00 00 00 00 00 00 6c", handshake);
  ASSERT_NE(command, std::string::npos) << after;
  EXPECT_NE(after.find("<- 7a 01 17", command), std::string::npos) << after;
  EXPECT_EQ(LineText(ids::kStatusLine), "Communications equipment normal");
  EXPECT_TRUE(ProgramOf(*window_).scheduler().TimerRunning());
}

TEST_F(MainWindowWithSimulatorTest, MosaicSetupsNextReadBringsBackALineThatHungUp) {
  const std::string link = (folder_.path() / "tarvik-tty").string();
  const std::vector<std::string> options = {"--link", link};
  ASSERT_NO_FATAL_FAILURE(Open(options, kAutoConnectSettings, link));
  ASSERT_TRUE(QTest::qWaitFor(
      [&] { return window_->Control(ids::kMosaicSetupButton)->isEnabled(); }, 3000));
  namespace setup = mosaic_setup;
  std::vector<std::string> infos;
  std::string width;
  std::size_t traced = 0;
  testing::WhenModalWidget([&](QWidget& widget) {
    auto* dialog = qobject_cast<MosaicSetupDialog*>(&widget);
    if (dialog == nullptr || dialog->Busy()) return false;
    ReplugSimulator(options);
    traced = Trace().size();
    auto& info = dialog->ControlAs<QLineEdit>(setup::kInfoLine);
    QObject::connect(&info, &QLineEdit::textChanged,
                     [&infos](const QString& text) { infos.push_back(text.toStdString()); });
    dialog->ControlAs<QAbstractButton>(setup::kRefreshButton).click();
    width = dialog->ControlAs<QLineEdit>(setup::kEditBoxes[0]).text().toStdString();
    dialog->ControlAs<QAbstractButton>(setup::kExitButton).click();
    return true;
  });
  Click(ids::kMosaicSetupButton);  // returns when the dialog has closed

  EXPECT_EQ(infos, (std::vector<std::string>{"Link lost, reconnecting...", "Link restored",
                                             "Set Successfully"}));
  EXPECT_EQ(width, "1920");
  // The read went out again after the connect sequence, and was answered.
  const std::string after = Trace().substr(traced);
  const auto handshake = after.find("-> 7a 01 3e 56 56 56");
  ASSERT_NE(handshake, std::string::npos) << after;
  EXPECT_NE(after.find("<- 7a 01 9f", handshake), std::string::npos) << after;
  EXPECT_NE(after.find("<- 7a 01 df", handshake), std::string::npos) << after;
}

TEST_F(MainWindowWithSimulatorTest, FastMosaicsNextDetectBringsBackALineThatHungUp) {
  const std::string link = (folder_.path() / "tarvik-tty").string();
  const std::vector<std::string> options = {"--link", link};
  ASSERT_NO_FATAL_FAILURE(Open(options, kAutoConnectSettings, link));
  ASSERT_TRUE(
      QTest::qWaitFor([&] { return window_->Control(ids::kFastMosaicButton)->isEnabled(); }, 3000));
  bool detected = false;
  std::string caption;
  std::string message;
  std::size_t traced = 0;
  testing::WhenModalWidget([&](QWidget& widget) {
    auto* dialog = qobject_cast<FastMosaicDialog*>(&widget);
    // Detect runs as the dialog opens; the layout controls are enabled once it has the device.
    if (dialog == nullptr || dialog->Exchanging() ||
        !dialog->Control(fast_mosaic::kPresetRadios[5])->isEnabled())
      return false;
    ReplugSimulator(options);
    traced = Trace().size();
    // A failed Detect says so in a message box.
    testing::AnswerNextMessageBox(QMessageBox::Ok, &message);
    dialog->ControlAs<QAbstractButton>(fast_mosaic::kDetectButton).click();
    detected = dialog->Control(fast_mosaic::kPresetRadios[5])->isEnabled();
    caption = dialog->windowTitle().toStdString();
    dialog->ControlAs<QAbstractButton>(fast_mosaic::kExitButton).click();
    return true;
  });
  Click(ids::kFastMosaicButton);  // returns when the dialog has closed

  EXPECT_TRUE(detected);
  EXPECT_EQ(message, "");
  EXPECT_EQ(caption, "Fast Mosaic - link restored");
  const std::string after = Trace().substr(traced);
  const auto handshake = after.find("-> 7a 01 3e 56 56 56");
  ASSERT_NE(handshake, std::string::npos) << after;
  EXPECT_NE(after.find("<- 7a 01 01", handshake), std::string::npos) << after;
}

}  // namespace
}  // namespace tarvik
