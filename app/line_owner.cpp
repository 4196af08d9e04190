/*
 * Shares one serial line between long holds and short turns, with a single mutex and condition
 * variable behind both. Hold and TakeTurn wait for their moment and return a LineLease, whose
 * release leads to GiveBack, which updates the counts and wakes the waiters. A lease points back
 * to its owner, so the owner must outlive it.
 */
#include "app/line_owner.h"

#include <algorithm>
#include <utility>

namespace tarvik {

// The source loses its owner, so only one of the two leases gives the line back.
LineLease::LineLease(LineLease&& other) noexcept
    : owner_(std::exchange(other.owner_, nullptr)), kind_(other.kind_), holder_(other.holder_) {}

LineLease& LineLease::operator=(LineLease&& other) noexcept {
  if (this != &other) {
    Release();
    owner_ = std::exchange(other.owner_, nullptr);
    kind_ = other.kind_;
    holder_ = other.holder_;
  }
  return *this;
}

Link LineLease::link() const {
  return Link{owner_->line_, owner_->clock_, owner_->device_id_,
              kind_ == Kind::Hold ? owner_->recovery_ : nullptr};
}

SerialLine& LineLease::line() const {
  return owner_->line_;
}

void LineLease::Release() {
  if (LineOwner* owner = std::exchange(owner_, nullptr)) owner->GiveBack(kind_, holder_);
}

LineOwner::LineOwner(SerialLine& line, Clock& clock, std::atomic<std::uint8_t>& device_id,
                     LineRecovery* recovery)
    : line_(line), clock_(clock), device_id_(device_id), recovery_(recovery) {}

LineLease LineOwner::Hold(LineHolder holder) {
  std::unique_lock lock(mutex_);
  // Counted before the wait, so no new turn starts and only the running one has to end.
  ++holds_;
  holders_.push_back(holder);
  changed_.wait(lock, [this] { return !turn_on_; });
  return LineLease(this, LineLease::Kind::Hold, holder);
}

LineLease LineOwner::TakeTurn(std::stop_token stop, bool urgent) {
  std::unique_lock lock(mutex_);
  if (urgent) ++urgent_waiting_;
  const bool got = changed_.wait(lock, stop, [this, urgent] {
    return holds_ == 0 && !turn_on_ && (urgent || urgent_waiting_ == 0);
  });
  if (urgent) --urgent_waiting_;
  // The wait can succeed although stop was requested meanwhile; the turn is then not taken.
  if (!got || stop.stop_requested()) {
    // A turn that waited behind this one may go now.
    if (urgent) changed_.notify_all();
    return {};
  }
  turn_on_ = true;
  return LineLease(this, LineLease::Kind::Turn);
}

bool LineOwner::WaitWhileHeld(std::stop_token stop) {
  std::unique_lock lock(mutex_);
  return changed_.wait(lock, stop, [this] { return holds_ == 0; }) && !stop.stop_requested();
}

bool LineOwner::Held() const {
  std::lock_guard lock(mutex_);
  return holds_ > 0;
}

std::optional<LineHolder> LineOwner::Holder() const {
  std::lock_guard lock(mutex_);
  if (holders_.empty()) return std::nullopt;
  return holders_.front();
}

void LineOwner::GiveBack(LineLease::Kind kind, LineHolder holder) {
  {
    std::lock_guard lock(mutex_);
    if (kind == LineLease::Kind::Hold) {
      --holds_;
      // Removes one entry only, so a second hold of the same kind stays listed.
      holders_.erase(std::find(holders_.begin(), holders_.end(), holder));
    } else {
      turn_on_ = false;
    }
  }
  // Wakes everyone, because the waiters wait for different conditions.
  changed_.notify_all();
}

}  // namespace tarvik
