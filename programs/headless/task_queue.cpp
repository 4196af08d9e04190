/*
 * Hands posted tasks to one worker thread in order; a task is either run there or dropped by a
 * late Post or by Close. Both callbacks run outside the lock, so they may post again.
 */
#include "programs/headless/task_queue.h"

#include <utility>

namespace tarvik {

TaskQueue::TaskQueue() : thread_([this](std::stop_token stop) { Work(stop); }) {}

TaskQueue::~TaskQueue() {
  Close();
}

void TaskQueue::Post(Task task) {
  {
    std::lock_guard lock(mutex_);
    if (!closed_) {
      tasks_.push_back(std::move(task));
      posted_.NotifyOne();
      return;
    }
  }
  if (task.drop) task.drop();
}

void TaskQueue::Close() {
  std::deque<Task> dropped;
  {
    std::lock_guard lock(mutex_);
    closed_ = true;
    // Taken under the lock that sets closed_, so a later Post cannot add a task that nobody would
    // run or drop.
    dropped = std::exchange(tasks_, {});
  }
  for (Task& task : dropped) {
    if (task.drop) task.drop();
  }
  if (thread_.joinable()) {
    thread_.request_stop();
    thread_.join();
  }
}

void TaskQueue::Work(std::stop_token stop) {
  while (true) {
    Task task;
    {
      std::unique_lock lock(mutex_);
      if (!posted_.Wait(lock, stop, [this] { return !tasks_.empty(); })) return;
      task = std::move(tasks_.front());
      tasks_.pop_front();
    }
    task.run();
  }
}

}  // namespace tarvik
