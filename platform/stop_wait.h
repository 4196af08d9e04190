#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stop_token>

namespace tarvik {

// A std::condition_variable that a stop request wakes as well: what every wait that a stop must
// cut short uses. condition_variable_any's waits with a stop token hang under MinGW's libstdc++
// (a wake-up lost inside ~stop_callback); this one needs only a mutex and a plain condition.
//
// The stop callback takes the waiter's mutex before it notifies, so a request that comes between
// the waiter's test and its sleep is seen, not lost. The callback is registered and removed with
// the mutex released: a callback that runs on the stopping thread just then can always finish.
class StopWait {
 public:
  void NotifyOne() { wake_.notify_one(); }
  void NotifyAll() { wake_.notify_all(); }

  // Waits with `lock` held until `ready()` or a stop request on `stop`. Returns ready().
  template <class Ready>
  bool Wait(std::unique_lock<std::mutex>& lock, std::stop_token stop, Ready ready) {
    return Sleep(lock, stop, ready, [this, &lock](auto wake_when) { wake_.wait(lock, wake_when); });
  }

  // The same, up to `deadline` on the steady clock.
  template <class Ready>
  bool WaitUntil(std::unique_lock<std::mutex>& lock, std::stop_token stop,
                 std::chrono::steady_clock::time_point deadline, Ready ready) {
    return Sleep(lock, stop, ready, [this, &lock, deadline](auto wake_when) {
      wake_.wait_until(lock, deadline, wake_when);
    });
  }

 private:
  template <class Ready, class Until>
  bool Sleep(std::unique_lock<std::mutex>& lock, const std::stop_token& stop, Ready& ready,
             Until until) {
    if (ready()) return true;
    if (!stop.stop_possible()) {
      until(ready);
      return ready();
    }
    std::mutex& mutex = *lock.mutex();
    lock.unlock();
    {
      const std::stop_callback on_stop(stop, [this, &mutex] {
        const std::lock_guard held(mutex);
        wake_.notify_all();
      });
      lock.lock();
      until([&] { return stop.stop_requested() || ready(); });
      lock.unlock();
    }
    lock.lock();
    return ready();
  }

  std::condition_variable wake_;
};

}  // namespace tarvik
