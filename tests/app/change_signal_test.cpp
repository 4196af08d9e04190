#include "app/change_signal.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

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
    std::condition_variable_any never;
    std::unique_lock lock(mutex);
    never.wait(lock, stop, [] { return false; });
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

}  // namespace
}  // namespace tarvik
