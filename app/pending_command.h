#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stop_token>

#include "link/device_frame.h"
#include "platform/clock.h"
#include "platform/stop_wait.h"

namespace tarvik {

// One panel command for the command sender: command byte and parameter (see link/commands.h).
struct PanelCommand {
  std::uint8_t command_byte = 0;
  std::uint8_t parameter = 0;
  bool operator==(const PanelCommand&) const = default;
};

// How a stored command ended.
enum class CommandOutcome : std::uint8_t {
  Answered,    // the device took it; the reply is in
  Busy,        // the device answered busy and did not take it
  NoReply,     // nothing came back in time
  Superseded,  // a later command took its place in the slot before it was sent
  Withdrawn,   // its sender stopped waiting before the command sender took it
  LinkDown,    // the link ended (disconnect, a new connect, the workers stopped) first
};

// What became of one command, for whoever stored it. Settled once, by the command sender or by
// the slot; it may be waited for by one thread, or handed to a callback, or both.
class CommandReceipt {
 public:
  struct Result {
    CommandOutcome outcome = CommandOutcome::NoReply;
    DeviceFrame reply{};  // the device's answer when Answered or Busy
  };

  explicit CommandReceipt(PanelCommand command) : command_(command) {}
  PanelCommand command() const { return command_; }

  // The first call wins; later ones change nothing. The command's turn on the line ends with it.
  void Settle(Result result);
  // Settled while its turn goes on: the status query that shows its effect is still to come,
  // and Settle, once that is read, ends the turn.
  void SettleDuringTurn(Result result);
  std::optional<Result> Outcome() const;
  // Sleeps on `clock` until settled or `ms` passed; the result, or none on time-out.
  std::optional<Result> Wait(Clock& clock, std::int64_t ms);
  // Runs `done` once settled: now, when it is already, or on the settling thread.
  void OnSettled(std::function<void(const Result&)> done);
  // Runs `done` once its turn has ended, after whatever OnSettled runs: now, when it has, or on
  // the thread that ends it. What the device shows after the command is known by then.
  void OnTurnEnded(std::function<void()> done);

 private:
  const PanelCommand command_;
  mutable std::mutex mutex_;
  std::optional<Result> result_;
  std::stop_source settled_;
  std::function<void(const Result&)> done_;
  bool turn_ended_ = false;
  std::function<void()> turn_done_;

  void Tell(Result result, bool turn_ends);
};

using Receipt = std::shared_ptr<CommandReceipt>;

// The one-slot mailbox between the panel's handlers (and remote control) and the command
// sender. A later command before the sender took the slot replaces the earlier, which is
// settled Superseded: every command learns its end.
class PendingCommand {
 public:
  // Stores `command` in the slot; the receipt tells its end.
  Receipt Set(PanelCommand command);
  // Returns once the slot holds a command, or on `stop`: the command sender sleeps for as long as
  // nobody has anything to send.
  void WaitForCommand(std::stop_token stop);
  // Empties the slot; the command sender settles what it took.
  Receipt Take();
  // Empties the slot, settling what it held LinkDown.
  void Clear();
  // Takes `receipt`'s command back if it is still in the slot, settled `outcome` (Withdrawn, or
  // Superseded when a later command of its sender's takes its place); false when the command
  // sender has it already (or it has ended).
  bool Withdraw(const Receipt& receipt, CommandOutcome outcome = CommandOutcome::Withdrawn);
  std::optional<PanelCommand> Peek() const;

 private:
  mutable std::mutex mutex_;
  Receipt slot_;
  StopWait stored_;
};

}  // namespace tarvik
