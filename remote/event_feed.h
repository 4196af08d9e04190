#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <stop_token>
#include <thread>

#include <nlohmann/json.hpp>

#include "app/change_signal.h"
#include "platform/clock.h"
#include "remote/remote_control.h"

namespace tarvik::remote {

// The changes remote clients are told of, as JSON events:
//   {"event":"state", <every field of the state>, "changed":[names]}  when a field changed
//   {"event":"link", "link_up":..., "connected":..., "status_text":...} when the link changed
//   {"event":"command", "verb":..., "status":"ok"|"error", "code":..., ...} when a command ended
//   {"event":"timer", "timer_running":..., "plan_current_...":...}     when the timer changed
// A subscriber's first event is the whole state ("changed" lists every field).
class EventFeed {
 public:
  using Subscriber = std::function<void(const nlohmann::json& event)>;
  // The state is looked at again at least this often, whatever the change signal says.
  static constexpr std::int64_t kLookMs = 1000;

  EventFeed(Control& control, ChangeSignal& changes, Clock& clock);
  ~EventFeed();  // Stop()
  EventFeed(const EventFeed&) = delete;
  EventFeed& operator=(const EventFeed&) = delete;

  // `send` gets the whole state at once, then every event, on the feed's thread or the thread
  // of the command that ended. It must not block for long. Returns the subscription's number.
  int Subscribe(Subscriber send);
  void Unsubscribe(int subscription);
  int Subscribers() const;
  // An event of the program's own (a layout job's progress) to every subscriber, on the
  // caller's thread.
  void Publish(const nlohmann::json& event);

  // One look: waits up to kLookMs for a change, then tells the subscribers what differs from the
  // last look. The feed's thread runs it; tests call it.
  void LookOnce(std::stop_token stop);
  void Start();
  void Stop();

 private:
  Control& control_;
  ChangeSignal& changes_;
  Clock& clock_;

  mutable std::mutex mutex_;
  std::map<int, Subscriber> subscribers_;  // guarded by mutex_
  int next_subscription_ = 1;              // guarded by mutex_
  nlohmann::json last_state_;              // guarded by mutex_
  std::uint64_t seen_changes_ = 0;         // the feed's thread only
  std::jthread thread_;
};

}  // namespace tarvik::remote
