/*
 * Checks a slot that holds one waiting command and the receipt that Set returns for it. A command
 * leaves the slot by being replaced, taken, withdrawn or cleared, and its receipt reports the
 * outcome to whoever polls it, registers a callback or waits on it.
 */
#include "app/pending_command.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

#include "tests/support/virtual_clock.h"

namespace tarvik {
namespace {

// Gives std::nullopt while the command has no end yet.
std::optional<CommandOutcome> OutcomeOf(const Receipt& receipt) {
  const auto result = receipt->Outcome();
  return result ? std::optional(result->outcome) : std::nullopt;
}

TEST(PendingCommandTest, EveryCommandLearnsItsEnd) {
  PendingCommand pending;
  const Receipt first = pending.Set({47, 1});
  const Receipt second = pending.Set({47, 2});
  EXPECT_EQ(OutcomeOf(first), CommandOutcome::Superseded);
  EXPECT_EQ(OutcomeOf(second), std::nullopt);
  EXPECT_EQ(pending.Peek(), (PanelCommand{47, 2}));

  // Taken by the command sender: it is no longer the slot's to take back.
  const Receipt taken = pending.Take();
  // Take hands over the very receipt Set returned, so settling it is visible to the holder of
  // second.
  EXPECT_EQ(taken, second);
  EXPECT_FALSE(pending.Withdraw(second));
  taken->Settle({CommandOutcome::Answered, {}});
  taken->Settle({CommandOutcome::NoReply, {}});
  EXPECT_EQ(OutcomeOf(second), CommandOutcome::Answered) << "the first end counts";

  const Receipt waiting = pending.Set({65, 8});
  EXPECT_TRUE(pending.Withdraw(waiting));
  EXPECT_EQ(OutcomeOf(waiting), CommandOutcome::Withdrawn);
  EXPECT_FALSE(pending.Peek().has_value());

  const Receipt left = pending.Set({65, 10});
  pending.Clear();
  EXPECT_EQ(OutcomeOf(left), CommandOutcome::LinkDown);
}

TEST(PendingCommandTest, ACallbackRunsOnceWhetherTheEndCameBeforeOrAfter) {
  PendingCommand pending;
  std::vector<CommandOutcome> told;
  const Receipt later = pending.Set({47, 0});
  later->OnSettled([&told](const CommandReceipt::Result& r) { told.push_back(r.outcome); });
  EXPECT_TRUE(told.empty());
  // Replacing the waiting command settles its receipt, which runs the callback at once. The one
  // registered afterwards finds the end already there and runs straight away, hence two entries in
  // total.
  pending.Set({47, 1})->OnSettled([](const CommandReceipt::Result&) {});
  EXPECT_EQ(told, std::vector{CommandOutcome::Superseded});
  later->OnSettled([&told](const CommandReceipt::Result& r) { told.push_back(r.outcome); });
  EXPECT_EQ(told, (std::vector{CommandOutcome::Superseded, CommandOutcome::Superseded}));
}

TEST(PendingCommandTest, AWaitEndsWhenTheCommandEndsOrItsTimeIsUp) {
  testing::VirtualClock clock;
  PendingCommand pending;
  const Receipt receipt = pending.Set({47, 0});
  // Nothing settles the command, so the wait uses up its full 500 ms of virtual time and returns
  // empty.
  EXPECT_FALSE(receipt->Wait(clock, 500).has_value());
  EXPECT_EQ(clock.NowMilliseconds(), 500);
  pending.Take()->Settle({CommandOutcome::Busy, {}});
  EXPECT_EQ(receipt->Wait(clock, 500)->outcome, CommandOutcome::Busy);
  EXPECT_EQ(clock.NowMilliseconds(), 500) << "an ended command is not waited for";
}

}  // namespace
}  // namespace tarvik
