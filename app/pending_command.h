#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <stop_token>

#include "platform/clock.h"

namespace tarvik {

// One panel command for the command sender: command byte and parameter (see link/commands.h).
struct PanelCommand {
  std::uint8_t command_byte = 0;
  std::uint8_t parameter = 0;
  bool operator==(const PanelCommand&) const = default;
};

// The one-slot mailbox between the panel's handlers and the command sender. Both halves are
// stored and taken together; a later Set before the sender took the slot replaces the earlier.
class PendingCommand {
 public:
  void Set(PanelCommand command) {
    std::lock_guard lock(mutex_);
    slot_ = command;
    if (waiting_) waiting_->request_stop();
  }
  // Sleeps `ms` on `clock` while the slot is empty; a command stored meanwhile, or `stop`, ends
  // the sleep at once. For one waiting thread, the command sender.
  void WaitForCommand(Clock& clock, std::int64_t ms, std::stop_token stop) {
    std::stop_source wake;
    {
      std::lock_guard lock(mutex_);
      if (slot_) return;
      waiting_ = &wake;
    }
    {
      const std::stop_callback forward(stop, [&wake] { wake.request_stop(); });
      clock.SleepFor(ms, wake.get_token());
    }
    std::lock_guard lock(mutex_);
    waiting_ = nullptr;
  }
  std::optional<PanelCommand> Take() {
    std::lock_guard lock(mutex_);
    auto taken = slot_;
    slot_.reset();
    return taken;
  }
  void Clear() { Take(); }
  std::optional<PanelCommand> Peek() const {
    std::lock_guard lock(mutex_);
    return slot_;
  }

 private:
  mutable std::mutex mutex_;
  std::optional<PanelCommand> slot_;
  std::stop_source* waiting_ = nullptr;  // the sender's sleep while it lasts
};

}  // namespace tarvik
