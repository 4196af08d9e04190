#pragma once

#include <cstdint>
#include <mutex>
#include <stop_token>
#include <vector>

#include "platform/clock.h"
#include "platform/stop_wait.h"

namespace tarvik {

// Tells whoever watches the panel's state (remote control's events, the service's log) that
// something may have changed: a counter that every change moves on, and a sleep that a change
// cuts short. Cheap enough for the workers to call after every report.
class ChangeSignal {
 public:
  void Notify() {
    std::lock_guard lock(mutex_);
    ++count_;
    changed_.NotifyAll();
    for (std::stop_source* waiting : waiting_)
      waiting->request_stop();
  }
  std::uint64_t Count() const {
    std::lock_guard lock(mutex_);
    return count_;
  }
  // Waits while the count is still `seen`, for as long as no change and no stop comes; returns
  // the count then. Any number of threads may wait at once.
  std::uint64_t WaitPast(std::uint64_t seen, std::stop_token stop) {
    std::unique_lock lock(mutex_);
    changed_.Wait(lock, stop, [this, seen] { return count_ != seen; });
    return count_;
  }
  // The same for up to `ms` on `clock`.
  std::uint64_t WaitPast(std::uint64_t seen, Clock& clock, std::int64_t ms, std::stop_token stop) {
    std::stop_source wake;
    {
      std::lock_guard lock(mutex_);
      if (count_ != seen) return count_;
      waiting_.push_back(&wake);
    }
    SleepUnlessWoken(clock, ms, stop, wake.get_token());
    std::lock_guard lock(mutex_);
    std::erase(waiting_, &wake);
    return count_;
  }

 private:
  mutable std::mutex mutex_;
  StopWait changed_;
  std::uint64_t count_ = 0;
  std::vector<std::stop_source*> waiting_;
};

}  // namespace tarvik
