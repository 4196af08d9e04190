#pragma once

#include <deque>
#include <functional>
#include <mutex>
#include <thread>

#include "platform/stop_wait.h"

namespace tarvik {

// Runs posted tasks one after another on a thread of its own, so that the service's verbs never
// overlap. A task that will not run (the queue closed before its turn) has its `drop` run
// instead, so that whoever waits for it is answered.
class TaskQueue {
 public:
  struct Task {
    std::function<void()> run;
    std::function<void()> drop;  // may be empty
  };

  TaskQueue();
  ~TaskQueue();  // Close()
  TaskQueue(const TaskQueue&) = delete;
  TaskQueue& operator=(const TaskQueue&) = delete;

  // Any thread; the task is dropped at once when the queue is closed.
  void Post(Task task);
  // Drops the tasks still waiting, then waits for the one under way. Not from a task.
  void Close();

 private:
  void Work(std::stop_token stop);

  std::mutex mutex_;
  StopWait posted_;
  std::deque<Task> tasks_;  // guarded by mutex_
  bool closed_ = false;     // guarded by mutex_
  std::jthread thread_;
};

}  // namespace tarvik
