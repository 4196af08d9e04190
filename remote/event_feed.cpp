/*
 * Turns changes of the program's state, and commands that end, into JSON events for the
 * subscribers. A thread waits on changes_ and runs Look, which compares the current state with
 * last_state_ field by field and publishes what differs; ended commands reach Publish through a
 * callback set in the constructor. The map and the publishers share ownership of a subscription,
 * so one taken off the map lives on until the calls under way are over, which call_ended_ reports.
 */
#include "remote/event_feed.h"

#include <array>
#include <string_view>
#include <utility>
#include <vector>

namespace tarvik::remote {

namespace {

using nlohmann::json;

// status_text travels in the link event but is not listed here: a change of it alone gives a state
// event and no link event.
constexpr std::array<std::string_view, 6> kLinkFields{"link_up",    "link_lost", "connected",
                                                      "connecting", "port",      "device_id"};

bool IsTimerField(std::string_view field) {
  return field.starts_with("timer_") || field.starts_with("plan_");
}

json Event(std::string_view name, const json& fields) {
  json event = fields;
  // Set last, so the name wins over an "event" key already among the fields.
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

EventFeed::EventFeed(Control& control, ChangeSignal& changes)
    : control_(control), changes_(changes) {
  control_.OnCommandEnded([this](const Call& call, const Reply& reply) {
    json event = reply.Body();
    // Where both have a key, the call's value replaces the reply's.
    event.update(CallFields(call));
    Publish(Event("command", event));
  });
}

EventFeed::~EventFeed() {
  Stop();
}

json EventFeed::WholeState() const {
  const json state = StateJson(control_.CurrentState());
  json whole = Event("state", state);
  whole["changed"] = AllFieldNames(state);
  return whole;
}

int EventFeed::Subscribe(Subscriber send) {
  // Before it is listed: no event can come before the whole state.
  send(WholeState());
  auto subscription = std::make_shared<Subscription>();
  subscription->send = std::move(send);
  std::lock_guard lock(mutex_);
  // Numbers start at 1, which leaves 0 free for EventSocket to mean no subscription.
  const int number = next_subscription_++;
  subscribers_.emplace(number, std::move(subscription));
  return number;
}

void EventFeed::Unsubscribe(int subscription) {
  std::unique_lock lock(mutex_);
  const auto found = subscribers_.find(subscription);
  if (found == subscribers_.end()) return;
  const std::shared_ptr<Subscription> ending = found->second;
  subscribers_.erase(found);
  // A publisher that has counted this subscription but not yet read the flag skips its call. The
  // wait below gives the lock up, so that publishers can bring the count down to 0.
  ending->ended = true;
  call_ended_.wait(lock, [&ending] { return ending->calls == 0; });
}

int EventFeed::Subscribers() const {
  std::lock_guard lock(mutex_);
  return static_cast<int>(subscribers_.size());
}

// The subscribers are called outside the lock (one that blocks, a log writing to a stalled
// pipe, holds up no other publisher), each counted as called until its call has returned, so
// that Unsubscribe can wait for it.
void EventFeed::Publish(const json& event) {
  std::vector<std::shared_ptr<Subscription>> listed;
  {
    std::lock_guard lock(mutex_);
    listed.reserve(subscribers_.size());
    for (auto& [number, subscription] : subscribers_) {
      ++subscription->calls;
      listed.push_back(subscription);
    }
  }
  for (const std::shared_ptr<Subscription>& subscription : listed) {
    struct Ended {
      EventFeed& feed;
      Subscription& subscription;
      ~Ended() {
        {
          std::lock_guard lock(feed.mutex_);
          --subscription.calls;
        }
        feed.call_ended_.notify_all();
      }
    } ended{*this, *subscription};
    bool unsubscribed;
    {
      std::lock_guard lock(mutex_);
      unsubscribed = subscription->ended;
    }
    if (!unsubscribed) subscription->send(event);
  }
}

void EventFeed::Look() {
  const json now = StateJson(control_.CurrentState());
  json changed = json::array();
  bool link_changed = false;
  bool timer_changed = false;
  {
    std::lock_guard lock(mutex_);
    for (const auto& [key, value] : now.items()) {
      // last_state_ starts as null, not an object, so the first look lists every field as changed.
      if (last_state_.is_object() && last_state_.contains(key) && last_state_[key] == value) {
        continue;
      }
      changed.push_back(key);
      for (std::string_view field : kLinkFields)
        link_changed = link_changed || key == field;
      timer_changed = timer_changed || IsTimerField(key);
    }
    last_state_ = now;
  }
  // The lock is released by now: Publish takes the same mutex_, which is not recursive.
  if (changed.empty()) return;
  json state = Event("state", now);
  state["changed"] = changed;
  Publish(state);
  if (link_changed) {
    json link = json::object();
    // now is const, so operator[] adds no missing key: the state has to contain each of these
    // fields and status_text.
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
    // Counted before the first look: a change during it is looked at again.
    for (std::uint64_t seen = changes_.Count(); !stop.stop_requested();
         seen = changes_.WaitPast(seen, stop)) {
      Look();
    }
  });
}

void EventFeed::Stop() {
  if (!thread_.joinable()) return;
  thread_.request_stop();
  // Must not run on the feed's own thread, as from a subscriber called by Look: a thread cannot
  // join itself.
  thread_.join();
  thread_ = {};
}

}  // namespace tarvik::remote
