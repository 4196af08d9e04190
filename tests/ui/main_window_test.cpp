// The main window offscreen: its layout from dialog units, its start-up state from the settings
// file, the side panel switch, the language switch and a screenshot in each language.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QStyle>
#include <QTest>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <functional>

#include "app/main_window_ids.h"
#include "app/port_texts.h"
#include "app/window/main_window_table.h"
#include "app/window/port_list_box.h"
#include "app/window/qt_translation.h"
#include "link/serial_port_list.h"
#include "mosaic/mosaic_setup_ids.h"
#include "mosaic/window/mosaic_setup_dialog.h"
#include "platform/qt/message_box.h"
#include "programs/window_program.h"
#include "tests/support/temp_folder.h"
#include "tests/ui/ui_checks.h"

namespace tarvik {
namespace {

namespace ids = main_window;

// A window in a folder of its own, so each test has its own Planinfo.ini.
class MainWindowTest : public ::testing::Test {
 protected:
  void SetUp() override { trace_ = std::fopen("/dev/null", "w"); }
  void TearDown() override {
    window_.reset();
    std::fclose(trace_);
  }

  // Opens the window on a port that does not exist, after writing `settings` when given.
  void Open(const std::string& settings = {}) {
    if (!settings.empty()) std::ofstream("Planinfo.ini") << settings;
    window_ = MakeMainWindow("/dev/tarvik-no-such-port", kSettingsFilePath, trace_);
    window_->show();
    window_->StartUp();
    QCoreApplication::processEvents();  // apply the posted control changes
  }

  QWidget* W(ControlId id) const { return window_->Control(id); }
  bool Checked(ControlId id) const { return qobject_cast<QAbstractButton*>(W(id))->isChecked(); }
  std::string Text(ControlId id) const {
    QWidget* widget = W(id);
    if (auto* b = qobject_cast<QAbstractButton*>(widget)) return b->text().toStdString();
    if (auto* l = qobject_cast<QLabel*>(widget)) return l->text().toStdString();
    if (auto* g = qobject_cast<QGroupBox*>(widget)) return g->title().toStdString();
    if (auto* e = qobject_cast<QLineEdit*>(widget)) return e->text().toStdString();
    if (auto* c = qobject_cast<QComboBox*>(widget)) return c->currentText().toStdString();
    return {};
  }

