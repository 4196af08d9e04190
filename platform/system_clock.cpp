/*
 * Now and NowMilliseconds read the wall clock, while SleepFor blocks the calling thread until its
 * time is up or a stop request ends it early.
 */
#include "platform/system_clock.h"

#include <chrono>
#include <mutex>
#include <thread>

#include "platform/stop_wait.h"

namespace tarvik {

LocalDateTime SystemClock::Now() const {
  const auto now = std::chrono::system_clock::now();
  const auto ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
  // A count of 1234567 ms hands 1234 seconds to the calendar and leaves 567 as the millisecond.
  LocalDateTime out = ToLocalCalendar(ms / 1000);
  out.millisecond = static_cast<int>(ms % 1000);
  return out;
}

std::int64_t SystemClock::NowMilliseconds() const {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

bool SystemClock::SleepFor(std::int64_t ms, std::stop_token stop) {
  if (ms <= 0) return !stop.stop_requested();
  if (!stop.stop_possible()) {
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    return true;
  }
  std::mutex mutex;
  StopWait wake;
  std::unique_lock lock(mutex);
  // steady_clock deadline: a wall-clock jump neither stretches nor cuts a sleep.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  // The condition never holds, so only the deadline or a stop ends the wait, not a spurious
  // wake-up.
  wake.WaitUntil(lock, stop, deadline, [] { return false; });
  return !stop.stop_requested();
}

}  // namespace tarvik
