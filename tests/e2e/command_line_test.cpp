// tarvik-control's command line as a shell sees it: --help, --version, what is wrong, and the
// settings file a start uses.

#include <stdlib.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/sim_process.h"
#include "tests/support/temp_folder.h"

namespace tarvik {
namespace {

namespace fs = std::filesystem;

// An environment variable set, or without a value unset, for the programs this test starts.
class ScopedEnvironment {
 public:
  // The old value is copied into a string before anything is changed, because the pointer getenv
  // returns may not survive a setenv of the same name.
  ScopedEnvironment(const char* name, const std::optional<std::string>& value) : name_(name) {
    if (const char* old = getenv(name)) old_ = old;
    if (value) {
      setenv(name, value->c_str(), 1);
    } else {
      unsetenv(name);
    }
  }
  // A variable that did not exist before is removed again, not left behind with an empty value,
  // since the two can mean different things to a program.
  ~ScopedEnvironment() {
    if (old_) {
      setenv(name_, old_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }

 private:
  // Only the pointer is kept and the destructor uses it again, so the name must outlive this
  // object; the string literals passed here do.
  const char* name_;
  std::optional<std::string> old_;
};

struct Ended {
  int status;
  std::string out;
  std::string err;
};

// Runs a program to its end and collects what it printed. It suits only starts that are expected
// to end by themselves; a window that stays up would use up the whole wait.
Ended RunProgram(const std::vector<std::string>& arguments,
                 const char* path = TARVIK_CONTROL_PATH) {
  testing::SimProcess program(path, arguments);
  // EXPECT and not ASSERT, which can't be used in a function that returns a value.
  EXPECT_TRUE(program.Start());
  const std::optional<int> status = program.ExitStatus(10000);
  // No exit status within the wait becomes -1, which matches none of the statuses 0, 1 and 2 the
  // tests expect.
  return {status.value_or(-1), program.Stdout(), program.Stderr()};
}

// In both programs, as the man page says: the service's own program never starts on them.
TEST(CommandLineTest, HelpAndVersionPrintAndExitZeroInBothPrograms) {
  const std::string usage =
      "usage: tarvik-control [--settings FILE] [--remote] [--headless [--timer]] [PORT]\n";
  const std::string version = std::string("tarvik-control ") + TARVIK_VERSION + "\n";
  const struct {
    const char* program;
    std::vector<std::string> arguments;
    bool help;
  } cases[] = {
      {TARVIK_CONTROL_PATH, {"--help"}, true},
      {TARVIK_CONTROL_PATH, {"--version"}, false},
      {TARVIK_CONTROL_PATH, {"--headless", "--help"}, true},
      {TARVIK_CONTROL_PATH, {"--headless", "--version"}, false},
      {TARVIK_HEADLESS_PATH, {"--help"}, true},
      {TARVIK_HEADLESS_PATH, {"-h"}, true},
      {TARVIK_HEADLESS_PATH, {"--headless", "--help"}, true},
      {TARVIK_HEADLESS_PATH, {"--version"}, false},
      {TARVIK_HEADLESS_PATH, {"--headless", "--timer", "--version"}, false},
  };
  const testing::TempFolder folder("tarvik-command-line");
  const testing::CurrentFolder current(folder.path());
  // Both places where a start might leave a file, the current folder and the configuration folder,
  // now lie under the temporary folder, so the one emptiness check at the end covers them.
  const ScopedEnvironment xdg("XDG_CONFIG_HOME", (folder.path() / "config").string());
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.program) + " " + c.arguments.back());
    const Ended run = RunProgram(c.arguments, c.program);
    EXPECT_EQ(run.status, 0);
    if (c.help) {
      // Only the beginning is compared, because the help goes on after the usage line, among other
      // things with the settings file of this start.
      EXPECT_TRUE(run.out.starts_with(usage)) << run.out;
    } else {
      EXPECT_EQ(run.out, version);
    }
    EXPECT_EQ(run.err, "");
  }
  // Nothing was started: no token, no settings file.
  EXPECT_TRUE(fs::is_empty(folder.path()));
}

TEST(CommandLineTest, WhatIsWrongIsSaidAndExitsTwo) {
  // The message names the option at fault and not what follows it: for "-platform xcb" it speaks
  // of -platform alone. That is an option Qt programs usually accept, but here it counts as
  // unknown.
  const std::vector<std::pair<std::vector<std::string>, std::string>> wrong = {
      {{"-platform", "xcb"}, "unknown option '-platform'"},
      {{"--bogus"}, "unknown option '--bogus'"},
      {{"/dev/ttyS0", "COM2"}, "more than one port: '/dev/ttyS0' and 'COM2'"},
      {{""}, "the port name is empty"},
      {{"--settings"}, "--settings needs a file"},
  };
  for (const auto& [arguments, error] : wrong) {
    for (const char* program : {TARVIK_CONTROL_PATH, TARVIK_HEADLESS_PATH}) {
      SCOPED_TRACE(std::string(program) + ": " + error);
      const Ended run = RunProgram(arguments, program);
      EXPECT_EQ(run.status, 2);
      // Compared whole, so a further line on standard error would fail too. Both programs call
      // themselves tarvik-control here, whichever of the two was run.
      EXPECT_EQ(run.err, "tarvik-control: " + error + "\nTry 'tarvik-control --help'.\n");
      EXPECT_EQ(run.out, "");
    }
  }
}

// Qt would abort with a message about plugins: the program says what it needs instead, and
// --help and --version need no display at all.
TEST(CommandLineTest, WithoutADisplayTheProgramSaysSoAndExitsOne) {
  const ScopedEnvironment display("DISPLAY", std::nullopt);
  const ScopedEnvironment wayland("WAYLAND_DISPLAY", std::nullopt);
  // Has to be unset as well: with a platform named here the start would be left to Qt and the
  // message would not come.
  const ScopedEnvironment platform("QT_QPA_PLATFORM", std::nullopt);
  const testing::TempFolder folder("tarvik-command-line");
  const testing::CurrentFolder current(folder.path());
  // The port that does not exist gets the same message as the other starts, with no word about the
  // port: the lack of a display ends the start first.
  for (const std::vector<std::string>& arguments :
       {std::vector<std::string>{}, {"/dev/tarvik-no-such-port"}, {"--remote"}}) {
    SCOPED_TRACE(arguments.empty() ? "" : arguments[0]);
    const Ended run = RunProgram(arguments);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.err,
              "tarvik-control: no display: the window needs a desktop session (DISPLAY or "
              "WAYLAND_DISPLAY); without one, run the service: tarvik-control --headless\n");
    EXPECT_EQ(run.out, "");
  }
  EXPECT_FALSE(fs::exists(folder.path() / "Planinfo.ini"));
  // The three variables are still unset at this point, which is what gives these two runs their
  // meaning.
  EXPECT_EQ(RunProgram({"--help"}).status, 0);
  EXPECT_EQ(RunProgram({"--version"}).status, 0);
}

