// How tarvik-control reads its command line.

#include "app/command_line.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace tarvik {
namespace {

using Action = CommandLine::Action;

// Each row is parsed by itself and compared field by field. How far the reading goes shows in the
// results: `--help` ends it, so the unknown `--bogus` after it gives no error, and `--version`
// likewise hides a second port. An error found first wins instead.
TEST(ParseCommandLine, PortSettingsHelpVersionAndWhatIsWrong) {
  struct Case {
    std::vector<std::string_view> arguments;
    Action action;
    // The defaults let a row stop after the last field it cares about. The fields are filled by
    // position: in `"COM2", {}, {}, true` the two empty braces are settings_file and error, so the
    // `true` is remote.
    std::string port_name = {};
    std::optional<std::string> settings_file = {};
    std::string error = {};
    bool remote = false;
    bool headless = false;
    bool timer = false;
  };
  // After `--` an argument is a port name even if it looks like an option: `-- --remote` gives the
  // port `--remote` and leaves remote false.
  const Case cases[] = {
      {{}, Action::kRun},
      {{"COM3"}, Action::kRun, "COM3"},
      {{"--settings", "my.ini", "/dev/ttyUSB0"}, Action::kRun, "/dev/ttyUSB0", "my.ini"},
      {{"/dev/ttyUSB0", "--settings=my.ini"}, Action::kRun, "/dev/ttyUSB0", "my.ini"},
      {{"--", "-odd-name"}, Action::kRun, "-odd-name"},
      {{"--remote", "COM2"}, Action::kRun, "COM2", {}, {}, true},
      {{"--settings", "a.ini", "--remote"}, Action::kRun, "", "a.ini", {}, true},
      {{"--", "--remote"}, Action::kRun, "--remote"},
      {{"--remote=1"}, Action::kWrong, "", {}, "unknown option '--remote=1'"},
      {{"--headless", "/dev/ttyUSB0"}, Action::kRun, "/dev/ttyUSB0", {}, {}, false, true},
      {{"--timer", "--settings", "a.ini", "--headless"},
       Action::kRun,
       "",
       "a.ini",
       {},
       false,
       true,
       true},
      {{"--timer"}, Action::kWrong, "", {}, "--timer is an option of --headless"},
      {{"--settings", "a.ini", "--help", "--bogus"}, Action::kHelp, "", "a.ini"},
      {{"-h"}, Action::kHelp},
      {{"--version", "COM1", "COM2"}, Action::kVersion},
      {{"-platform", "xcb"}, Action::kWrong, "", {}, "unknown option '-platform'"},
      {{"--settingsfile"}, Action::kWrong, "", {}, "unknown option '--settingsfile'"},
      {{"/dev/ttyS0", "COM2"},
       Action::kWrong,
       "",
       {},
       "more than one port: '/dev/ttyS0' and 'COM2'"},
      {{""}, Action::kWrong, "", {}, "the port name is empty"},
      {{"--settings"}, Action::kWrong, "", {}, "--settings needs a file"},
      {{"--settings="}, Action::kWrong, "", {}, "--settings needs a file"},
  };
  for (const Case& c : cases) {
    std::string shown;
    // The brackets keep the arguments apart and make an empty one visible: the row with one empty
    // argument is traced as `[]`, the row with none as nothing.
    for (std::string_view argument : c.arguments)
      shown += "[" + std::string(argument) + "]";
    SCOPED_TRACE(shown);
    const CommandLine line = ParseCommandLine(c.arguments);
    EXPECT_EQ(line.action, c.action);
    EXPECT_EQ(line.error, c.error);
    // For a wrong line only the action and the error are compared, so these rows say nothing about
    // what the other fields hold.
    if (c.action == Action::kWrong) continue;
    EXPECT_EQ(line.port_name, c.port_name);
    EXPECT_EQ(line.settings_file, c.settings_file);
    EXPECT_EQ(line.remote, c.remote);
    EXPECT_EQ(line.headless, c.headless);
    EXPECT_EQ(line.timer, c.timer);
  }
}

// What each program prints and ends with before anything starts: --help and --version exit 0
// whatever else the line holds, a wrong line 2, a start nothing.
TEST(AnswerWithoutStart, HelpVersionAndWhatIsWrongEndTheProgramAStartDoesNot) {
  const SettingsFileChoice settings{"/tmp/Planinfo.ini", SettingsFileSource::kGiven};
  const struct {
    std::vector<std::string_view> arguments;
    std::optional<int> status;  // none: the program starts
    std::string out;            // its beginning
    std::string err;
  } cases[] = {
      {{}, std::nullopt, "", ""},
      {{"--headless", "--timer", "COM1"}, std::nullopt, "", ""},
      {{"--help"}, 0, "usage: tarvik-control ", ""},
      {{"--headless", "--help"}, 0, "usage: tarvik-control ", ""},
      {{"--headless", "-h", "--bogus"}, 0, "usage: tarvik-control ", ""},
      {{"--version"}, 0, "tarvik-control 9.8.7\n", ""},
      {{"--headless", "--version"}, 0, "tarvik-control 9.8.7\n", ""},
      {{"--bogus", "--help"},
       2,
       "",
       "tarvik-control: unknown option '--bogus'\nTry 'tarvik-control --help'.\n"},
  };
  for (const auto& c : cases) {
    std::string shown;
    for (std::string_view argument : c.arguments)
      shown += "[" + std::string(argument) + "]";
    SCOPED_TRACE(shown);
    // The version is passed in, so the made-up 9.8.7 must come back in the output of the
    // `--version` rows.
    const std::optional<CommandLineAnswer> answer =
        AnswerWithoutStart(ParseCommandLine(c.arguments), settings, "", "9.8.7");
    // This has to be an ASSERT: the lines below read both optionals, and with only one of them
    // filled that would be undefined.
    ASSERT_EQ(answer.has_value(), c.status.has_value());
    if (!answer) continue;
    EXPECT_EQ(answer->status, *c.status);
    EXPECT_TRUE(answer->out.starts_with(c.out)) << answer->out;
    // Any text starts with an empty string, so the check above proves nothing for a row without
    // output. This one makes sure that such a row prints nothing there.
    EXPECT_EQ(c.out.empty(), answer->out.empty());
    EXPECT_EQ(answer->err, c.err);
  }
}

}  // namespace
}  // namespace tarvik
