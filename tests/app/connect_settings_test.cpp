#include "app/connect_settings.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace tarvik {
namespace {

namespace fs = std::filesystem;

// A fresh folder per test, removed afterwards.
class ConnectSettingsFile : public ::testing::Test {
 protected:
  // Replaces the whole file. Binary mode keeps "\n" and "\r\n" as given on every platform, and the
  // temporary stream closes at the end of the statement, so the bytes are there before a load
  // follows.
  void WriteFile(const std::string& bytes) const {
    std::ofstream(path_, std::ios::binary) << bytes;
  }
  std::string FileBytes() const { return testing::ReadFileBytes(path_); }

  // The order of these three members matters: each is initialised from the one before. The folder
  // exists when a test starts, the ini file does not.
  testing::TempFolder temp_{"tarvik_connect"};
  const fs::path folder_ = temp_.path();
  const fs::path path_ = folder_ / "Planinfo.ini";
};

// Device id 1, as the window shows it: with 0 the first Connect would go to no device.
TEST_F(ConnectSettingsFile, MissingFileReadsAsDeviceOneWithNoPortAndIsNotCreated) {
  const ConnectSettings settings = LoadConnectSettings(PrivateProfile(path_)).settings;
  EXPECT_FALSE(settings.connect_flag);
  EXPECT_FALSE(settings.start_timer_flag);
  EXPECT_EQ(settings.device_id, 1);
  EXPECT_EQ(settings.port, "");
  EXPECT_FALSE(fs::exists(path_));
}

// Numbers are read from leading digits after blanks and a sign, so "3x" gives 3, while "0x1" and
// "- 1" give 0. A flag is set by any value but 0. Of the id the low byte counts: 257 gives 1, -1
// gives 255, and 256 gives 0, which then reads as 1. The clamped values follow the same way:
// INT_MAX ends in 255, INT_MIN in 0.
TEST_F(ConnectSettingsFile, ReadsValuesAsTheWindowsProgramDid) {
  struct Case {
    const char* file;
    bool connect_flag;
    bool start_timer_flag;
    int device_id;
  };
  // A DeviceID that is missing or comes to 0 reads as 1.
  const Case cases[] = {
      {"[CONNECT]\nConnectFlag=1\nStartTimerFlag=0\nDeviceID=3\n", true, false, 3},
      {"[connect]\r\nconnectflag=1\r\nSTARTTIMERFLAG=1\r\ndeviceid=7\r\n", true, true, 7},
      {"[CONNECT]\nConnectFlag=2\nStartTimerFlag=-1\n", true, true, 1},
      {"[CONNECT]\nConnectFlag=0x1\nStartTimerFlag=x1\n", false, false, 1},
      {"[CONNECT]\nConnectFlag=\nStartTimerFlag= +1\n", false, true, 1},
      {"[CONNECT]\nDeviceID=0\n", false, false, 1},
      {"[CONNECT]\nDeviceID=\n", false, false, 1},
      {"[CONNECT]\nDeviceID=x\n", false, false, 1},
      {"[CONNECT]\nDeviceID=256\n", false, false, 1},
      {"[CONNECT]\nDeviceID=257\n", false, false, 1},
      {"[CONNECT]\nDeviceID= 3x\n", false, false, 3},
      {"[CONNECT]\nDeviceID=-1\n", false, false, 255},
      {"[CONNECT]\nDeviceID=- 1\n", false, false, 1},
      {"[CONNECT]\nDeviceID=+12\n", false, false, 12},
      {"[CONNECT]\nDeviceID=0005\n", false, false, 5},
      {"[CONNECT]\nDeviceID=\v\f9\n", false, false, 9},
      // Beyond the int range the value clamps to INT_MAX or INT_MIN.
      {"[CONNECT]\nDeviceID=99999999999999999999\n", false, false, 255},
      {"[CONNECT]\nDeviceID=-99999999999999999999\n", false, false, 1},
      {"[OTHER]\nConnectFlag=1\nDeviceID=4\n", false, false, 1},
  };
  for (const Case& c : cases) {
    WriteFile(c.file);
    const ConnectSettings settings = LoadConnectSettings(PrivateProfile(path_)).settings;
    EXPECT_EQ(settings.connect_flag, c.connect_flag) << c.file;
    EXPECT_EQ(settings.start_timer_flag, c.start_timer_flag) << c.file;
    EXPECT_EQ(settings.device_id, c.device_id) << c.file;
  }
}

TEST_F(ConnectSettingsFile, SaveCreatesTheSectionInKeyOrder) {
  // The values stand in the order connect flag, start timer flag, device id, port, which is also
  // the order of the keys in a new section.
  ASSERT_TRUE(SaveConnectSettings(PrivateProfile(path_), {true, false, 1, "/dev/ttyUSB0"}));
  EXPECT_EQ(
      FileBytes(),
      "[CONNECT]\r\nConnectFlag=1\r\nStartTimerFlag=0\r\nDeviceID=1\r\nPort=/dev/ttyUSB0\r\n");
}

// Until a connect has succeeded the section holds the Windows program's keys only.
TEST_F(ConnectSettingsFile, NoPortWritesNoPortKey) {
  ASSERT_TRUE(SaveConnectSettings(PrivateProfile(path_), {true, false, 1, ""}));
  EXPECT_EQ(FileBytes(), "[CONNECT]\r\nConnectFlag=1\r\nStartTimerFlag=0\r\nDeviceID=1\r\n");
}

TEST_F(ConnectSettingsFile, ThePortReadsAsWritten) {
  struct Case {
    const char* file;
    const char* port;
  };
  const Case cases[] = {
      {"[CONNECT]\nDeviceID=1\n", ""},
      {"[CONNECT]\nPort=\n", ""},
      {"[CONNECT]\nPort=/dev/ttyUSB0\n", "/dev/ttyUSB0"},
      {"[connect]\r\nport = COM3\r\n", "COM3"},
      {"[CONNECT]\nPort=/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A10K1234-if00-port0\n",
       "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A10K1234-if00-port0"},
      {"[OTHER]\nPort=/dev/ttyS1\n", ""},
  };
  for (const Case& c : cases) {
    WriteFile(c.file);
    EXPECT_EQ(LoadConnectSettings(PrivateProfile(path_)).settings.port, c.port) << c.file;
  }
}

TEST_F(ConnectSettingsFile, SaveRewritesTheKeysInPlaceAndKeepsTheRestOfAWindowsFile) {
  WriteFile(
      "; written on Windows\r\n"
      "[PLANCOUNT]\r\n"
      "DayTimeCount=2\r\n"
      "\r\n"
      "[connect]\r\n"
      "connectflag = 0\r\n"
      "DeviceID=9\r\n"
      "\r\n"
      "[MODE0]\r\n"
      "In1=128,128,0,0\r\n");
  ASSERT_TRUE(SaveConnectSettings(PrivateProfile(path_), {false, true, 255, "COM2"}));
  EXPECT_EQ(FileBytes(),
            "; written on Windows\r\n"
            "[PLANCOUNT]\r\n"
            "DayTimeCount=2\r\n"
            "\r\n"
            "[connect]\r\n"
            "connectflag = 0\r\n"
            "DeviceID=255\r\n"
            "StartTimerFlag=1\r\n"
            "Port=COM2\r\n"
            "\r\n"
            "[MODE0]\r\n"
            "In1=128,128,0,0\r\n");
}

// A connect that changes no setting writes nothing: a line that already says its setting as the
// Windows program reads it stays as it is, and only a line that says another is rewritten.
TEST_F(ConnectSettingsFile, LinesThatAlreadySayTheSettingAreNotRewritten) {
  const ConnectSettings settings{true, false, 3, "/dev/ttyUSB0"};
  const std::string others = "StartTimerFlag=0\r\nDeviceID=3\r\nPort=/dev/ttyUSB0\r\n";
  const struct {
    std::string section;
    std::string expected;  // the section after the save; empty: as it was, and not written
  } cases[] = {
      {"ConnectFlag \t= \t1\r\n" + others, ""},
      {"connectflag=1\r\n" + others, ""},
      {"ConnectFlag=01\r\n" + others, ""},
      {"ConnectFlag=2\r\n" + others, ""},
      {"ConnectFlag=1x\r\n" + others, ""},
      {"ConnectFlag=1\r\nStartTimerFlag = 0\r\nDeviceID = 3 \r\nPort = /dev/ttyUSB0\r\n", ""},
      {"ConnectFlag=1\r\nStartTimerFlag=x\r\nDeviceID=+3\r\nPort=/dev/ttyUSB0\r\n", ""},
      // The low byte, as the Windows program takes it.
      {"ConnectFlag=1\r\nStartTimerFlag=0\r\nDeviceID=259\r\nPort=/dev/ttyUSB0\r\n", ""},
      {"ConnectFlag=x1\r\n" + others, "ConnectFlag=1\r\n" + others},
      {"ConnectFlag=\r\n" + others, "ConnectFlag=1\r\n" + others},
      {"ConnectFlag=1\r\nStartTimerFlag=1\r\nDeviceID=3\r\nPort=/dev/ttyUSB0\r\n",
       "ConnectFlag=1\r\nStartTimerFlag=0\r\nDeviceID=3\r\nPort=/dev/ttyUSB0\r\n"},
      // 0 reads as id 1 here, but the Windows program would send to 0.
      {"ConnectFlag=1\r\nStartTimerFlag=0\r\nDeviceID=0\r\nPort=/dev/ttyUSB0\r\n",
       "ConnectFlag=1\r\nStartTimerFlag=0\r\nDeviceID=3\r\nPort=/dev/ttyUSB0\r\n"},
      // A missing key is written after the last, as the Windows program would read it as 0.
      {"ConnectFlag=1\r\nDeviceID=3\r\nPort=/dev/ttyUSB0\r\n",
       "ConnectFlag=1\r\nDeviceID=3\r\nPort=/dev/ttyUSB0\r\nStartTimerFlag=0\r\n"},
      {"ConnectFlag=1\r\nStartTimerFlag=0\r\nDeviceID=3\r\nPort=/dev/ttyUSB1\r\n",
       "ConnectFlag=1\r\nStartTimerFlag=0\r\nDeviceID=3\r\nPort=/dev/ttyUSB0\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.section);
    const std::string file = "[CONNECT]\r\n" + c.section + "\r\n[MODE0]\r\nIn1=128,128,0,0\r\n";
    WriteFile(file);
    struct stat before {};
    ASSERT_EQ(::stat(path_.c_str(), &before), 0);

    ASSERT_TRUE(SaveConnectSettings(PrivateProfile(path_), settings));

    struct stat after {};
    ASSERT_EQ(::stat(path_.c_str(), &after), 0);
    // Every write replaces the file, so a new inode is a write.
    EXPECT_EQ(after.st_ino == before.st_ino, c.expected.empty());
    EXPECT_EQ(FileBytes(), c.expected.empty() ? file
                                              : "[CONNECT]\r\n" + c.expected +
                                                    "\r\n[MODE0]\r\nIn1=128,128,0,0\r\n");
  }
}

// One file saved over and over, as the window does: each save's values read back, a by-id path
// as it was typed, and a save without a port keeps the one before.
TEST_F(ConnectSettingsFile, SavedSettingsReadBack) {
  // `port_read` is apart from `saved` because an empty port is not written, so the file may still
  // hold an earlier one.
  struct Case {
    ConnectSettings saved;
    std::string port_read;
  };
  // The rows depend on their order, as the file is not reset between them: the fourth saves no
  // port and reads back "/dev/pts/7" from the third. The first finds no file yet, so its port
  // reads as empty.
  const Case cases[] = {
      {{false, false, 1, ""}, ""},
      {{true, true, 255, "/dev/serial/by-id/usb-Prolific_USB-Serial_Controller-if00-port0"},
       "/dev/serial/by-id/usb-Prolific_USB-Serial_Controller-if00-port0"},
      {{true, false, 6, "/dev/pts/7"}, "/dev/pts/7"},
      {{false, true, 2, ""}, "/dev/pts/7"},
      {{false, false, 3, "COM12"}, "COM12"},
  };
  const PrivateProfile profile(path_);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.saved.port);
    ASSERT_TRUE(SaveConnectSettings(profile, c.saved));
    const ConnectSettings read = LoadConnectSettings(profile).settings;
    EXPECT_EQ(read.connect_flag, c.saved.connect_flag);
    EXPECT_EQ(read.start_timer_flag, c.saved.start_timer_flag);
    EXPECT_EQ(read.device_id, c.saved.device_id);
    EXPECT_EQ(read.port, c.port_read);
  }
}

