#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <set>
#include <stop_token>
#include <string>
#include <thread>

#include "app/change_signal.h"
#include "platform/clock.h"
#include "remote/event_feed.h"
#include "remote/rate_limiter.h"
#include "remote/refusal_sink.h"
#include "remote/remote_control.h"

struct mg_context;
struct mg_connection;

namespace tarvik::remote {

// HTTP/1.1 and WebSocket on civetweb: /api/v1/... carried out by Control, and
// /api/v1/events as a WebSocket fed by the EventFeed. Every request shows the token
// ("Authorization: Bearer <token>"); an event socket shows it in its first message
// ({"token":"<token>"}) or at the upgrade.
class HttpServer {
 public:
  // Limits: a request's body, the event sockets, the time a socket may take to show the token,
  // the time a request may take to arrive whole, how long an idle connection is kept, how long
  // a caller waits for a command's end at most.
  static constexpr std::size_t kMaxBody = 64 * 1024;
  static constexpr int kMaxEventSockets = 16;
  static constexpr int kWorkerThreads = 64;
  static constexpr int kTokenWaitMs = 5000;
  static constexpr int kRequestTimeoutMs = 5000;
  static constexpr int kIdleKeptMs = 10000;
  static constexpr int kReplyWaitMs = 30000;
  // Requests per second one client address may make, and its burst.
  static constexpr double kRequestsPerSecond = 2000;
  static constexpr double kRequestBurst = 500;

  struct Options {
    std::string address;  // to bind, as dotted quad
    int port = 0;         // 0: any free port (tests)
    std::string token;
    int request_timeout_ms = kRequestTimeoutMs;
    int token_wait_ms = kTokenWaitMs;  // on the server's clock
  };
  HttpServer(Control& control, EventFeed& feed, Clock& clock, RefusalSink refused = {});
  ~HttpServer();  // Stop()
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  // Listens; empty when it does, else why not.
  std::string Start(const Options& options);
  void Stop();
  int Port() const { return port_; }
  int Connections() const { return connections_; }
  int EventSockets() const;

  class EventSocket;

 private:
  static int HandleApi(mg_connection* conn, void* self);
  static int HandleOther(mg_connection* conn, void* self);
  static int OnSocketConnect(const mg_connection* conn, void* self);
  static void OnSocketReady(mg_connection* conn, void* self);
  static int OnSocketData(mg_connection* conn, int bits, char* data, std::size_t size, void* self);
  static void OnSocketClose(const mg_connection* conn, void* self);
  int Api(mg_connection* conn);
  static int CountConnection(const mg_connection* conn, void** data);
  static void UncountConnection(const mg_connection* conn);
  bool Authorized(mg_connection* conn) const;
  void Admit(EventSocket& socket);
  // Closes the event sockets that have not shown the token in time.
  void SweepSockets(std::stop_token stop);

  Control& control_;
  RefusalSink refused_;
  EventFeed& feed_;
  Clock& clock_;
  RateLimiter limiter_;
  std::string token_;
  int token_wait_ms_ = kTokenWaitMs;
  std::string wake_address_;
  mg_context* context_ = nullptr;
  int port_ = 0;
  std::atomic<int> connections_{0};

  mutable std::mutex sockets_mutex_;
  std::set<EventSocket*> sockets_;  // guarded by sockets_mutex_
  // Wakes the sweeper for a new socket; it sleeps otherwise until the next one is due.
  ChangeSignal socket_opened_;
  std::jthread sweeper_;
};

}  // namespace tarvik::remote
