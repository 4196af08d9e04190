// The REMOTE section of the settings file: what is read from it, what is written, and that the
// rest of an operator's file is left as it was.

#include "remote/remote_settings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/temp_folder.h"

namespace tarvik::remote {
namespace {

class RemoteSettingsFile : public ::testing::Test {
 protected:
  // Replaces the whole file. Binary mode keeps the line breaks as given, and the stream closes at
  // the end of the statement, so the bytes are there for the next read.
  void WriteFile(const std::string& bytes) const {
    std::ofstream(path_, std::ios::binary) << bytes;
  }
  std::string FileBytes() const { return testing::ReadFileBytes(path_); }

  // Declared in this order because path_ is built from temp_, and profile_ from path_.
  testing::TempFolder temp_{"tarvik-remote-settings"};
  const std::filesystem::path path_ = temp_.path() / "Planinfo.ini";
  const PrivateProfile profile_{path_};
};

TEST_F(RemoteSettingsFile, SavedSettingsReadBack) {
  Settings saved;
  saved.enabled = true;
  saved.address = "192.168.1.20";
  saved.http_port = 8080;
  saved.osc_port = 53000;
  saved.osc_allowed = {"192.168.1.5", "192.168.1.6"};
  saved.feedback_host = "192.168.1.5";
  saved.feedback_port = 9000;
  ASSERT_TRUE(SaveSettings(profile_, saved));
  // Comparing the whole file fixes the order of the keys, the CRLF line breaks and the list joined
  // by commas without blanks. allowed_hosts is empty here, so it has no line at all.
  EXPECT_EQ(FileBytes(),
            "[REMOTE]\r\nEnabled=1\r\nAddress=192.168.1.20\r\nHttpPort=8080\r\nOscPort=53000\r\n"
            "OscAllowed=192.168.1.5,192.168.1.6\r\nFeedbackHost=192.168.1.5\r\n"
            "FeedbackPort=9000\r\n");
  const LoadedSettings loaded = LoadSettings(profile_);
  EXPECT_TRUE(loaded.read);
  EXPECT_EQ(loaded.settings, saved);

  // And the defaults come back as themselves, the empty list included.
  ASSERT_TRUE(SaveSettings(profile_, Settings{}));
  // This save goes over the first one's values, so it also shows that emptied lists and addresses
  // don't keep their old text.
  EXPECT_EQ(LoadSettings(profile_).settings, Settings{});
}

// Each row compares the whole Settings, so a bad value must fall back by itself and leave the
// other fields alone. Section and key names match in any case. For HttpPort and OscPort, 1 and
// 65535 are the ends of the range: 0 and 65536 both give the default.
TEST_F(RemoteSettingsFile, MissingKeysAndBadValuesReadAsTheDefaults) {
  struct Case {
    const char* file;
    Settings expected;
  };
  // Starts from the defaults and applies one change, so a row names only what differs.
  const auto with = [](auto change) {
    Settings settings;
    change(settings);
    return settings;
  };
  const Case cases[] = {
      {"", Settings{}},
      {"[CONNECT]\nConnectFlag=1\n", Settings{}},
      {"[remote]\nenabled=1\n", with([](Settings& s) { s.enabled = true; })},
      {"[REMOTE]\nEnabled=0\nAddress=\n", Settings{}},
      {"[REMOTE]\nEnabled=yes\n", Settings{}},
      {"[REMOTE]\nHttpPort=0\nOscPort=65536\n", Settings{}},
      {"[REMOTE]\nHttpPort=-80\nOscPort=port\n", Settings{}},
      {"[REMOTE]\nHttpPort=65535\nOscPort=1\n", with([](Settings& s) {
         s.http_port = 65535;
         s.osc_port = 1;
       })},
      // Read as every number of the file is: the digits up to the first other character.
      {"[REMOTE]\nHttpPort= 8080 \n", with([](Settings& s) { s.http_port = 8080; })},
      {"[REMOTE]\nFeedbackPort=99999\n", Settings{}},
      {"[REMOTE]\nOscAllowed= 10.0.0.2 ,, 10.0.0.3,\n", with([](Settings& s) {
         s.osc_allowed = {"10.0.0.2", "10.0.0.3"};
       })},
      {"[REMOTE]\nOscAllowed=,\n", Settings{}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    // The file is written anew for each row, so no key of the row before can be read.
    WriteFile(c.file);
    EXPECT_EQ(LoadSettings(profile_).settings, c.expected);
  }
}

// Saving edits the section in place: keys already there keep their spelling and position, and
// missing ones are added at its end, before the blank line that parts it from the next section.
TEST_F(RemoteSettingsFile, SavingKeepsTheOtherSectionsAndTheFilesLineBreaks) {
  WriteFile(
      "; the venue's file\r\n"
      "[CONNECT]\r\n"
      "ConnectFlag=1\r\n"
      "\r\n"
      "[Remote]\r\n"
      "enabled=0\r\n"
      "; keep the HTTP port free for the media server\r\n"
      "HTTPPORT=9700\r\n"
      "\r\n"
      "[DAYTIME]\r\n"
      "Time0=10: 0: 0,0,5\r\n");
  // Loaded before it is changed, because saving writes every setting: starting from the defaults
  // would put the default port over the file's 9700.
  Settings settings = LoadSettings(profile_).settings;
  EXPECT_EQ(settings.http_port, 9700);
  settings.enabled = true;
  ASSERT_TRUE(SaveSettings(profile_, settings));
  // "enabled=0" becomes "enabled=1" where it stood, under its own spelling. Address and the four
  // keys after it weren't in the file, so they follow HTTPPORT with their defaults, and the
  // comment between the keys stays.
  EXPECT_EQ(FileBytes(),
            "; the venue's file\r\n"
            "[CONNECT]\r\n"
            "ConnectFlag=1\r\n"
            "\r\n"
            "[Remote]\r\n"
            "enabled=1\r\n"
            "; keep the HTTP port free for the media server\r\n"
            "HTTPPORT=9700\r\n"
            "Address=127.0.0.1\r\n"
            "OscPort=9601\r\n"
            "OscAllowed=\r\n"
            "FeedbackHost=\r\n"
            "FeedbackPort=0\r\n"
            "\r\n"
            "[DAYTIME]\r\n"
            "Time0=10: 0: 0,0,5\r\n");
}

// AllowedHosts has no field in the window: it is read from the file, kept when saved, and a
// file that never had it gets none.
TEST_F(RemoteSettingsFile, AllowedHostsAreReadKeptAndWrittenOnlyWhenListed) {
  // The blanks around each name are trimmed and the blank item between the commas is dropped,
  // which leaves two names.
  std::ofstream(path_) << "[REMOTE]\nAllowedHosts= stage-pc.venue , ,foh.local\n";
  Settings settings = LoadSettings(profile_).settings;
  EXPECT_EQ(settings.allowed_hosts, (std::vector<std::string>{"stage-pc.venue", "foh.local"}));
  ASSERT_TRUE(SaveSettings(profile_, settings));
  EXPECT_NE(FileBytes().find("AllowedHosts=stage-pc.venue,foh.local"), std::string::npos);
  EXPECT_EQ(LoadSettings(profile_).settings, settings);
  // An emptied list takes its line out of the file, unlike OscAllowed, which is written with
  // nothing after the equals sign.
  settings.allowed_hosts.clear();
  ASSERT_TRUE(SaveSettings(profile_, settings));
  EXPECT_EQ(FileBytes().find("AllowedHosts"), std::string::npos);
}

// An address counts as loopback when it is localhost, in any case, or four full decimal numbers
// from 0 to 255 of which the first is 127. Everything else is not, and that includes text that
// can't be read as an address.
TEST(RemoteSettings, LoopbackIsTheWhole127NetworkAndLocalhost) {
  struct Case {
    const char* address;
    bool loopback;
  };
  const Case cases[] = {
      {"127.0.0.1", true},
      {"127.255.255.254", true},
      {"127.1.2.3", true},
      {"localhost", true},
      {"LocalHost", true},
      {"0.0.0.0", false},
      {"128.0.0.1", false},
      {"192.168.1.20", false},
      {"10.127.0.1", false},
      {"127.1", false},
      {"127.0.0.256", false},
      {"", false},
      // Only what inet_pton takes, on every system: no leading zeros, nothing around the quad.
      {"127.0.0.0", true},
      {"0127.0.0.1", false},
      {"127.0.0.01", false},
      {"127..0.1", false},
      {"127.0.0.1.", false},
      {"127.0.0.1x", false},
      {" 127.0.0.1", false},
      {"1270.0.0.1", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(IsLoopback(c.address), c.loopback) << c.address;
}

}  // namespace
}  // namespace tarvik::remote
