/*
 * Checks how LineOwner shares one line between the workers, who take turns, and the holders, who
 * keep the workers off. Calls that should block run in std::async threads: a test first sees that
 * the future is not ready, then releases a lease or requests a stop and collects the result.
 * Leases are passed around by move, so the tests also follow which object gives the line back.
 * Blocking is judged by real time, not by the virtual clock.
 */
#include "app/line_owner.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <thread>
#include <vector>

#include "tests/support/scripted_line.h"
#include "tests/support/scripted_port.h"
#include "tests/support/thread_sync.h"
#include "tests/support/virtual_clock.h"

namespace tarvik {
namespace {

using namespace std::chrono_literals;
using testing::Eventually;

// Long enough for a waiting thread to have gone past its wait if it were not waiting.
constexpr auto kQuietPeriod = 30ms;

class LineOwnerTest : public ::testing::Test {
 protected:
  // True when `call` has not returned after the quiet period.
  template <class Call>
  static bool Waits(std::future<Call>& call) {
    // Only a timeout counts as waiting. A deferred future would report another status, so callers
    // start theirs with std::launch::async.
    return call.wait_for(kQuietPeriod) == std::future_status::timeout;
  }

  // Declared in order of dependence: each object is built from ones above it, and the owner, last
  // in the list, is destroyed first.
  testing::VirtualClock clock;
  testing::ScriptedPort port{clock};
  testing::ScriptedLine line{port};
  std::atomic<std::uint8_t> device_id{1};
  LineOwner owner{line, clock, device_id};
};

TEST_F(LineOwnerTest, AHoldWaitsForTheTurnInProgressAndKeepsTheWorkersOff) {
  LineLease turn = owner.TakeTurn({});
  ASSERT_TRUE(turn);
  auto hold = std::async(std::launch::async, [this] { return owner.Hold(); });
  EXPECT_TRUE(Waits(hold));

  turn.Release();
  LineLease held = hold.get();
  ASSERT_TRUE(held);
  EXPECT_TRUE(owner.Held());
  auto next_turn = std::async(std::launch::async, [this] { return owner.TakeTurn({}); });
  EXPECT_TRUE(Waits(next_turn));

  held.Release();
  EXPECT_TRUE(next_turn.get());
  EXPECT_FALSE(owner.Held());
}

TEST_F(LineOwnerTest, HoldsOverlapAndTheWorkersWaitForTheLast) {
  EXPECT_EQ(owner.Holder(), std::nullopt);
  LineLease timer = owner.Hold(LineHolder::Timer);
  LineLease tray = owner.Hold(LineHolder::Tray);  // the window goes to the notification area
  EXPECT_EQ(owner.Holder(), LineHolder::Timer) << "the oldest hold names the holder";
  // This turn is asked for while both holds stand. Releasing the timer's must change the holder's
  // name but not let the turn through.
  auto turn = std::async(std::launch::async, [this] { return owner.TakeTurn({}); });
  timer.Release();
  EXPECT_EQ(owner.Holder(), LineHolder::Tray);
  EXPECT_TRUE(Waits(turn));
  // The hold moves with the lease, so releasing `moved` is what ends the last hold.
  LineLease moved = std::move(tray);
  moved.Release();
  EXPECT_EQ(owner.Holder(), std::nullopt);
  EXPECT_TRUE(turn.get());
}

// The rule, decided at once: a second holder that exchanges is refused and told who has the
// line, while a worker's exchange under way only delays the first holder's first use of it.
TEST_F(LineOwnerTest, AClaimIsDecidedAtOnceAndOnlyItsUseWaitsForTheTurn) {
  int changes = 0;
  owner.OnChange([&changes] { ++changes; });
  LineLease turn = owner.TakeTurn({});
  // The turn above is still out on this same thread, so a Claim that waited for it would never
  // return.
  const LineLease job = owner.Claim(LineHolder::WallLayouts);
  ASSERT_TRUE(job);
  EXPECT_EQ(changes, 1);
  const LineLease timer = owner.Claim(LineHolder::Timer);
  EXPECT_FALSE(timer);
  EXPECT_EQ(timer.held_by(), LineHolder::WallLayouts);
  EXPECT_FALSE(owner.Hold(LineHolder::Link)) << "a disconnect is refused as well";
  EXPECT_EQ(changes, 1);
  auto ready = std::async(std::launch::async, [&job] { job.Ready(); });
  EXPECT_TRUE(Waits(ready));
  turn.Release();
  ready.get();
  EXPECT_EQ(changes, 2) << "the end of the turn the hold waited for";
  // The holder's own recovery adds no hold.
  {
    // Going out of scope, this lease must leave the outer hold and the change count as they were.
    const LineLease within = owner.Within();
    EXPECT_EQ(&within.line(), &line);
  }
  EXPECT_EQ(owner.Holder(), LineHolder::WallLayouts);
  EXPECT_EQ(changes, 2);
}

TEST_F(LineOwnerTest, AStopRequestEndsTheWaitWithNothingHeld) {
  // Kept to the end of the test, so both waits below can finish only through the stop.
  const LineLease held = owner.Hold();
  std::stop_source stop;
  auto turn = std::async(std::launch::async, [&] { return owner.TakeTurn(stop.get_token()); });
  auto blinker =
      std::async(std::launch::async, [&] { return owner.WaitWhileHeld(stop.get_token()); });
  EXPECT_TRUE(Waits(turn));
  stop.request_stop();
  EXPECT_FALSE(turn.get());
  EXPECT_FALSE(blinker.get());
}

TEST_F(LineOwnerTest, AnUrgentTurnGoesBeforeTheOthersThatWait) {
  LineLease turn = owner.TakeTurn({});
  std::vector<int> order;
  std::mutex order_mutex;
  const auto take = [&](int who, bool urgent) {
    // The lease lives until the lambda returns, so `who` is recorded while the turn is still held
    // and `order` is the order of the turns.
    LineLease mine = owner.TakeTurn({}, urgent);
    std::lock_guard lock(order_mutex);
    order.push_back(who);
  };
  std::jthread poll([&] { take(1, false); });
  // Lets the ordinary turn queue first, so that the urgent one has to overtake it.
  std::this_thread::sleep_for(kQuietPeriod);
  std::jthread command([&] { take(2, true); });
  std::this_thread::sleep_for(kQuietPeriod);
  turn.Release();
  poll.join();
  command.join();
  EXPECT_EQ(order, (std::vector<int>{2, 1}));
}

TEST_F(LineOwnerTest, ALeaseGivesTheLineAndGivesItBackOnce) {
  LineLease held = owner.Hold();
  EXPECT_EQ(&held.line(), &line);
  EXPECT_EQ(&held.link().device_id, &device_id);
  LineLease moved = std::move(held);
  EXPECT_FALSE(held);  // NOLINT(bugprone-use-after-move): a moved lease holds nothing
  // Releasing the emptied lease must not end the hold that `moved` now has.
  held.Release();
  EXPECT_TRUE(owner.Held());
  // Assigning an empty lease over one that holds gives its hold back.
  moved = LineLease();
  EXPECT_FALSE(owner.Held());
  EXPECT_TRUE(owner.TakeTurn({}));
}

}  // namespace
}  // namespace tarvik
