#include "app/change_signal.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>

#include "platform/stop_wait.h"
#include "platform/system_clock.h"

namespace tarvik {
namespace {

// A clock whose sleeps end only when they are cut short: a waiter wakes by a change or never.
class StillClock final : public Clock {
 public:
  LocalDateTime Now() const override { return {}; }
  std::int64_t NowMilliseconds() const override { return 0; }
  bool SleepFor(std::int64_t, std::stop_token stop = {}) override {
    ++sleepers;
    std::mutex mutex;
    StopWait never;
    std::unique_lock lock(mutex);
    never.Wait(lock, stop, [] { return false; });
    return false;
  }
  std::atomic<int> sleepers{0};
};

// Remote control's events and the service's log both wait on the panel's changes: one change
// wakes every waiter, and a change that came before a wait ends it at once.
TEST(ChangeSignal, OneChangeWakesEveryWaiter) {
  ChangeSignal signal;
  StillClock clock;
  const std::uint64_t seen = signal.Count();
  std::uint64_t first = seen;
  std::uint64_t second = seen;
  std::jthread a([&] { first = signal.WaitPast(seen, clock, 1000, {}); });
  std::jthread b([&] { second = signal.WaitPast(seen, clock, 1000, {}); });
  while (clock.sleepers < 2)
    std::this_thread::yield();
  signal.Notify();
  a.join();
  b.join();
  EXPECT_EQ(first, seen + 1);
  EXPECT_EQ(second, seen + 1);
  EXPECT_EQ(signal.WaitPast(seen, clock, 1000, {}), seen + 1);
}

// On the real clock a change or a stop that races with the start of a wait still ends it: a
// wake-up lost there would leave the events' sender asleep for the whole wait, or for good when
// the wait has no time.
TEST(ChangeSignal, AChangeOrAStopRacingWithAWaitOnTheRealClockIsNeverLost) {
  SystemClock clock;
  constexpr std::int64_t kNoWakeUpMs = 10'000;
  for (int round = 0; round < 120; ++round) {
    ChangeSignal signal;
    std::stop_source stop;
    const bool by_stop = round % 2 == 1;
    const bool timed = round % 4 < 2;
    std::jthread waker([&] {
      if (by_stop) {
        stop.request_stop();
      } else {
        signal.Notify();
      }
    });
    const auto start = std::chrono::steady_clock::now();
    const std::uint64_t count = timed ? signal.WaitPast(0, clock, kNoWakeUpMs, stop.get_token())
                                      : signal.WaitPast(0, stop.get_token());
    waker.join();
    ASSERT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(kNoWakeUpMs))
        << "round " << round;
    EXPECT_EQ(count, by_stop ? 0U : 1U);
  }
}

}  // namespace
}  // namespace tarvik
