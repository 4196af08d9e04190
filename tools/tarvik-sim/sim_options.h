#pragma once

#include <span>
#include <string>
#include <string_view>

#include "tools/tarvik-sim/sim_device.h"
#include "tools/tarvik-sim/sim_responder.h"

namespace tarvik::sim {

struct SimOptions {
  DeviceSettings device;
  ReplyFaults faults;
  std::string link_path;   // empty: no symbolic link
  int delay_ms = 0;        // before each reply
  bool split = false;      // each reply in two pieces
  int split_gap_ms = 250;  // between the two pieces
  int late_every = 0;      // every Nth reply comes late_by_ms later still; 0: none
  int late_by_ms = 1500;
  int hangup_after = 0;  // replies before the line goes down; 0: never
};

struct CommandLine {
  enum class Action { kServe, kShowHelp, kShowVersion, kReject };
  Action action = Action::kServe;
  SimOptions options;
  std::string error;  // kReject: what is wrong, one line
};

// args are the command-line words after the program name.
CommandLine ParseCommandLine(std::span<const std::string_view> args);

std::string HelpText();

// "tarvik-sim <version>", the version of the project it is built with, and a line break.
std::string VersionText();

}  // namespace tarvik::sim
