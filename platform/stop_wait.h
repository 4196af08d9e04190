#pragma once

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stop_token>

namespace tarvik {

// A std::condition_variable whose waits a stop request ends as well: what every wait that a stop
// must cut short uses. The stop is looked at again every kStopCheck, not delivered by a
// std::stop_callback: under MinGW's libstdc++ a stop callback's hand-over (the semaphore behind
// ~stop_callback) loses wake-ups under Wine and hangs the waiter, with condition_variable_any
// and with a plain condition alike. A notice on the condition wakes the waiter at once.
class StopWait {
 public:
  // How late a wait sees a stop request at most.
  static constexpr std::chrono::milliseconds kStopCheck{10};

  void NotifyOne() { wake_.notify_one(); }
  void NotifyAll() { wake_.notify_all(); }

  // Waits with `lock` held until `ready()` or a stop request on `stop`. Returns ready().
  template <class Ready>
  bool Wait(std::unique_lock<std::mutex>& lock, std::stop_token stop, Ready ready) {
    while (!ready() && !stop.stop_requested()) {
      if (stop.stop_possible()) {
        wake_.wait_for(lock, kStopCheck);
      } else {
        wake_.wait(lock);
      }
    }
    return ready();
  }

  // The same, up to `deadline` on the steady clock.
  template <class Ready>
  bool WaitUntil(std::unique_lock<std::mutex>& lock, std::stop_token stop,
                 std::chrono::steady_clock::time_point deadline, Ready ready) {
    while (!ready() && !stop.stop_requested()) {
      const auto now = std::chrono::steady_clock::now();
      if (now >= deadline) break;
      wake_.wait_until(lock,
                       stop.stop_possible() ? std::min(deadline, now + kStopCheck) : deadline);
    }
    return ready();
  }

 private:
  std::condition_variable wake_;
};

}  // namespace tarvik
