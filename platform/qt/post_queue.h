#pragma once

#include <QSocketNotifier>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace tarvik {

// Runs functions on the interface thread that any thread hands in, in the order they came. The
// queue is ours, under our own lock, and an eventfd wakes the interface thread: nothing a worker
// allocates passes through Qt's event queue, whose locks the thread checker cannot see.
// Create it on the interface thread; what is still queued when it is destroyed is dropped.
class PostQueue {
 public:
  PostQueue();
  ~PostQueue();
  PostQueue(const PostQueue&) = delete;
  PostQueue& operator=(const PostQueue&) = delete;

  void Post(std::function<void()> work);
  // Runs everything queued so far; interface thread only.
  void RunPending();

 private:
  int wake_fd_ = -1;
  std::unique_ptr<QSocketNotifier> wake_;
  std::mutex mutex_;
  std::vector<std::function<void()>> queue_;
};

}  // namespace tarvik
