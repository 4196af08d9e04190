#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <stop_token>
#include <thread>

#include <nlohmann/json.hpp>

#include "app/change_signal.h"
#include "remote/remote_control.h"

namespace tarvik::remote {

// The changes remote clients are told of, as JSON events:
//   {"event":"state", <every field of the state>, "changed":[names]}  when a field changed
//   {"event":"link", "link_up":..., "connected":..., "status_text":...} when the link changed
//   {"event":"command", "verb":..., "status":"ok"|"error", "code":..., ...} when a command ended
//   {"event":"timer", "timer_running":..., "plan_current_...":...}     when the timer changed
// A subscriber's first event is the whole state ("changed" lists every field), and so is the
// event an event socket sends right after it told its client of an overflow.
class EventFeed {
 public:
  using Subscriber = std::function<void(const nlohmann::json& event)>;
  // Every change to the state moves `changes` on: the feed's thread sleeps until one does.
  EventFeed(Control& control, ChangeSignal& changes);
  ~EventFeed();  // Stop()
  EventFeed(const EventFeed&) = delete;
  EventFeed& operator=(const EventFeed&) = delete;

  // `send` gets the whole state at once, then every event, on the feed's thread, the thread of
  // the command that ended or a publisher's, maybe on two of them at once. It is called outside
  // the feed's lock: one that blocks holds up only the thread that calls it. Returns the
  // subscription's number.
  int Subscribe(Subscriber send);
  // Once it has returned, the subscriber is never called again: a call under way on another
  // thread ends first. Not from within the subscriber's own call.
  void Unsubscribe(int subscription);
  int Subscribers() const;
  // The state now as a "state" event whose "changed" lists every field: a client that applies
  // only the fields changed keeps no value it had before.
  nlohmann::json WholeState() const;
  // An event of the program's own (a layout job's progress) to every subscriber, on the
  // caller's thread.
  void Publish(const nlohmann::json& event);

  // Tells the subscribers what differs from the last look. The feed's thread runs it after each
  // change; tests call it.
  void Look();
  void Start();
  void Stop();

 private:
  Control& control_;
  ChangeSignal& changes_;

  struct Subscription {
    Subscriber send;
    int calls = 0;       // under way or about to be; guarded by mutex_
    bool ended = false;  // guarded by mutex_
  };

  mutable std::mutex mutex_;
  std::condition_variable call_ended_;
  std::map<int, std::shared_ptr<Subscription>> subscribers_;  // guarded by mutex_
  int next_subscription_ = 1;                                 // guarded by mutex_
  nlohmann::json last_state_;                                 // guarded by mutex_
  std::jthread thread_;
};

}  // namespace tarvik::remote
