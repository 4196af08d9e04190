// What the window says about ports: why the connect sequence could not open one, and what each
// port of the port list is.

#include "app/port_texts.h"

#include <gtest/gtest.h>

#include <string>

#include "app/link_session.h"
#include "app/main_window_ids.h"
#include "tests/support/fake_view.h"
#include "tests/support/scripted_line.h"
#include "tests/support/scripted_port.h"
#include "tests/support/virtual_clock.h"

namespace tarvik {
namespace {

// Runs each row of two tables in Chinese and in English. The first test drives a LinkSession over
// a scripted line that refuses to open and reads the resulting text from the fake view's status
// line; the second calls PortDescription directly. One session serves all rows of the first table,
// so each pass has to set the language and the cause before it runs the connect sequence.
TEST(OpenPortFailedText, TheConnectSequenceNamesTheCauseBesideItsText) {
  struct Case {
    OpenFailure cause;
    const char* chinese;
    const char* english;
  };
  const Case cases[] = {
      {OpenFailure::kNoSuchDevice, "打开串口失败：没有这个设备",
       "Open Com Port fail: no such device"},
      {OpenFailure::kPermissionDenied, "打开串口失败：没有权限，请把用户加入 dialout 组",
       "Open Com Port fail: no access, join the dialout group"},
      {OpenFailure::kBusy, "打开串口失败：串口被其他程序占用",
       "Open Com Port fail: busy, held by another program"},
      {OpenFailure::kLeftExclusive,
       "打开串口失败：已结束的程序把串口留在独占模式，重启串口另一端的程序即可释放",
       "Open Com Port fail: busy, left exclusive by a program that ended: restart the program at "
       "its other end"},
      {OpenFailure::kNotSerialPort, "打开串口失败：不是串口",
       "Open Com Port fail: not a serial port"},
      {OpenFailure::kOther, "打开串口失败", "Open Com Port fail"},
  };
  testing::VirtualClock clock;
  testing::ScriptedPort port{clock};
  testing::ScriptedLine line{port};
  testing::FakeView view;
  // The session is built once with this flag and the loop assigns to it between runs, so the
  // expected texts appear only if each run looks at the flag anew.
  LanguageFlag language{Language::English};
  LinkSession session{line, clock, view, language};
  // Stays in force for all twelve runs, six causes in two languages; only the cause changes.
  line.SetOpenSucceeds(false);
  for (const Case& c : cases) {
    for (Language lang : {Language::Chinese, Language::English}) {
      SCOPED_TRACE(c.english);
      language = lang;
      line.SetFailureCause(c.cause);
      EXPECT_EQ(session.RunConnectSequence("/dev/ttyUSB0"), ConnectOutcome::OpenFailed);
      EXPECT_EQ(view.Text(main_window::kStatusLine),
                lang == Language::Chinese ? c.chinese : c.english);
    }
  }
}

TEST(PortDescription, MakerModelAndSerialNumberAsTheAdapterGivesThem) {
  struct Case {
    SerialPortEntry port;
    const char* chinese;
    const char* english;
  };
  // Empty fields leave no stray space or comma behind. A model that already begins with the maker
  // shows the name once: "Prolific" with "Prolific USB-Serial Controller" gives just the model.
  const Case cases[] = {
      {{"/dev/ttyUSB0", "FTDI", "FT232R USB UART", "A10K3YZ"},
       "FTDI FT232R USB UART，序列号 A10K3YZ",
       "FTDI FT232R USB UART, serial number A10K3YZ"},
      {{"/dev/ttyUSB1", "Prolific", "Prolific USB-Serial Controller", ""},
       "Prolific USB-Serial Controller",
       "Prolific USB-Serial Controller"},
      {{"/dev/ttyACM0", "", "USB 2341:0043", ""}, "USB 2341:0043", "USB 2341:0043"},
      {{"/dev/ttyUSB2", "Silicon Labs", "", "0001"},
       "Silicon Labs，序列号 0001",
       "Silicon Labs, serial number 0001"},
      {{"/dev/ttyS0", "", "", ""}, "", ""},
  };
  for (const Case& c : cases) {
    // The path only labels a failure; no expected description contains it.
    SCOPED_TRACE(c.port.path);
    EXPECT_EQ(port_texts::PortDescription(c.port, Language::Chinese), c.chinese);
    EXPECT_EQ(port_texts::PortDescription(c.port, Language::English), c.english);
  }
}

}  // namespace
}  // namespace tarvik
