// Which settings file a start uses, and whether changes can be kept in it.

#include "app/settings_file.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <string_view>

#include "app/connect_settings.h"
#include "platform/private_profile.h"
#include "tests/support/other_process.h"
#include "tests/support/temp_folder.h"

namespace tarvik {
namespace {

namespace fs = std::filesystem;

// Every test gets its own temporary folder with two empty folders in it: `here` to start from and
// `home` to stand for the user's home, so the real home is not touched.
class SettingsFileTest : public ::testing::Test {
 protected:
  // An empty name gives the `here` folder itself.
  fs::path Here(const std::string& name) const { return folder_.path() / "here" / name; }
  fs::path Home() const { return folder_.path() / "home"; }

  void SetUp() override {
    fs::create_directories(Here(""));
    fs::create_directories(Home());
  }

  testing::TempFolder folder_{"tarvik-settings"};
};

TEST_F(SettingsFileTest, GivenThenTheCurrentFolderThenTheConfigurationFolder) {
  const std::string config = (folder_.path() / "config").string();
  const fs::path in_config = fs::path(config) / "tarvik-control" / "Planinfo.ini";
  const fs::path in_home_config = Home() / ".config" / "tarvik-control" / "Planinfo.ini";
  struct Case {
    const char* what;
    std::optional<std::string> given;
    // "file" makes an ordinary file, "link" a symbolic link, and an empty string leaves the folder
    // without one.
    std::string_view in_current_folder;  // what the current folder has under that name, if any
    UserFolders folders;
    fs::path path;
    SettingsFileSource source;
  };
  const Case cases[] = {
      {"given",
       "elsewhere.ini",
       "file",
       {config, Home()},
       "elsewhere.ini",
       SettingsFileSource::kGiven},
      {"an operator's file",
       {},
       "file",
       {config, Home()},
       "./Planinfo.ini",
       SettingsFileSource::kCurrentFolder},
      {"a link to a file elsewhere",
       {},
       "link",
       {config, Home()},
       "./Planinfo.ini",
       SettingsFileSource::kCurrentFolder},
      {"none here", {}, "", {config, Home()}, in_config, SettingsFileSource::kConfigFolder},
      {"no XDG_CONFIG_HOME",
       {},
       "",
       {"", Home()},
       in_home_config,
       SettingsFileSource::kConfigFolder},
      {"a relative XDG_CONFIG_HOME is ignored",
       {},
       "",
       {"config", Home()},
       in_home_config,
       SettingsFileSource::kConfigFolder},
      {"no home folder known",
       {},
       "",
       {"", ""},
       "./Planinfo.ini",
       SettingsFileSource::kNoConfigFolder},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case has a folder of its own, named after the case, so a Planinfo.ini made for one case
    // cannot decide the next.
    const fs::path here = Here(c.what);
    fs::create_directories(here);
    // Has to come before the file or link is made: both use relative names, and so does the
    // "./Planinfo.ini" the choice is expected to return.
    const testing::CurrentFolder current(here);
    if (c.in_current_folder == "file") std::ofstream("Planinfo.ini") << "[A]\n";
    if (c.in_current_folder == "link") {
      // Nothing makes `usb-stick`, so the link points at a file that is not there. The case still
      // expects the current folder to win: a link whose target is absent counts as a settings file
      // and must not send the start to the configuration folder.
      fs::create_symlink(folder_.path() / "usb-stick" / "Planinfo.ini", "Planinfo.ini");
    }
    const SettingsFileChoice choice = ChooseSettingsFile(c.given, c.folders);
    // Paths compare element by element without being normalised, so "./Planinfo.ini" and
    // "Planinfo.ini" would differ: the leading dot is part of what is expected.
    EXPECT_EQ(choice.path, c.path);
    EXPECT_EQ(choice.source, c.source);
  }
}

// The configuration folder is not there until the first change: reading makes nothing, the
// first write makes the folders, readable by their owner only.
TEST_F(SettingsFileTest, TheConfigurationFolderIsMadeByTheFirstWrite) {
  const testing::CurrentFolder current(Here(""));
  // The current folder is empty and no configuration folder is given, so the choice falls to
  // `.config` under the home folder.
  const SettingsFileChoice choice = ChooseSettingsFile({}, {"", Home()});
  const PrivateProfile profile(choice.path, PrivateProfile::MissingFolders::kMake);
  // Missing folders are no problem as long as they can be made. The check must not make them
  // itself, which the look for `.config` after the load covers as well.
  EXPECT_EQ(SettingsFileProblem(choice.path), "");

  EXPECT_FALSE(LoadConnectSettings(profile).settings.connect_flag);
  EXPECT_FALSE(fs::exists(Home() / ".config"));

  ASSERT_TRUE(SaveConnectSettings(profile, {true, false, 3, ""}));
  // The expected bytes fix the CRLF line ends and the order of the keys. The empty fourth setting
  // leaves no line behind.
  EXPECT_EQ(testing::ReadFileBytes(choice.path),
            "[CONNECT]\r\nConnectFlag=1\r\nStartTimerFlag=0\r\nDeviceID=3\r\n");
  for (const fs::path& folder : {Home() / ".config", Home() / ".config" / "tarvik-control"}) {
    // The comparison is exact, so one right for group or others on either folder fails it. Both
    // levels are checked because the same write makes both.
    EXPECT_EQ(fs::status(folder).permissions(), fs::perms::owner_all) << folder;
  }
}

TEST_F(SettingsFileTest, AFileThatCannotBeWrittenIsReported) {
  const fs::path file = folder_.path() / "a-file";
  std::ofstream(file) << "x";
  const fs::path existing = folder_.path() / "Planinfo.ini";
  std::ofstream(existing) << "[CONNECT]\n";
  struct Case {
    const char* what;
    fs::path path;
    std::string problem;
  };
  // The text names a path only when the obstacle is not the settings path itself: an ordinary file
  // on the way is named, while a folder in the file's place gives the bare reason.
  const Case cases[] = {
      {"an existing file", existing, ""},
      {"folders still to make", folder_.path() / "new" / "er" / "Planinfo.ini", ""},
      {"a file on the way", file / "tarvik-control" / "Planinfo.ini",
       file.string() + ": Not a directory"},
      {"a folder in the file's place", folder_.path(), "Is a directory"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SettingsFileProblem(c.path), c.problem) << c.what;
  }
}

// Rights are not checked for root: the cases run as an unprivileged user.
TEST_F(SettingsFileTest, AFolderOrFileWithoutWriteRightsIsReported) {
  const fs::path locked = folder_.path() / "locked";
  fs::create_directory(locked);
  std::ofstream(locked / "Planinfo.ini") << "[CONNECT]\n";
  const fs::path read_only = folder_.path() / "read-only.ini";
  std::ofstream(read_only) << "[CONNECT]\n";
  // The process running as nobody has to pass through this folder. Left closed, it would stop
  // every case here, before the rights under test came into play.
  fs::permissions(folder_.path(), fs::perms::all);  // mkdtemp made it the owner's only
  fs::permissions(read_only, fs::perms::all & ~fs::perms::owner_write & ~fs::perms::group_write &
                                 ~fs::perms::others_write);
  // The file may be written, but a change replaces it through a new file in its folder.
  fs::permissions(locked / "Planinfo.ini", fs::perms::all);
  // This is mode 0705: others may list and enter the folder but not write in it. The file in it is
  // found and is writable by itself, so only the folder's rights can cause the refusal.
  fs::permissions(locked, fs::perms::owner_all | fs::perms::others_read | fs::perms::others_exec);
  struct Case {
    const char* what;
    fs::path path;
    std::string problem;
  };
  // The first two cases expect the same text: for `locked/tarvik-control/Planinfo.ini` the nearest
  // folder that exists is `locked`, and that is the one named.
  const Case cases[] = {
      {"a file in a folder it may not write", locked / "Planinfo.ini",
       locked.string() + ": Permission denied"},
      {"a new file in that folder", locked / "tarvik-control" / "Planinfo.ini",
       locked.string() + ": Permission denied"},
      {"a read-only file", read_only, "Permission denied"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The check runs in another process, where a failed expectation would not reach this test's
    // result. The lambda therefore prints what it got and answers 0 or 1, which is compared out
    // here.
    const auto reported = testing::RunAsNobody([&] {
      const std::string problem = SettingsFileProblem(c.path);
      if (problem == c.problem) return 0;
      std::fprintf(stderr, "reported as nobody: \"%s\"\n", problem.c_str());
      return 1;
    });
    // The skip leaves the whole test, not just this case.
    if (!reported) GTEST_SKIP() << "cannot run a process as nobody here";
    EXPECT_EQ(*reported, 0);
  }
}

}  // namespace
}  // namespace tarvik
