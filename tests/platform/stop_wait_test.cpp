#include "platform/stop_wait.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "platform/system_clock.h"

namespace tarvik {
namespace {

using std::chrono::steady_clock;

// Long enough that only a lost wake-up reaches it, short enough that one fails instead of hanging.
constexpr auto kNoWakeUp = std::chrono::seconds(10);
// Rounds of a stop (or a notice) racing with the start of a wait: a stop or a wake-up missed
// between the waiter's test and its sleep shows in a few dozen.
constexpr int kRounds = 50;

enum class Way { Wait, WaitUntil };

// Notifies `wait` once kNoWakeUp has passed, so that an untimed wait that missed its wake-up ends
// (late) instead of hanging. Its own sleep is a plain condition with a time-out.
class Watchdog {
 public:
  Watchdog(StopWait& wait, std::mutex& mutex)
      : thread_([this, &wait, &mutex] {
          std::unique_lock lock(own_);
          if (done_changed_.wait_for(lock, kNoWakeUp, [this] { return done_; })) return;
          const std::lock_guard waiter(mutex);
          wait.NotifyAll();
        }) {}
  ~Watchdog() {
    {
      const std::lock_guard lock(own_);
      done_ = true;
    }
    done_changed_.notify_all();
  }

 private:
  std::mutex own_;
  std::condition_variable done_changed_;
  bool done_ = false;
  std::jthread thread_;
};

// Waits on `wait` with `stop` until `ready` or stopped; true when it ended before kNoWakeUp.
bool EndsInTime(StopWait& wait, std::mutex& mutex, const bool& ready, std::stop_token stop,
                Way way) {
  const Watchdog watchdog(wait, mutex);
  const auto deadline = steady_clock::now() + kNoWakeUp;
  std::unique_lock lock(mutex);
  if (way == Way::WaitUntil) {
    wait.WaitUntil(lock, stop, deadline, [&] { return ready; });
  } else {
    wait.Wait(lock, stop, [&] { return ready; });
  }
  return steady_clock::now() < deadline;
}

class StopWaitTest : public ::testing::TestWithParam<Way> {};

TEST_P(StopWaitTest, AStopCutsTheWaitShortWhenItComesBeforeOrDuringIt) {
  StopWait wait;
  std::mutex mutex;
  const bool ready = false;
  {
    std::stop_source stop;
    stop.request_stop();
    EXPECT_TRUE(EndsInTime(wait, mutex, ready, stop.get_token(), GetParam()));
  }
  for (int round = 0; round < kRounds; ++round) {
    std::stop_source stop;
    std::jthread stopper([&stop] { stop.request_stop(); });
    ASSERT_TRUE(EndsInTime(wait, mutex, ready, stop.get_token(), GetParam())) << "round " << round;
  }
}

TEST_P(StopWaitTest, ANoticeEndsTheWaitAndReadyIsWhatItReturns) {
  StopWait wait;
  std::mutex mutex;
  for (int round = 0; round < kRounds; ++round) {
    bool ready = false;
    std::stop_source stop;
    std::jthread notifier([&] {
      const std::lock_guard lock(mutex);
      ready = true;
      wait.NotifyAll();
    });
    ASSERT_TRUE(EndsInTime(wait, mutex, ready, stop.get_token(), GetParam())) << "round " << round;
    notifier.join();
    std::unique_lock lock(mutex);
    EXPECT_TRUE(wait.Wait(lock, stop.get_token(), [&] { return ready; }));
    EXPECT_FALSE(stop.stop_requested());
  }
}

INSTANTIATE_TEST_SUITE_P(BothWaits, StopWaitTest, ::testing::Values(Way::Wait, Way::WaitUntil));

TEST(StopWait, ADeadlineEndsAWaitThatNothingWakes) {
  StopWait wait;
  std::mutex mutex;
  std::stop_source stop;
  std::unique_lock lock(mutex);
  EXPECT_FALSE(wait.WaitUntil(lock, stop.get_token(),
                              steady_clock::now() + std::chrono::milliseconds(1),
                              [] { return false; }));
  EXPECT_TRUE(lock.owns_lock());
  EXPECT_FALSE(stop.stop_requested());
}

TEST(SystemClock, AStopRacingWithTheStartOfASleepIsNeverLost) {
  SystemClock clock;
  for (int round = 0; round < kRounds; ++round) {
    std::stop_source stop;
    std::jthread stopper([&stop] { stop.request_stop(); });
    const auto start = steady_clock::now();
    EXPECT_FALSE(clock.SleepFor(60'000, stop.get_token()));
    ASSERT_LT(steady_clock::now() - start, kNoWakeUp) << "round " << round;
  }
}

}  // namespace
}  // namespace tarvik
