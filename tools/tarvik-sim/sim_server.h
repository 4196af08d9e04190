#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "tools/tarvik-sim/frame_assembler.h"
#include "tools/tarvik-sim/pseudo_terminal.h"
#include "tools/tarvik-sim/signal_watch.h"
#include "tools/tarvik-sim/sim_options.h"
#include "tools/tarvik-sim/sim_responder.h"

namespace tarvik::sim {

// Serves the device on the terminal: reads requests, answers them with the
// chosen timing faults, and reacts to the signals.
class SimServer {
 public:
  SimServer(const SimOptions& options, PseudoTerminal& terminal, SignalWatch& signals);

  // Runs until SIGINT, SIGTERM or the hang-up; returns the exit status
  // (0, or 1 after a failure it printed on stderr).
  int Run();

 private:
  using Clock = std::chrono::steady_clock;

  bool TakeSignals();  // false: asked to stop
  bool ReadRequests(Clock::time_point now);
  void Schedule(const std::vector<std::uint8_t>& reply, Clock::time_point now);
  bool SendDuePieces(Clock::time_point now);
  bool HangupReady(Clock::time_point now);
  int PollTimeoutMs(Clock::time_point now) const;
  bool HangupPlanned() const { return options_.hangup_after > 0; }

  SimOptions options_;
  PseudoTerminal& terminal_;
  SignalWatch& signals_;
  SimResponder responder_;
  FrameAssembler assembler_;
  const Clock::time_point started_ = Clock::now();

  std::multimap<Clock::time_point, std::vector<std::uint8_t>> pieces_;  // by due time
  std::vector<std::uint8_t> unwritten_;  // due, but the terminal took only part
  int replies_ = 0;
  std::optional<Clock::time_point> last_reply_written_;
};

}  // namespace tarvik::sim
