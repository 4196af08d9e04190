/*
 * Turns the program's arguments into a CommandLine and, when they ask for no start, into the text
 * and exit status to end with. The first fault ends the reading and is passed on as the kWrong
 * action with its message, never thrown; AnswerWithoutStart puts that message in its final form. A
 * caller parses first, then asks AnswerWithoutStart, and starts only when that returns nothing;
 * otherwise PrintAnswer writes the answer out.
 */
#include "app/command_line.h"

#include <cstdio>
#include <filesystem>
#include <system_error>
#include <utility>

namespace tarvik {
namespace {

constexpr std::string_view kSettingsOption = "--settings";

// Starts from a fresh CommandLine, so a wrong line carries none of the options read before the
// fault: port, settings file and flags are at their defaults.
CommandLine Wrong(std::string error) {
  CommandLine line;
  line.action = CommandLine::Action::kWrong;
  line.error = std::move(error);
  return line;
}

}  // namespace

CommandLine ParseCommandLine(std::span<const std::string_view> arguments) {
  CommandLine line;
  bool options_ended = false;
  bool port_given = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string_view argument = arguments[i];
    // A lone "-" counts as an option and ends as unknown unless "--" came before it. An empty word
    // does not begin with '-', so it is judged here as a port.
    if (options_ended || !argument.starts_with('-')) {
      // An empty port_name means that none was given, so an empty word has to be refused, not
      // stored.
      if (argument.empty()) return Wrong("the port name is empty");
      if (port_given) {
        return Wrong("more than one port: '" + line.port_name + "' and '" + std::string(argument) +
                     "'");
      }
      line.port_name = argument;
      port_given = true;
      continue;
    }
    if (argument == "--") {
      options_ended = true;
      continue;
    }
    // Returns at once, so later words go unchecked and the --timer rule at the end is skipped:
    // "--timer --help" prints the help, while "a b --help" is already wrong at "b".
    if (argument == "--help" || argument == "-h" || argument == "--version") {
      line.action =
          argument == "--version" ? CommandLine::Action::kVersion : CommandLine::Action::kHelp;
      return line;
    }
    if (argument == "--remote") {
      line.remote = true;
      continue;
    }
    if (argument == "--headless" || argument == "--timer") {
      (argument == "--headless" ? line.headless : line.timer) = true;
      continue;
    }
    // Stays empty for a last "--settings", for "--settings=" and for an empty next word, so one
    // check below covers all three.
    std::string_view file;
    if (argument == kSettingsOption) {
      // The next word is taken whatever it looks like: "--settings --remote" names a file
      // "--remote". Moving i on keeps the loop from reading it again.
      if (i + 1 < arguments.size()) file = arguments[++i];
    } else if (argument.starts_with(kSettingsOption) &&
               argument.substr(kSettingsOption.size()).starts_with('=')) {
      // "--settings=a.ini" loses the 10 characters of the option and the '=', leaving "a.ini";
      // "--settingsx" has no '=' there and is unknown.
      file = argument.substr(kSettingsOption.size() + 1);
    } else {
      return Wrong("unknown option '" + std::string(argument) + "'");
    }
    if (file.empty()) return Wrong("--settings needs a file");
    line.settings_file = std::string(file);
  }
  // Checked after the loop so that the order is free: "--timer --headless" is as good as the
  // reverse.
  if (line.timer && !line.headless) return Wrong("--timer is an option of --headless");
  return line;
}

std::string HelpText(const SettingsFileChoice& settings, std::string_view problem) {
  std::string text =
      "usage: tarvik-control [--settings FILE] [--remote] [--headless [--timer]] [PORT]\n"
      "\n"
      "The control panel of Tarvik LED video processors on an RS-232 line.\n"
      "\n"
      "  PORT             the port the port list shows at start-up instead of the port of the\n"
      "                   last successful connect (kept in the settings file) or, before the\n"
      "                   first, the last serial port the system has: a path (/dev/ttyUSB0,\n"
      "                   /dev/serial/by-id/..., a pseudo-terminal) or COMn for /dev/ttyS(n-1)\n"
      "  --settings FILE  keep the settings and the timed plans in FILE\n"
      "  --remote         remote control on for this start (HTTP and WebSocket, OSC) on the\n"
      "                   ports of the settings file, 9600 and 9601 unless set there, and on\n"
      "                   127.0.0.1 only; the settings file is not changed\n"
      "  --headless       run as a service without a window (no display needed): connect,\n"
      "                   keep the link, run the timer when StartTimerFlag is set, serve remote\n"
      "                   control as the REMOTE section has it (on, on 127.0.0.1 unless set\n"
      "                   there); events of note on standard error; SIGTERM or SIGINT end it,\n"
      "                   SIGHUP reads the plans and the remote settings again\n"
      "  --timer          with --headless: start the timer whatever StartTimerFlag says\n"
      "  -h, --help       print this help and exit\n"
      "  --version        print the version and exit\n"
      "  --               end of the options: the word after it is the port, even when it\n"
      "                   begins with -\n"
      "\n"
      "Without --settings the settings file is ./Planinfo.ini when the current folder has one,\n"
      "else $XDG_CONFIG_HOME/tarvik-control/Planinfo.ini (~/.config/tarvik-control/ when\n"
      "XDG_CONFIG_HOME is not set), created with its folder on the first change.\n"
      "Settings file of this start: ";
  // With an error_code a file system failure gives an empty path instead of an exception, so the
  // help is still printed. lexically_normal works on the text alone: "/a/./Planinfo.ini" becomes
  // "/a/Planinfo.ini", and symbolic links stay unresolved.
  std::error_code error;
  text += std::filesystem::absolute(settings.path, error).lexically_normal().string();
  text += " (";
  text += ReasonFor(settings.source);
  text += ")\n";
  if (!problem.empty()) {
    text += "It cannot be written (";
    text += problem;
    text += "): changes will not be kept.\n";
  }
  text += "\nEvery frame on the line is traced on standard output.\n";
  return text;
}

std::optional<CommandLineAnswer> AnswerWithoutStart(const CommandLine& line,
                                                    const SettingsFileChoice& settings,
                                                    std::string_view problem,
                                                    std::string_view version) {
  switch (line.action) {
    case CommandLine::Action::kRun:
      break;
    case CommandLine::Action::kHelp:
      return CommandLineAnswer{0, HelpText(settings, problem), {}};
    case CommandLine::Action::kVersion:
      return CommandLineAnswer{0, "tarvik-control " + std::string(version) + "\n", {}};
    case CommandLine::Action::kWrong:
      return CommandLineAnswer{
          2, {}, "tarvik-control: " + line.error + "\nTry 'tarvik-control --help'.\n"};
  }
  return std::nullopt;
}

int PrintAnswer(const CommandLineAnswer& answer) {
  std::fputs(answer.out.c_str(), stdout);
  std::fputs(answer.err.c_str(), stderr);
  return answer.status;
}

}  // namespace tarvik
