/*
 * Post appends under the mutex and makes the eventfd readable; the notifier then fires, clears the
 * counter and has RunPending run the batch.
 */
#include "platform/qt/post_queue.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <cstdint>
#include <utility>

namespace tarvik {

PostQueue::PostQueue() : wake_fd_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {
  wake_ = std::make_unique<QSocketNotifier>(wake_fd_, QSocketNotifier::Read);
  QObject::connect(wake_.get(), &QSocketNotifier::activated, wake_.get(), [this] {
    std::uint64_t count = 0;
    // Reading resets the counter to zero; left set, it would fire the notifier again.
    [[maybe_unused]] const ssize_t got = read(wake_fd_, &count, sizeof count);
    RunPending();
  });
}

PostQueue::~PostQueue() {
  // The notifier must go before the descriptor it watches is closed.
  wake_.reset();
  close(wake_fd_);
}

void PostQueue::Post(std::function<void()> work) {
  bool was_empty = false;
  {
    std::lock_guard lock(mutex_);
    was_empty = queue_.empty();
    queue_.push_back(std::move(work));
  }
  // One wake-up per batch: the interface thread takes the whole queue at once.
  if (was_empty) {
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t put = write(wake_fd_, &one, sizeof one);
  }
}

void PostQueue::RunPending() {
  std::vector<std::function<void()>> batch;
  {
    std::lock_guard lock(mutex_);
    batch.swap(queue_);
  }
  // Runs without the lock, so work may itself call Post; that joins a later batch.
  for (const auto& work : batch)
    work();
}

}  // namespace tarvik