// An empty variable names no display either; a platform named explicitly is left to Qt, and the
// offscreen one opens the window.
TEST(CommandLineTest, AnEmptyDisplayIsNoneAndAnExplicitPlatformStillStarts) {
  // Unset for the whole test, so that DISPLAY and QT_QPA_PLATFORM alone decide both parts.
  const ScopedEnvironment wayland("WAYLAND_DISPLAY", std::nullopt);
  const testing::TempFolder folder("tarvik-command-line");
  const testing::CurrentFolder current(folder.path());
  {
    const ScopedEnvironment display("DISPLAY", "");
    const ScopedEnvironment platform("QT_QPA_PLATFORM", "");
    const Ended run = RunProgram({});
    EXPECT_EQ(run.status, 1);
    EXPECT_TRUE(run.err.starts_with("tarvik-control: no display: ")) << run.err;
  }
  const ScopedEnvironment display("DISPLAY", std::nullopt);
  const ScopedEnvironment platform("QT_QPA_PLATFORM", "offscreen");
  // Started directly and not through RunProgram, because this program is expected to keep running.
  testing::SimProcess program(TARVIK_CONTROL_PATH, {"/dev/tarvik-no-such-port"});
  ASSERT_TRUE(program.Start());
  // No exit status means the program is still up; the port that does not exist has not ended it.
  EXPECT_EQ(program.ExitStatus(500), std::nullopt) << "the window is up: " << program.Stderr();
}

