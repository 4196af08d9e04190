/*
 * Runs the simulator on a pseudo-terminal. Help, version and a rejected command line end the
 * program before anything is opened; otherwise it sets up the signals, then the terminal, prints
 * the slave's path and serves until the server returns the exit status.
 */
#include <signal.h>

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "tools/tarvik-sim/pseudo_terminal.h"
#include "tools/tarvik-sim/signal_watch.h"
#include "tools/tarvik-sim/sim_options.h"
#include "tools/tarvik-sim/sim_server.h"

namespace {

constexpr int kUsageError = 2;
constexpr int kFailure = 1;

int Fail(const std::string& reason, int status) {
  std::fprintf(stderr, "tarvik-sim: %s\n", reason.c_str());
  return status;
}

}  // namespace

int main(int argc, char** argv) {
  using tarvik::sim::CommandLine;
  const std::vector<std::string_view> args(argv + 1, argv + argc);
  const CommandLine command_line = tarvik::sim::ParseCommandLine(args);
  switch (command_line.action) {
    case CommandLine::Action::kShowHelp:
      std::fputs(tarvik::sim::HelpText().c_str(), stdout);
      return 0;
    case CommandLine::Action::kShowVersion:
      std::fputs(tarvik::sim::VersionText().c_str(), stdout);
      return 0;
    case CommandLine::Action::kReject:
      return Fail(command_line.error + " (see --help)", kUsageError);
    case CommandLine::Action::kServe:
      break;
  }

  // Whoever reads the path may close its end of standard output afterwards.
  signal(SIGPIPE, SIG_IGN);
  std::string error;
  // Comes before the terminal, so that a SIGTERM during the set-up cannot end the process and
  // leave the link behind.
  const auto signals = tarvik::sim::SignalWatch::Open(error);
  if (!signals) return Fail(error, kFailure);
  const auto terminal = tarvik::sim::PseudoTerminal::Open(command_line.options.link_path, error);
  if (!terminal) return Fail(error, kFailure);

  std::printf("%s\n", terminal->slave_path().c_str());
  // Output to a pipe is held in a buffer, so without the flush a waiting reader would not get the
  // path.
  std::fflush(stdout);
  return tarvik::sim::SimServer(command_line.options, *terminal, *signals).Run();
}
