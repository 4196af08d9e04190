#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/clock.h"
#include "remote/event_feed.h"
#include "remote/refusal_sink.h"
#include "remote/remote_control.h"

namespace tarvik::remote {

class ServerCore;
class Listener;

// HTTP/1.1 and WebSocket on Boost.Beast: /api/v1/... carried out by Control, /api/v1/events as
// a WebSocket fed by the EventFeed, and the browser panel's files. Every request shows the token
// ("Authorization: Bearer <token>"); an event socket shows it in its first message
// ({"token":"<token>"}) or at the upgrade. Asynchronous: one thread serves every client, and a
// command waiting for the device holds no thread.
class HttpServer {
 public:
  // Limits: a request's body, the event sockets, the time a socket may take to show the token,
  // the time a request may take to arrive whole, how long an idle connection is kept, how long
  // a caller waits for a command's end at most, the pause before each answer to a wrong token.
  static constexpr std::size_t kMaxBody = 64 * 1024;
  static constexpr std::size_t kMaxHeader = 16 * 1024;
  static constexpr int kMaxEventSockets = 64;
  // One: nothing the server does waits, and a second thread cost more in waking the two of them
  // (and in the strands' locks) than it served; on loopback it took twice the CPU a request.
  static constexpr int kServerThreads = 1;
  static constexpr int kTokenWaitMs = 5000;
  static constexpr int kRequestTimeoutMs = 5000;
  static constexpr int kIdleKeptMs = 10000;
  static constexpr int kReplyWaitMs = 30000;
  static constexpr int kRefusalDelayMs = 100;
  // Requests per second one client address may make, and its burst.
  static constexpr double kRequestsPerSecond = 2000;
  static constexpr double kRequestBurst = 500;

  struct Options {
    std::string address;  // to bind, as dotted quad
    int port = 0;         // 0: any free port (tests)
    std::string token;
    int request_timeout_ms = kRequestTimeoutMs;
    int token_wait_ms = kTokenWaitMs;
    int refusal_delay_ms = kRefusalDelayMs;
    // Names besides its addresses and localhost that a request's Host may give (AllowedHosts).
    std::vector<std::string> allowed_hosts = {};
  };
  // `clock` is the rate limiter's; the deadlines of connections keep to real time, as the
  // clients do.
  HttpServer(Control& control, EventFeed& feed, Clock& clock, RefusalSink refused = {});
  ~HttpServer();  // Stop()
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  // Listens; empty when it does, else why not.
  std::string Start(const Options& options);
  // Every event socket is told "going away" (1001), every connection closed, then the threads
  // end.
  void Stop();
  int Port() const { return port_; }
  int Connections() const;
  int EventSockets() const;

 private:
  struct Running;

  const std::shared_ptr<ServerCore> core_;
  std::unique_ptr<Running> running_;
  int port_ = 0;
};

}  // namespace tarvik::remote