  testing::TempFolder folder_{"tarvik-ui"};
  testing::CurrentFolder current_{folder_.path()};
  std::FILE* trace_ = nullptr;
  std::unique_ptr<MainWindow> window_;
};

TEST_F(MainWindowTest, OpensNarrowFromItsDialogUnits) {
  Open();
  // 620 x 144 dialog units with base units 7 x 13, less the 285-pixel side panel.
  EXPECT_EQ(window_->size(), QSize(1085 - 285, 234));
  EXPECT_EQ(W(ids::kConnectButton)->geometry(), QRect(12, 89, 86, 23));  // 7,55 49x14
  EXPECT_EQ(W(ids::kExitButton)->geometry(), QRect(669, 206, 96, 20));   // 382,127 55x12
  EXPECT_EQ(window_->windowTitle().toStdString(), "Solvane Tarvik Processor Controller(V2.63)");

  QAbstractButton* widen = qobject_cast<QAbstractButton*>(W(ids::kWidenButton));
  for (const char* text : {"<<", ">>"}) {
    widen->click();
    QCoreApplication::processEvents();
    EXPECT_EQ(widen->text().toStdString(), text);
  }
  EXPECT_EQ(window_->width(), 800);
  widen->click();
  EXPECT_EQ(window_->width(), 1085);
}

TEST_F(MainWindowTest, StartsDisconnectedWithoutSettings) {
  Open();
  EXPECT_TRUE(Checked(ids::kEnglishRadio));
  EXPECT_FALSE(Checked(ids::kChineseRadio));
  EXPECT_TRUE(Checked(ids::kDeviceIdRadio1));
  EXPECT_EQ(Text(ids::kDeviceIdList), "1");
  EXPECT_EQ(window_->session().device_id(), 1);  // the id the window shows
  EXPECT_FALSE(W(ids::kStartTimerBox)->isEnabled());
  EXPECT_TRUE(W(ids::kConnectButton)->isEnabled());
  EXPECT_FALSE(W(ids::kDisconnectButton)->isEnabled());
  for (ControlId id : ids::kPanelControls)
    EXPECT_FALSE(W(id)->isEnabled()) << id;
  for (ControlId id : {ids::kDayBox, ids::kWeekBox, ids::kMonthBox, ids::kOnceBox, ids::kAllBox})
    EXPECT_TRUE(Checked(id)) << id;
  for (ControlId id : {ids::kV1Indicator, ids::kHdmiIndicator, ids::kCutIndicator})
    EXPECT_TRUE(W(id)->isHidden()) << id;
  EXPECT_EQ(Text(ids::kNoteLabel), "Note:");
}

// What the list and radios show is the id frames go to, AutoConnect or not.
TEST_F(MainWindowTest, StartUpShowsTheStoredDeviceId) {
  struct Case {
    const char* connect_flag;
    const char* device_id;
    std::uint8_t id;
    std::string list_text;
    int radio;  // 0: none
  };
  for (const Case& c :
       {Case{"1", "3", 3, "3", 3}, Case{"1", "7", 7, "7", 0}, Case{"0", "4", 4, "4", 4},
        Case{"0", "200", 200, "200", 0}, Case{"0", "0", 1, "1", 1}, Case{"1", "0", 1, "1", 1}}) {
    SCOPED_TRACE(std::string(c.connect_flag) + " " + c.device_id);
    Open(std::string("[CONNECT]\nConnectFlag=") + c.connect_flag +
         "\nStartTimerFlag=0\nDeviceID=" + c.device_id + "\n");
    EXPECT_EQ(window_->session().device_id(), c.id);
    EXPECT_EQ(Text(ids::kDeviceIdList), c.list_text);
    for (int k = 1; k <= 6; ++k)
      EXPECT_EQ(Checked(ids::kDeviceIdRadio1 + k - 1), k == c.radio);
    const bool auto_connect = std::string(c.connect_flag) == "1";
    // The auto-connect ran on a port that does not exist.
    EXPECT_EQ(Text(ids::kStatusLine), auto_connect ? "Open Com Port fail: no such device" : "");
    EXPECT_EQ(W(ids::kStartTimerBox)->isEnabled(), auto_connect);
    window_.reset();
  }
}

// The port list at start-up: a PORT given wins, else the port the settings file kept, shown as
// it was kept even when it is gone now (the connect then says so).
TEST_F(MainWindowTest, StartUpShowsTheKeptPortUnlessAPortIsGiven) {
  struct Case {
    const char* settings;
    std::string given;
    std::string shown;  // empty: the port the system names, as without settings
  };
  const std::string by_id = "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A10K1234-if00-port0";
  const Case cases[] = {
      {"[CONNECT]\nDeviceID=1\n", "", ""},
      {"[CONNECT]\nPort=\n", "", ""},
      {"[CONNECT]\nPort=/dev/tarvik-gone\n", "", "/dev/tarvik-gone"},
      {"[CONNECT]\nConnectFlag=0\nPort=COM7\n", "", "COM7"},
      {"[CONNECT]\nPort=/dev/tarvik-gone\n", "/dev/ttyUSB3", "/dev/ttyUSB3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.settings);
    std::ofstream("Planinfo.ini") << c.settings;
    window_ = MakeMainWindow(c.given, kSettingsFilePath, trace_);
    window_->StartUp();
    const std::string shown = Text(ids::kPortList);
    const std::string system = FindSerialPort(window_->port_list().ports());
    EXPECT_EQ(shown, !c.shown.empty() ? c.shown : system.empty() ? "COM1" : system);
    window_.reset();
  }
  std::ofstream("Planinfo.ini") << "[CONNECT]\nPort=" << by_id << "\n";
  window_ = MakeMainWindow("", kSettingsFilePath, trace_);
  window_->StartUp();
  EXPECT_EQ(Text(ids::kPortList), by_id);
}

// The line shows the start of a longer text only when it has the focus: each cause must fit.
TEST_F(MainWindowTest, EveryOpenFailureFitsTheStatusLine) {
  Open();
  auto* line = qobject_cast<QLineEdit*>(W(ids::kStatusLine));
  const int room =
      line->contentsRect().width() - 2 * line->style()->pixelMetric(QStyle::PM_DefaultFrameWidth);
  for (OpenFailure cause : {OpenFailure::kNoSuchDevice, OpenFailure::kPermissionDenied,
                            OpenFailure::kBusy, OpenFailure::kNotSerialPort}) {
    for (Language language : {Language::Chinese, Language::English}) {
      const QString text = QString::fromStdString(port_texts::OpenPortFailedText(cause, language));
      EXPECT_LT(line->fontMetrics().horizontalAdvance(text), room) << text.toStdString();
    }
  }
}

// The settings file the command line chose, in a configuration folder that is not there yet.
TEST_F(MainWindowTest, TheSettingsFolderIsMadeByTheFirstChange) {
  const std::filesystem::path settings =
      folder_.path() / "config" / "tarvik-control" / "Planinfo.ini";
  window_ = MakeMainWindow("/dev/tarvik-no-such-port", settings, trace_);
  window_->show();
  window_->StartUp();
  EXPECT_FALSE(std::filesystem::exists(folder_.path() / "config"));
  qobject_cast<QAbstractButton*>(W(ids::kAutoConnectBox))->click();
  EXPECT_EQ(testing::ReadFileBytes(settings),
            "[CONNECT]\r\nConnectFlag=1\r\nStartTimerFlag=0\r\nDeviceID=1\r\n");
  EXPECT_FALSE(std::filesystem::exists("Planinfo.ini"));
}

TEST_F(MainWindowTest, AutoConnectBoxWritesTheSettings) {
  Open();
  qobject_cast<QAbstractButton*>(W(ids::kAutoConnectBox))->click();
  QCoreApplication::processEvents();
  EXPECT_TRUE(W(ids::kStartTimerBox)->isEnabled());
  std::ifstream in("Planinfo.ini");
  std::string text((std::istreambuf_iterator<char>(in)), {});
  EXPECT_EQ(text, "[CONNECT]\r\nConnectFlag=1\r\nStartTimerFlag=0\r\nDeviceID=1\r\n");
}

// Qt's own texts follow the language switch: the buttons of a message box read Chinese while the
// window does, English again after.
TEST_F(MainWindowTest, MessageBoxButtonsSpeakTheWindowsLanguage) {
  Open();
  const QtTranslation qt_texts(*window_);
  if (!qt_texts.HasChinese()) {
    GTEST_SKIP() << "Qt's Chinese translation qtbase_zh_CN.qm is not in "
                 << QtTranslation::DefaultFolder().toStdString()
                 << " (Debian package qt6-translations-l10n)";
  }
  // The Exit question's buttons, as the operator reads them.
  const auto buttons = [this] {
    std::string texts;
    testing::WhenModal<QMessageBox>([&texts](QMessageBox& box) {
      texts = (box.button(QMessageBox::Yes)->text() + "|" + box.button(QMessageBox::No)->text())
                  .toStdString();
      box.button(QMessageBox::No)->click();
    });
    qobject_cast<QAbstractButton*>(W(ids::kExitButton))->click();
    return texts;
  };
  EXPECT_EQ(buttons(), "&Yes|&No");
  qobject_cast<QAbstractButton*>(W(ids::kChineseRadio))->click();
  EXPECT_EQ(buttons(), "是(&Y)|否(&N)");
  std::string shown;
  testing::WhenModal<QMessageBox>([&shown](QMessageBox& box) {
    shown = box.button(QMessageBox::Ok)->text().toStdString();
    box.button(QMessageBox::Ok)->click();
  });
  ShowInformation(window_.get(), "", "");
  EXPECT_EQ(shown, "确定");
  qobject_cast<QAbstractButton*>(W(ids::kEnglishRadio))->click();
  EXPECT_EQ(buttons(), "&Yes|&No");
}

// Answers the next message box with `button` as soon as it is up. It waits for the box, as a
// local event loop may run first (a blocking call before the box, for example).
TEST_F(MainWindowTest, ExitAsksButEscapeEndsAtOnce) {
  Open();
  std::string asked;
  testing::AnswerNextMessageBox(QMessageBox::No, &asked);
  qobject_cast<QAbstractButton*>(W(ids::kExitButton))->click();
  EXPECT_EQ(asked, "System Information|Are you sure want to Exit? ");
  EXPECT_TRUE(window_->isVisible());

  // The title bar's close asks the same, in the language of the moment.
  qobject_cast<QAbstractButton*>(W(ids::kChineseRadio))->click();
  testing::AnswerNextMessageBox(QMessageBox::No, &asked);
  window_->close();
  EXPECT_EQ(asked, "系统提示 |确认退出? ");
  EXPECT_TRUE(window_->isVisible());

  QTest::keyClick(window_.get(), Qt::Key_Escape);
  EXPECT_FALSE(window_->isVisible());
}

// As in a Windows dialog: Enter presses a focused push button, does nothing on a check box or a
// radio, and anywhere else is the OK command that ends the program.
TEST_F(MainWindowTest, EnterPressesOnlyAPushButton) {
  const struct {
    const char* name;
    ControlId focused;
    std::function<bool()> holds;
  } cases[] = {
      {"AutoConnect check box", ids::kAutoConnectBox,
       [this] {
         return !Checked(ids::kAutoConnectBox) && !std::filesystem::exists("Planinfo.ini") &&
                window_->isVisible();
       }},
      {"Chinese radio", ids::kChineseRadio,
       [this] {
         return !Checked(ids::kChineseRadio) && window_->language() == Language::English &&
                window_->isVisible();
       }},
      {"device id radio 2", ids::kDeviceIdRadio1 + 1,
       [this] {
         return !Checked(ids::kDeviceIdRadio1 + 1) && Checked(ids::kDeviceIdRadio1) &&
                window_->isVisible();
       }},
      {"the >> push button", ids::kWidenButton,
       [this] { return Text(ids::kWidenButton) == "<<" && window_->isVisible(); }},
      {"the status line", ids::kStatusLine, [this] { return !window_->isVisible(); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Open();
    W(c.focused)->setFocus();
    QTest::keyClick(W(c.focused), Qt::Key_Return);
    QCoreApplication::processEvents();
    EXPECT_TRUE(c.holds());
    window_.reset();
  }
}

TEST_F(MainWindowTest, TimerBoxesReachTheSchedulerAndStartNeedsAKind) {
  Open();
  const auto click = [this](ControlId id) {
    qobject_cast<QAbstractButton*>(W(id))->click();
    QCoreApplication::processEvents();
  };
  // The All box's first click leaves everything ticked, the second clears it all.
  click(ids::kAllBox);
  EXPECT_TRUE(Checked(ids::kDayBox));
  EXPECT_TRUE(Checked(ids::kAllBox));
  click(ids::kAllBox);
  for (ControlId id : {ids::kDayBox, ids::kWeekBox, ids::kMonthBox, ids::kOnceBox, ids::kAllBox})
    EXPECT_FALSE(Checked(id)) << id;
  EXPECT_FALSE(ProgramOf(*window_).scheduler().KindTicked(PlanKind::Once));

  click(ids::kWeekBox);
  EXPECT_TRUE(ProgramOf(*window_).scheduler().KindTicked(PlanKind::Week));
  click(ids::kWeekBox);
  EXPECT_FALSE(ProgramOf(*window_).scheduler().KindTicked(PlanKind::Week));

  // As if connected: Start with only All ticked names what is missing and starts nothing.
  click(ids::kAllBox);
  for (ControlId id : ids::kPlanKindBoxes)
    qobject_cast<QAbstractButton*>(W(id))->setChecked(false);
  ASSERT_TRUE(Checked(ids::kAllBox));
  W(ids::kStartButton)->setEnabled(true);
  std::string shown;
  testing::AnswerNextMessageBox(QMessageBox::Ok, &shown);
  click(ids::kStartButton);
  EXPECT_EQ(shown, "TarvikControl|请选定要启动的定时器");
  EXPECT_FALSE(ProgramOf(*window_).scheduler().TimerRunning());
  EXPECT_FALSE(W(ids::kStopButton)->isEnabled());
}

TEST_F(MainWindowTest, MosaicSetupWithoutAResolutionIsTheDemonstrationAfterANotice) {
  Open();
  const struct {
    ControlId radio;
    const char* notice;
    const char* caption;
  } cases[] = {
      {ids::kEnglishRadio,
       "TarvikControl|Poor communication can not be the screen size settings, set the effect for "
       "demonstration purposes only",
       "Mosaic setup"},
      {ids::kChineseRadio, "TarvikControl|当前通讯不畅，无法进行屏幕尺寸设置,设置效果仅供演示",
       "拼接设置"},
  };
  for (const auto& c : cases) {
    qobject_cast<QAbstractButton*>(W(c.radio))->click();
    // No identity reply has come: the button is enabled here by hand, as a link that never
    // named a resolution would leave it.
    W(ids::kMosaicSetupButton)->setEnabled(true);
    std::string notice;
    testing::AnswerNextMessageBox(QMessageBox::Ok, &notice);
    std::string caption;
    bool demonstration = false;
    testing::WhenModal<MosaicSetupDialog>([&](MosaicSetupDialog& dialog) {
      caption = dialog.windowTitle().toStdString();
      demonstration = !dialog.Control(mosaic_setup::kModeRadios[0])->isEnabled() &&
                      dialog.ControlAs<QLabel>(mosaic_setup::kInputCorner).text() == "(1024,768)";
      dialog.ControlAs<QAbstractButton>(mosaic_setup::kExitButton).click();
    });
    qobject_cast<QAbstractButton*>(W(ids::kMosaicSetupButton))->click();
    EXPECT_EQ(notice, c.notice);
    EXPECT_EQ(caption, c.caption);
    EXPECT_TRUE(demonstration);
  }
}

TEST_F(MainWindowTest, ScreenshotsInBothLanguages) {
  Open();
  qobject_cast<QAbstractButton*>(W(ids::kWidenButton))->click();
  for (const auto& [radio, name] :
       {std::pair{ids::kEnglishRadio, "english"}, std::pair{ids::kChineseRadio, "chinese"}}) {
    qobject_cast<QAbstractButton*>(W(radio))->click();
    QCoreApplication::processEvents();
    testing::ExpectEveryGlyph(*window_);
    testing::SaveScreenshot(*window_, std::string("main-window-") + name);
  }
  EXPECT_EQ(window_->language(), Language::Chinese);
  EXPECT_EQ(window_->windowTitle().toStdString(), "澜星Tarvik控制软件(V2.63)");
  EXPECT_EQ(Text(ids::kConnectButton), "连接");
  EXPECT_EQ(Text(ids::kV1Button), "V1");
}

// A settings file the window cannot write: the status line says so in the language of the
// moment, and the boxes show what the file holds.
TEST_F(MainWindowTest, AFailedSaveOfTheConnectSettingsIsToldOnTheStatusLine) {
  const std::string settings = "[CONNECT]\r\nConnectFlag=0\r\nStartTimerFlag=0\r\nDeviceID=0\r\n";
  std::ofstream("Planinfo.ini", std::ios::binary) << settings;
  ASSERT_EQ(::chmod("Planinfo.ini", 0444), 0);
  Open();
  const auto click = [this](ControlId id) {
    qobject_cast<QAbstractButton*>(W(id))->click();
    QCoreApplication::processEvents();
  };

  click(ids::kAutoConnectBox);
  EXPECT_EQ(Text(ids::kStatusLine), "Planinfo.ini is read-only: the change is not saved");
  EXPECT_FALSE(Checked(ids::kAutoConnectBox));
  EXPECT_FALSE(W(ids::kStartTimerBox)->isEnabled());

  click(ids::kChineseRadio);
  click(ids::kAutoConnectBox);
  EXPECT_EQ(Text(ids::kStatusLine), "Planinfo.ini 为只读文件：修改未保存");
  EXPECT_FALSE(Checked(ids::kAutoConnectBox));

  // Connect still connects; its save of the new device id is told after the connect sequence's
  // own text.
  click(ids::kDeviceIdRadio1 + 2);
  click(ids::kConnectButton);
  const std::string status = Text(ids::kStatusLine);
  EXPECT_TRUE(status.starts_with("打开串口失败")) << status;
  EXPECT_TRUE(status.ends_with(" | Planinfo.ini 为只读文件：修改未保存")) << status;
  EXPECT_EQ(testing::ReadFileBytes("Planinfo.ini"), settings);
}

// Whatever the name holds is looked at, never opened: the window comes up and says why the
// settings are not there.
TEST_F(MainWindowTest, SettingsThatAreNotAFileDoNotHoldTheStartUp) {
  struct Case {
    const char* what;
    std::function<void()> make;
  };
  const Case cases[] = {
      {"FIFO", [] { ASSERT_EQ(::mkfifo("Planinfo.ini", 0644), 0); }},
      {"link to /dev/zero", [] { std::filesystem::create_symlink("/dev/zero", "Planinfo.ini"); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove("Planinfo.ini");
    c.make();
    Open();
    EXPECT_EQ(Text(ids::kStatusLine), "Planinfo.ini is not a regular file: not read, not saved");
    EXPECT_FALSE(Checked(ids::kAutoConnectBox));
    qobject_cast<QAbstractButton*>(W(ids::kAutoConnectBox))->click();
    QCoreApplication::processEvents();
    EXPECT_FALSE(Checked(ids::kAutoConnectBox));
    EXPECT_FALSE(std::filesystem::is_regular_file(std::filesystem::symlink_status("Planinfo.ini")));
    window_.reset();
  }
}

}  // namespace
}  // namespace tarvik
