/*
 * Turns changes in the control's state into JSON events for subscribers. A look waits on the
 * change signal, compares the current state with the one kept from the last look, and publishes a
 * state event, followed by link or timer events when their fields differ. Ended commands bypass
 * the looks and are published straight from the control's callback. One mutex covers the
 * subscriber list and the kept state, and subscribers are called while it is held.
 */
#include "remote/event_feed.h"

#include <array>
#include <string_view>
#include <utility>

namespace tarvik::remote {

namespace {

using nlohmann::json;

constexpr std::array<std::string_view, 6> kLinkFields{"link_up",    "link_lost", "connected",
                                                      "connecting", "port",      "device_id"};

bool IsTimerField(std::string_view field) {
  return field.starts_with("timer_") || field.starts_with("plan_");
}

json Event(std::string_view name, const json& fields) {
  json event = fields;
  event["event"] = name;
  return event;
}

json AllFieldNames(const json& state) {
  json names = json::array();
  for (const auto& [key, value] : state.items())
    names.push_back(key);
  return names;
}

}  // namespace

EventFeed::EventFeed(Control& control, ChangeSignal& changes, Clock& clock)
    : control_(control), changes_(changes), clock_(clock) {
  control_.OnCommandEnded([this](const Call& call, const Reply& reply) {
    json event = reply.Body();
    // Where both have a key, the call's field replaces the reply's.
    event.update(CallFields(call));
    Publish(Event("command", event));
  });
}

EventFeed::~EventFeed() {
  Stop();
}

int EventFeed::Subscribe(Subscriber send) {
  const json state = StateJson(control_.CurrentState());
  json first = Event("state", state);
  first["changed"] = AllFieldNames(state);
  std::lock_guard lock(mutex_);
  // Sent under the lock, so no published event can reach this subscriber before its whole state.
  // The mutex is not recursive: `send` must not call back into the feed.
  send(first);
  const int subscription = next_subscription_++;
  subscribers_.emplace(subscription, std::move(send));
  return subscription;
}

void EventFeed::Unsubscribe(int subscription) {
  std::lock_guard lock(mutex_);
  subscribers_.erase(subscription);
}

int EventFeed::Subscribers() const {
  std::lock_guard lock(mutex_);
  return static_cast<int>(subscribers_.size());
}

// Under the lock: once Unsubscribe has returned, its subscriber is never called again.
void EventFeed::Publish(const json& event) {
  std::lock_guard lock(mutex_);
  for (auto& [subscription, send] : subscribers_)
    send(event);
}

void EventFeed::LookOnce(std::stop_token stop) {
  seen_changes_ = changes_.WaitPast(seen_changes_, clock_, kLookMs, stop);
  if (stop.stop_requested()) return;
  const json now = StateJson(control_.CurrentState());
  json changed = json::array();
  bool link_changed = false;
  bool timer_changed = false;
  {
    std::lock_guard lock(mutex_);
    for (const auto& [key, value] : now.items()) {
      // On the first look last_state_ is still null, so every field counts as changed. A field
      // that vanished from the state is not reported.
      if (last_state_.is_object() && last_state_.contains(key) && last_state_[key] == value) {
        continue;
      }
      changed.push_back(key);
      for (std::string_view field : kLinkFields)
        link_changed = link_changed || key == field;
      timer_changed = timer_changed || IsTimerField(key);
    }
    // The lock ends with this block because Publish takes the same mutex.
    last_state_ = now;
  }
  if (changed.empty()) return;
  json state = Event("state", now);
  state["changed"] = changed;
  Publish(state);
  // A new "port" gives a state event, then a link event; a new "status_text" alone gives only the
  // state event.
  if (link_changed) {
    json link = json::object();
    for (std::string_view field : kLinkFields)
      link[std::string(field)] = now[std::string(field)];
    link["status_text"] = now["status_text"];
    Publish(Event("link", link));
  }
  if (timer_changed) {
    json timer = json::object();
    for (const auto& [key, value] : now.items()) {
      if (IsTimerField(key)) timer[key] = value;
    }
    Publish(Event("timer", timer));
  }
}

void EventFeed::Start() {
  if (thread_.joinable()) return;
  thread_ = std::jthread([this](std::stop_token stop) {
    while (!stop.stop_requested())
      LookOnce(stop);
  });
}

void EventFeed::Stop() {
  if (!thread_.joinable()) return;
  thread_.request_stop();
  thread_.join();
  thread_ = {};
}

}  // namespace tarvik::remote
