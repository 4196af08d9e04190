// Any command line for the simulator: it serves with every value in its range, shows the help or
// the version only when asked for it, or refuses with a reason. ("--link --help" serves: the
// word is the link's path.)

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "tools/tarvik-sim/sim_options.h"

namespace {

void Require(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

// The words are the input cut at each 0 byte.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  std::vector<std::string_view> words;
  for (std::size_t start = 0; start <= text.size();) {
    const std::size_t end = std::min(text.find('\0', start), text.size());
    words.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  using tarvik::sim::CommandLine;
  const CommandLine line = tarvik::sim::ParseCommandLine(words);
  bool help = false;
  bool version = false;
  for (std::string_view word : words) {
    help = help || word == "--help";
    version = version || word == "--version";
  }
  switch (line.action) {
    case CommandLine::Action::kShowHelp:
      Require(help);
      break;
    case CommandLine::Action::kShowVersion:
      Require(version);
      break;
    case CommandLine::Action::kReject:
      Require(!line.error.empty());
      break;
    case CommandLine::Action::kServe: {
      const tarvik::sim::SimOptions& o = line.options;
      Require(line.error.empty());
      Require(o.device.id >= 1 && o.device.model >= 1 && o.device.model <= 4);
      Require(o.delay_ms >= 0 && o.split_gap_ms >= 0 && o.late_by_ms >= 0);
      Require(o.late_every >= 0 && o.hangup_after >= 0);
      Require(o.faults.busy_every >= 0 && o.faults.drop_every >= 0 && o.faults.twice_every >= 0);
      break;
    }
  }
  return 0;
}
