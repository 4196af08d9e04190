#pragma once

#include <cstdint>
#include <mutex>
#include <optional>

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
};

}  // namespace tarvik