// --help names the file this start would use and why, and makes nothing.
TEST(CommandLineTest, HelpSaysWhichSettingsFileAndWhy) {
  const testing::TempFolder folder("tarvik-command-line");
  const fs::path config = folder.path() / "config";
  const ScopedEnvironment xdg("XDG_CONFIG_HOME", config.string());
  const testing::CurrentFolder current(folder.path());
  // Builds the whole line with its line break, so that one search checks the path and the reason
  // together.
  const auto settings_line = [](const fs::path& path, const std::string& why) {
    return "Settings file of this start: " + path.string() + " (" + why + ")\n";
  };

  // The three runs build on each other: first no Planinfo.ini in the current folder, then one,
  // then --settings while that one is still there.
  Ended help = RunProgram({"--help"});
  EXPECT_NE(help.out.find(settings_line(config / "tarvik-control" / "Planinfo.ini",
                                        "the current folder has no Planinfo.ini")),
            std::string::npos)
      << help.out;
  EXPECT_FALSE(fs::exists(config));

  std::ofstream(folder.path() / "Planinfo.ini") << "[CONNECT]\n";
  help = RunProgram({"--help"});
  EXPECT_NE(
      help.out.find(settings_line(folder.path() / "Planinfo.ini", "the current folder has one")),
      std::string::npos)
      << help.out;

  // The option wins over the Planinfo.ini made above, and the relative name is shown in full,
  // resolved against the current folder.
  help = RunProgram({"--settings", "other.ini", "--help"});
  EXPECT_NE(help.out.find(settings_line(folder.path() / "other.ini", "given with --settings")),
            std::string::npos)
      << help.out;
}

// Started on a settings file that cannot be written, the program says so and goes on.
TEST(CommandLineTest, AnUnwritableSettingsFileIsReportedAtStart) {
  const testing::TempFolder folder("tarvik-command-line");
  // An ordinary file stands where the settings file's folder would have to be. Creating anything
  // beneath it fails with "Not a directory" even for root, whom permission bits would not stop.
  const fs::path file = folder.path() / "a-file";
  std::ofstream(file) << "x";
  const fs::path settings = file / "Planinfo.ini";
  const ScopedEnvironment offscreen("QT_QPA_PLATFORM", "offscreen");
  testing::SimProcess program(TARVIK_CONTROL_PATH, {"--settings", settings.string()});
  ASSERT_TRUE(program.Start());
  const std::string expected = "tarvik-control: the settings file " + settings.string() +
                               " cannot be written (" + file.string() +
                               ": Not a directory): changes will not be kept\n";
  std::string err;
  // The message may arrive in pieces, so the reads are joined until it is there in full. The limit
  // of 50 reads lets a missing message fail the check below.
  for (int attempt = 0; attempt < 50 && err.find(expected) == std::string::npos; ++attempt)
    err += program.Stderr();
  EXPECT_NE(err.find(expected), std::string::npos) << err;
  // Asked only after the message has been looked for, so it shows that the program went on past
  // the report.
  EXPECT_EQ(program.ExitStatus(300), std::nullopt) << "the window is up";
}

}  // namespace
}  // namespace tarvik
