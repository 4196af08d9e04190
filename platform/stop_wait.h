#pragma once

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <stop_token>

namespace tarvik {

// A std::condition_variable whose waits a stop request ends as well: what every wait that a stop
// must cut short uses. A notice on the condition wakes the waiter at once, and so does a stop
// request, through a std::stop_callback that notifies under the waiter's mutex: an idle program
// sleeps. Under MinGW's libstdc++ a stop callback's hand-over (the semaphore behind
// ~stop_callback) loses wake-ups under Wine and hangs the waiter, with condition_variable_any
// and with a plain condition alike: there the stop is looked at again every kStopCheck instead.
class StopWait {
 public:
#ifdef __MINGW32__
  static constexpr bool kStopByLooking = true;
#else
  static constexpr bool kStopByLooking = false;
#endif
  // How late a wait that looks for the stop sees it at most.
  static constexpr std::chrono::milliseconds kStopCheck{10};

  void NotifyOne() {
    wake_.notify_one();
  }
  void NotifyAll() {
    wake_.notify_all();
  }

  // Waits with `lock` held until `ready()` or a stop request on `stop`. Returns ready().
  template <class Ready>
  bool Wait(std::unique_lock<std::mutex>& lock, std::stop_token stop, Ready ready) {
    if (!stop.stop_possible()) {
      wake_.wait(lock, ready);
      return true;
    }
    const auto woken = [&] { return ready() || stop.stop_requested(); };
    if constexpr (kStopByLooking) {
      while (!woken())
        wake_.wait_for(lock, kStopCheck);
    } else {
      WithStopCallback(lock, stop, [&] { wake_.wait(lock, woken); });
    }
    return ready();
  }

  // The same, up to `deadline` on the steady clock.
  template <class Ready>
  bool WaitUntil(std::unique_lock<std::mutex>& lock, std::stop_token stop,
                 std::chrono::steady_clock::time_point deadline, Ready ready) {
    if (!stop.stop_possible()) {
      wake_.wait_until(lock, deadline, ready);
      return ready();
    }
    const auto woken = [&] { return ready() || stop.stop_requested(); };
    if constexpr (kStopByLooking) {
      while (!woken()) {
        const auto now = std::chrono::steady_clock::now();
        if (now >= deadline) break;
        wake_.wait_until(lock, std::min(deadline, now + kStopCheck));
      }
    } else {
      WithStopCallback(lock, stop, [&] { wake_.wait_until(lock, deadline, woken); });
    }
    return ready();
  }

 private:
  // Runs `wait` with a stop callback that notifies under the waiter's mutex, so that a stop
  // between the waiter's look and its sleep is not lost. The callback is made and ended with the
  // mutex free: one that runs at once, or one that runs on the stopping thread while it ends,
  // takes that mutex.
  template <class Waiting>
  void WithStopCallback(std::unique_lock<std::mutex>& lock, std::stop_token stop, Waiting wait) {
    std::mutex& mutex = *lock.mutex();
    const auto notify = [this, &mutex] {
      const std::lock_guard held(mutex);
      wake_.notify_all();
    };
    lock.unlock();
    {
      std::optional<std::stop_callback<decltype(notify)>> callback;
      callback.emplace(stop, notify);
      lock.lock();
      wait();
      lock.unlock();
    }
    lock.lock();
  }

  std::condition_variable wake_;
};

}  // namespace tarvik
