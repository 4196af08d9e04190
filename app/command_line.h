#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "app/settings_file.h"

namespace tarvik {

// What tarvik-control was asked to do.
struct CommandLine {
  enum class Action { kRun, kHelp, kVersion, kWrong };
  Action action = Action::kRun;
  std::string port_name;  // empty: the port the system names
  std::optional<std::string> settings_file;
  // Remote control on for this start, on loopback with the settings file's ports; never saved.
  bool remote = false;
  // The service without a window (--headless), and its timer started whatever StartTimerFlag
  // says (--timer, with --headless only).
  bool headless = false;
  bool timer = false;
  std::string error;  // kWrong: what is wrong, one line without its break
};

// The arguments after the program's name: [--settings FILE] [--remote] [--headless [--timer]]
// [PORT], --help,
// --version. "--" ends the options, so a port name may begin with '-'. --help and --version end
// the reading, keeping what came before them (the settings file --help names).
CommandLine ParseCommandLine(std::span<const std::string_view> arguments);

// The --help text; it names the settings file of this start and why it is that one, and what
// keeps changes from being stored in it when something does (`problem`).
std::string HelpText(const SettingsFileChoice& settings, std::string_view problem);

// What a command line that asks for no start prints, and the exit status it ends with: the help
// or the version (0), or what is wrong (2). None for a start. Both programs answer so, the
// service too: a --help never starts it.
struct CommandLineAnswer {
  int status = 0;
  std::string out;  // for standard output
  std::string err;  // for standard error
};
std::optional<CommandLineAnswer> AnswerWithoutStart(const CommandLine& line,
                                                    const SettingsFileChoice& settings,
                                                    std::string_view problem,
                                                    std::string_view version);
// Prints the answer on standard output and standard error; its exit status.
int PrintAnswer(const CommandLineAnswer& answer);

}  // namespace tarvik
