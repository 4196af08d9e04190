/*
 * Keeps the record of who has the line, a list of holds and one flag for a turn, under one mutex.
 * Claim decides at once from that list, while TakeTurn, WaitForTurnEnd and WaitWhileHeld sleep on
 * a shared signal until the record lets them go on. A lease that has an owner ends in GiveBack,
 * which undoes its entry and wakes the sleepers. The change callback runs with the mutex released,
 * so it may call Holder or Holds.
 */
#include "app/line_owner.h"

#include <algorithm>
#include <utility>

namespace tarvik {

LineLease::LineLease(LineLease&& other) noexcept
    : owner_(std::exchange(other.owner_, nullptr)),
      kind_(other.kind_),
      holder_(other.holder_),
      held_by_(other.held_by_) {}

LineLease& LineLease::operator=(LineLease&& other) noexcept {
  if (this != &other) {
    // Without this, a hold this lease already had would stay in the owner's list for good.
    Release();
    owner_ = std::exchange(other.owner_, nullptr);
    kind_ = other.kind_;
    holder_ = other.holder_;
    held_by_ = other.held_by_;
  }
  return *this;
}

void LineLease::Ready() const {
  if (owner_ != nullptr && kind_ == Kind::Hold) owner_->WaitForTurnEnd();
}

Link LineLease::link() const {
  return Link{owner_->line_, owner_->clock_, owner_->device_id_,
              kind_ == Kind::Hold ? owner_->recovery_ : nullptr};
}

SerialLine& LineLease::line() const {
  return owner_->line_;
}

void LineLease::Release() {
  // The owner is cleared first, so a second Release or the destructor gives nothing back twice.
  if (LineOwner* owner = std::exchange(owner_, nullptr)) owner->GiveBack(kind_, holder_);
}

LineOwner::LineOwner(SerialLine& line, Clock& clock, std::atomic<std::uint8_t>& device_id,
                     LineRecovery* recovery)
    : line_(line), clock_(clock), device_id_(device_id), recovery_(recovery) {}

LineLease LineOwner::Claim(LineHolder holder) {
  {
    std::lock_guard lock(mutex_);
    if (Exchanges(holder)) {
      // With Tray and Timer in the list, a claim for FastMosaic is refused naming Timer; a second
      // one for Timer is refused too.
      const auto other = std::find_if(holders_.begin(), holders_.end(), Exchanges);
      if (other != holders_.end()) return LineLease(*other);
    }
    holders_.push_back(holder);
  }
  Changed();
  return LineLease(this, LineLease::Kind::Hold, holder);
}

LineLease LineOwner::Hold(LineHolder holder) {
  LineLease lease = Claim(holder);
  lease.Ready();
  return lease;
}

LineLease LineOwner::Within() {
  return LineLease(this, LineLease::Kind::Within);
}

void LineOwner::WaitForTurnEnd() {
  std::unique_lock lock(mutex_);
  // The empty stop token means only the turn's end finishes this wait; the hold already listed
  // keeps a new turn from starting.
  changed_.Wait(lock, {}, [this] { return !turn_on_; });
}

LineLease LineOwner::TakeTurn(std::stop_token stop, bool urgent) {
  std::unique_lock lock(mutex_);
  // Counted before the wait, so ordinary turns stay back from here on.
  if (urgent) ++urgent_waiting_;
  const bool got = changed_.Wait(lock, stop, [this, urgent] {
    return holders_.empty() && !turn_on_ && (urgent || urgent_waiting_ == 0);
  });
  if (urgent) --urgent_waiting_;
  if (!got || stop.stop_requested()) {
    // A turn that waited behind this one may go now.
    if (urgent) changed_.NotifyAll();
    return {};
  }
  turn_on_ = true;
  return LineLease(this, LineLease::Kind::Turn);
}

bool LineOwner::WaitWhileHeld(std::stop_token stop) {
  std::unique_lock lock(mutex_);
  return changed_.Wait(lock, stop, [this] { return holders_.empty(); }) && !stop.stop_requested();
}

bool LineOwner::Held() const {
  std::lock_guard lock(mutex_);
  return !holders_.empty();
}

std::optional<LineHolder> LineOwner::Holder() const {
  std::lock_guard lock(mutex_);
  if (holders_.empty()) return std::nullopt;
  const auto exchanging = std::find_if(holders_.begin(), holders_.end(), Exchanges);
  return exchanging != holders_.end() ? *exchanging : holders_.front();
}

bool LineOwner::Holds(LineHolder holder) const {
  std::lock_guard lock(mutex_);
  return std::find(holders_.begin(), holders_.end(), holder) != holders_.end();
}

void LineOwner::GiveBack(LineLease::Kind kind, LineHolder holder) {
  bool changed = true;
  {
    std::lock_guard lock(mutex_);
    if (kind == LineLease::Kind::Hold) {
      // Erases one entry, so two Tray holds need two returns. The entry must exist, as Claim added
      // it.
      holders_.erase(std::find(holders_.begin(), holders_.end(), holder));
    } else if (kind == LineLease::Kind::Turn) {
      turn_on_ = false;
      // A hold granted during the turn is clear of it only now.
      changed = !holders_.empty();
    } else {
      return;
    }
  }
  changed_.NotifyAll();
  // A turn that ends with no hold listed skips the callback.
  if (changed) Changed();
}

void LineOwner::Changed() const {
  if (changed_callback_) changed_callback_();
}

}  // namespace tarvik
