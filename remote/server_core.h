#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "remote/event_feed.h"
#include "remote/host_rule.h"
#include "remote/rate_limiter.h"
#include "remote/refusal_sink.h"
#include "remote/remote_control.h"
#include "remote/state_answer.h"

namespace tarvik::remote {

// A connection of the HTTP server: an HTTP session or an event socket. Shutdown is called from
// any thread and closes it on its own strand.
class Session {
 public:
  virtual ~Session() = default;
  virtual void Shutdown() = 0;
};

// What the HTTP server's sessions share: the program's side (control, feed, limits, token) and
// the book of open connections. Held by the sessions and by every callback that may come after
// the server stopped: those find the gate shut and touch nothing of the server's.
class ServerCore {
 public:
  struct Limits {
    int request_timeout_ms;
    int token_wait_ms;
    int idle_kept_ms;
    int reply_wait_ms;
    int refusal_delay_ms;
  };
  ServerCore(Control& control, EventFeed& feed, Clock& clock, RefusalSink refused,
             double per_second, double burst);

  Control& control;
  EventFeed& feed;
  const RefusalSink refused;
  // Requests with the right token, and refusals of a wrong one, counted apart: a flood of wrong
  // tokens from an address slows that flood, never the holder of the token on the same address.
  RateLimiter requests;
  RateLimiter refusals;
  std::string token;                // set before the server listens
  Limits limits{};                  // likewise
  HostRule hosts{"127.0.0.1", {}};  // likewise
  StateAnswer state_answer;

  // Runs `deliver` unless the server has stopped: a command's answer or an event posts its
  // work to a session's strand through here, so nothing is posted to a context that is gone.
  void Deliver(const std::function<void()>& deliver);
  void Open();
  void Close();

  // The book of connections. A connection that has not shown the token waits; when too many
  // wait, the oldest is closed to make room, so that a flood of idle or slow clients without
  // the token never keeps a new one out.
  std::uint64_t Register(const std::shared_ptr<Session>& session);
  void Unregister(std::uint64_t id);
  void Proven(std::uint64_t id);
  int Connections() const;
  // Every open session, to shut down; the caller closes them after the book's lock is released.
  std::vector<std::shared_ptr<Session>> Sessions() const;
  // A session has said its last word: an HTTP connection is closed, an event socket's close
  // frame is on its way.
  void Told(std::uint64_t id);
  // Waits up to `wait_ms` until every session is gone or has said its last word.
  bool WaitUntilTold(int wait_ms);

  // The event sockets: those waiting for their token and those admitted, each within its cap.
  bool TakeSocketPlace(bool admitted, int most);
  bool AdmitWaitingSocket(int most);
  void FreeSocketPlace(bool admitted);
  int EventSockets() const;

  // How many connections may wait for their token at once.
  static constexpr std::size_t kMostWaiting = 512;

 private:
  std::mutex gate_mutex_;
  bool open_ = false;  // guarded by gate_mutex_

  mutable std::mutex book_mutex_;
  std::condition_variable book_changed_;
  std::uint64_t next_id_ = 1;                                 // guarded by book_mutex_
  std::map<std::uint64_t, std::weak_ptr<Session>> sessions_;  // guarded by book_mutex_
  std::set<std::uint64_t> waiting_;                           // guarded by book_mutex_
  std::set<std::uint64_t> untold_;                            // guarded by book_mutex_
  int waiting_sockets_ = 0;                                   // guarded by book_mutex_
  int admitted_sockets_ = 0;                                  // guarded by book_mutex_
};

}  // namespace tarvik::remote