// Set ID sends to id 0 while it assigns one; a 0 that reaches the file reads as the id shown.
TEST_F(ConnectSettingsFile, DeviceIdZeroSavedReadsAsOne) {
  const PrivateProfile profile(path_);
  ASSERT_TRUE(SaveConnectSettings(profile, {false, false, 0, ""}));
  // The save writes the 0 as it is; turning it into 1 is the work of the load.
  EXPECT_EQ(FileBytes(), "[CONNECT]\r\nConnectFlag=0\r\nStartTimerFlag=0\r\nDeviceID=0\r\n");
  EXPECT_EQ(LoadConnectSettings(profile).settings.device_id, 1);
}

// Saving creates a missing file but not a missing folder, and the caller learns of it from the
// result.
TEST_F(ConnectSettingsFile, SaveIntoAFolderThatDoesNotExistFails) {
  EXPECT_FALSE(
      SaveConnectSettings(PrivateProfile(folder_ / "gone" / "Planinfo.ini"), {true, true, 1, ""}));
}

TEST(SelectionForDeviceId, ListItemIsTheIdLessOneAndRadiosCoverOneToSix) {
  struct Case {
    std::uint8_t id;
    int list_index;
    std::optional<int> radio;
  };
  // Id 0 gives index -1, which is no list item. From 7 on there is still a list item, index 6 for
  // id 7, but no radio.
  const Case cases[] = {
      {0, -1, std::nullopt},    {1, 0, 1}, {3, 2, 3}, {6, 5, 6}, {7, 6, std::nullopt},
      {255, 254, std::nullopt},
  };
  for (const Case& c : cases) {
    const DeviceIdSelection selection = SelectionForDeviceId(c.id);
    // The id is widened to int for the message, since a uint8_t would be printed as a character.
    EXPECT_EQ(selection.list_index, c.list_index) << int{c.id};
    EXPECT_EQ(selection.radio, c.radio) << int{c.id};
  }
}

}  // namespace
}  // namespace tarvik
