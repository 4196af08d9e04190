/*
 * Passes a command from the thread that stores it to the one that sends it, and carries its end
 * back through a shared receipt. Set, Take and Withdraw change the slot under its mutex. What is
 * replaced, cleared or withdrawn is settled only after that mutex is released, so a callback may
 * use the slot again.
 */
#include "app/pending_command.h"

#include <utility>

namespace tarvik {

void CommandReceipt::Settle(Result result) {
  Tell(result, /*turn_ends=*/true);
}

void CommandReceipt::SettleDuringTurn(Result result) {
  Tell(result, /*turn_ends=*/false);
}

void CommandReceipt::Tell(Result result, bool turn_ends) {
  // Both callbacks are moved out under the mutex and run after it is released, so they may call
  // this receipt again without deadlock.
  std::function<void(const Result&)> done;
  std::function<void()> turn_done;
  bool settles = false;
  {
    std::lock_guard lock(mutex_);
    if (!result_) {
      result_ = result;
      done = std::move(done_);
      settles = true;
    }
    // Independent of the result: after SettleDuringTurn(Answered), a Settle(NoReply) leaves
    // Answered in place and runs turn_done alone.
    if (turn_ends && !turn_ended_) {
      turn_ended_ = true;
      turn_done = std::move(turn_done_);
    }
  }
  if (settles) settled_.request_stop();
  if (done) done(result);
  if (turn_done) turn_done();
}

std::optional<CommandReceipt::Result> CommandReceipt::Outcome() const {
  std::lock_guard lock(mutex_);
  return result_;
}

std::optional<CommandReceipt::Result> CommandReceipt::Wait(Clock& clock, std::int64_t ms) {
  if (auto result = Outcome()) return result;
  // A stop request stays set, so settling between the check above and this sleep is not missed.
  clock.SleepFor(ms, settled_.get_token());
  return Outcome();
}

void CommandReceipt::OnSettled(std::function<void(const Result&)> done) {
  std::unique_lock lock(mutex_);
  if (!result_) {
    done_ = std::move(done);
    return;
  }
  const Result result = *result_;
  lock.unlock();
  done(result);
}

void CommandReceipt::OnTurnEnded(std::function<void()> done) {
  std::unique_lock lock(mutex_);
  if (!turn_ended_) {
    turn_done_ = std::move(done);
    return;
  }
  lock.unlock();
  done();
}

Receipt PendingCommand::Set(PanelCommand command) {
  auto receipt = std::make_shared<CommandReceipt>(command);
  Receipt replaced;
  {
    std::lock_guard lock(mutex_);
    replaced = std::exchange(slot_, receipt);
    stored_.NotifyAll();
  }
  if (replaced) replaced->Settle({CommandOutcome::Superseded, {}});
  return receipt;
}

void PendingCommand::WaitForCommand(std::stop_token stop) {
  std::unique_lock lock(mutex_);
  stored_.Wait(lock, stop, [this] { return slot_ != nullptr; });
}

Receipt PendingCommand::Take() {
  std::lock_guard lock(mutex_);
  return std::exchange(slot_, nullptr);
}

void PendingCommand::Clear() {
  if (const Receipt taken = Take()) taken->Settle({CommandOutcome::LinkDown, {}});
}

bool PendingCommand::Withdraw(const Receipt& receipt, CommandOutcome outcome) {
  {
    std::lock_guard lock(mutex_);
    // An empty slot equals a null receipt, so the null test keeps Settle below from being called
    // through null.
    if (slot_ != receipt || !receipt) return false;
    slot_.reset();
  }
  receipt->Settle({outcome, {}});
  return true;
}

std::optional<PanelCommand> PendingCommand::Peek() const {
  std::lock_guard lock(mutex_);
  if (!slot_) return std::nullopt;
  return slot_->command();
}

}  // namespace tarvik
