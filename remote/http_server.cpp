#include "remote/http_server.h"

#include <arpa/inet.h>
#include <civetweb.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <mutex>
#include <optional>
#include <string_view>
#include <utility>

#include "remote/remote_call.h"
#include "remote/remote_token.h"
#include "remote/web_assets.h"

namespace tarvik::remote {

namespace {

using nlohmann::json;

constexpr std::string_view kApiRoot = "/api/v1";
constexpr std::string_view kEventsPath = "/api/v1/events";
// How long the sweeper sleeps when no event socket waits for its token.
constexpr std::int64_t kSweepIdleMs = 3'600'000;
// Events a socket may have waiting before it counts as one that does not read.
constexpr std::size_t kMaxQueuedEvents = 256;
constexpr int kPolicyViolation = 1008;

// A connection opened and closed at once, to the port on `address`.
void WakeListener(const std::string& address, int port) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return;
  sockaddr_in peer{};
  peer.sin_family = AF_INET;
  peer.sin_port = htons(static_cast<std::uint16_t>(port));
  if (::inet_pton(AF_INET, address.c_str(), &peer.sin_addr) != 1 || peer.sin_addr.s_addr == 0) {
    peer.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  }
  ::connect(fd, reinterpret_cast<const sockaddr*>(&peer), sizeof peer);
  ::close(fd);
}

// What keeps a TCP socket from listening on `address` and `port` ("Address already in use",
// "Cannot assign requested address"), or empty when nothing does.
std::string WhyNotListening(const std::string& address, int port) {
  sockaddr_in local{};
  local.sin_family = AF_INET;
  local.sin_port = htons(static_cast<std::uint16_t>(port));
  if (port < 0 || port > 65535 || ::inet_pton(AF_INET, address.c_str(), &local.sin_addr) != 1) {
    return "not an IPv4 address and port";
  }
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return std::strerror(errno);
  const int yes = 1;
  ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  std::string why;
  if (::bind(fd, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0 ||
      ::listen(fd, 1) != 0) {
    why = std::strerror(errno);
  }
  ::close(fd);
  return why;
}

void InitCivetwebOnce() {
  static std::once_flag once;
  std::call_once(once, [] { mg_init_library(0); });
}

HttpServer* ServerOf(const mg_connection* conn) {
  return static_cast<HttpServer*>(mg_get_user_data(mg_get_context(conn)));
}

int Send(mg_connection* conn, const Reply& reply) {
  const std::string body = JsonText(reply.Body());
  mg_response_header_start(conn, reply.status);
  mg_response_header_add(conn, "Content-Type", "application/json", -1);
  mg_response_header_add(conn, "Content-Length", std::to_string(body.size()).c_str(), -1);
  mg_response_header_add(conn, "Cache-Control", "no-store", -1);
  if (reply.retry_after_s > 0) {
    mg_response_header_add(conn, "Retry-After", std::to_string(reply.retry_after_s).c_str(), -1);
  }
  if (reply.status == 401) {
    mg_response_header_add(conn, "WWW-Authenticate", "Bearer realm=\"tarvik-control\"", -1);
  }
  if (reply.detail.contains("allow") && reply.detail["allow"].is_string()) {
    mg_response_header_add(conn, "Allow", reply.detail["allow"].get<std::string>().c_str(), -1);
  }
  mg_response_header_send(conn);
  mg_write(conn, body.data(), body.size());
  return reply.status;
}

Reply Unauthorized() {
  return Reply::Error(401, "unauthorized", "a missing or wrong token");
}

// The reply of a call, once its `done` has run; a caller who waits gives up after a while.
class ReplyWait {
 public:
  void Put(Reply reply) {
    {
      std::lock_guard lock(mutex_);
      reply_ = std::move(reply);
    }
    arrived_.notify_all();
  }
  std::optional<Reply> Take(int wait_ms) {
    std::unique_lock lock(mutex_);
    arrived_.wait_for(lock, std::chrono::milliseconds(wait_ms),
                      [this] { return reply_.has_value(); });
    return reply_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable arrived_;
  std::optional<Reply> reply_;
};

}  // namespace

// One event socket: its own writer, so that a client that does not read holds up nobody else.
class HttpServer::EventSocket {
 public:
  EventSocket(mg_connection* conn, std::int64_t opened_ms) : conn_(conn), opened_ms_(opened_ms) {}
  ~EventSocket() { StopWriting(); }

  mg_connection* conn() const { return conn_; }
  std::int64_t opened_ms() const { return opened_ms_; }
  // Set by the connection's thread, read by the sweeper.
  std::atomic<bool> authorized{false};
  std::atomic<bool> told_to_close{false};
  int subscription = 0;  // the connection's thread only

  // Called by the feed; never blocks.
  void Push(std::string text) {
    {
      std::lock_guard lock(mutex_);
      if (queue_.size() >= kMaxQueuedEvents) {
        // It reads nothing: what it would get next is not the truth any more.
        falling_behind_ = true;
        queue_.clear();
      }
      queue_.push_back(std::move(text));
    }
    ready_.notify_one();
  }
  void StartWriting() {
    writer_ = std::jthread([this](std::stop_token stop) { Write(stop); });
  }
  void StopWriting() {
    if (!writer_.joinable()) return;
    writer_.request_stop();
    ready_.notify_one();
    writer_.join();
  }
  // Sends a close frame with `code` and `why`, from any thread.
  void Close(int code, std::string_view why) {
    std::string payload;
    payload += static_cast<char>((code >> 8) & 0xff);
    payload += static_cast<char>(code & 0xff);
    payload += why;
    mg_lock_connection(conn_);
    mg_websocket_write(conn_, MG_WEBSOCKET_OPCODE_CONNECTION_CLOSE, payload.data(), payload.size());
    mg_unlock_connection(conn_);
  }
  void SendNow(const std::string& text) {
    mg_lock_connection(conn_);
    mg_websocket_write(conn_, MG_WEBSOCKET_OPCODE_TEXT, text.data(), text.size());
    mg_unlock_connection(conn_);
  }

 private:
  void Write(std::stop_token stop) {
    for (;;) {
      std::string text;
      bool resync = false;
      {
        std::unique_lock lock(mutex_);
        ready_.wait(lock, stop, [this] { return !queue_.empty(); });
        if (stop.stop_requested()) return;
        text = std::move(queue_.front());
        queue_.pop_front();
        resync = std::exchange(falling_behind_, false);
      }
      if (resync) SendNow(R"({"event":"overflow","message":"events were dropped"})");
      SendNow(text);
    }
  }

  mg_connection* const conn_;
  const std::int64_t opened_ms_;
  std::mutex mutex_;
  std::condition_variable_any ready_;
  std::deque<std::string> queue_;  // guarded by mutex_
  bool falling_behind_ = false;    // guarded by mutex_
  std::jthread writer_;
};

HttpServer::HttpServer(Control& control, EventFeed& feed, Clock& clock, RefusalSink refused)
    : control_(control),
      refused_(std::move(refused)),
      feed_(feed),
      clock_(clock),
      limiter_(clock, kRequestsPerSecond, kRequestBurst) {}

HttpServer::~HttpServer() {
  Stop();
}

int HttpServer::CountConnection(const mg_connection* conn, void** data) {
  *data = nullptr;
  ++ServerOf(conn)->connections_;
  return 0;
}

void HttpServer::UncountConnection(const mg_connection* conn) {
  --ServerOf(conn)->connections_;
}

std::string HttpServer::Start(const Options& options) {
  if (context_ != nullptr) return {};
  InitCivetwebOnce();
  token_ = options.token;
  token_wait_ms_ = options.token_wait_ms;
  wake_address_ = options.address;
  const std::string ports = options.address + ":" + std::to_string(options.port);
  const std::string threads = std::to_string(kWorkerThreads);
  const std::string request_timeout = std::to_string(options.request_timeout_ms);
  const std::string idle = std::to_string(kIdleKeptMs);
  // No document root: nothing but the handlers below is served. No access or error log: the
  // token must never reach a file.
  const char* configuration[] = {"listening_ports", ports.c_str(), "num_threads", threads.c_str(),
                                 "request_timeout_ms", request_timeout.c_str(),
                                 // Small answers go out at once, not after the client's
                                 // delayed acknowledgement of the one before.
                                 "tcp_nodelay", "1",
                                 // request_uri as the client sent it: ParseHttpCall decodes
                                 // each segment of it once.
                                 "decode_url", "no", "enable_keep_alive", "yes",
                                 "keep_alive_timeout_ms", idle.c_str(), "websocket_timeout_ms",
                                 "30000", "enable_websocket_ping_pong", "yes", "max_request_size",
                                 "16384", nullptr};
  mg_callbacks callbacks{};
  callbacks.init_connection = &HttpServer::CountConnection;
  callbacks.connection_closed = &HttpServer::UncountConnection;
  // civetweb's own messages would go to standard error; they name clients, never the token,
  // but the trace on standard output is the program's only log.
  callbacks.log_message = [](const mg_connection*, const char*) { return 1; };
  mg_init_data init{&callbacks, this, configuration};
  char error_text[256] = "";
  unsigned error_code = 0;
  mg_error_data error{&error_code, error_text, sizeof error_text};
  context_ = mg_start2(&init, &error);
  if (context_ == nullptr) {
    // civetweb says only that it could not set up its ports; binding it ourselves tells why.
    const std::string why = WhyNotListening(options.address, options.port);
    return "cannot listen on " + ports + ": " + (why.empty() ? std::string(error_text) : why);
  }
  mg_server_port bound[4]{};
  const int count = mg_get_server_ports(context_, 4, bound);
  port_ = count > 0 ? bound[0].port : options.port;
  mg_set_request_handler(context_, "/", &HttpServer::HandleOther, this);
  mg_set_request_handler(context_, std::string(kApiRoot).c_str(), &HttpServer::HandleApi, this);
  mg_set_websocket_handler(context_, std::string(kEventsPath).c_str(), &HttpServer::OnSocketConnect,
                           &HttpServer::OnSocketReady, &HttpServer::OnSocketData,
                           &HttpServer::OnSocketClose, this);
  sweeper_ = std::jthread([this](std::stop_token stop) { SweepSockets(stop); });
  return {};
}

void HttpServer::Stop() {
  if (context_ == nullptr) return;
  sweeper_.request_stop();
  if (sweeper_.joinable()) sweeper_.join();
  // mg_stop ends every connection (the close handlers take the sockets away) and waits for
  // civetweb's master thread, which looks at its stop flag only between polls of the listening
  // socket, 2 s apart: a connection of our own wakes it at once.
  std::atomic<bool> stopped{false};
  std::jthread stopping([this, &stopped] {
    mg_stop(context_);
    stopped = true;
  });
  while (!stopped) {
    WakeListener(wake_address_, port_);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  stopping.join();
  context_ = nullptr;
  port_ = 0;
}

int HttpServer::EventSockets() const {
  std::lock_guard lock(sockets_mutex_);
  return static_cast<int>(sockets_.size());
}

bool HttpServer::Authorized(mg_connection* conn) const {
  const char* header = mg_get_header(conn, "Authorization");
  if (header == nullptr) return false;
  const std::optional<std::string_view> token = BearerToken(header);
  return token && TokenMatches(token_, *token);
}

// The browser panel's files. They hold no secret: the page asks for the token itself.
int HttpServer::HandleOther(mg_connection* conn, void*) {
  const mg_request_info* info = mg_get_request_info(conn);
  const std::string_view method = info->request_method;
  const WebAsset* asset = FindWebAsset(info->local_uri != nullptr ? info->local_uri : "");
  if (asset == nullptr) return Send(conn, Reply::Error(404, "not-found", "no such resource"));
  if (method != "GET" && method != "HEAD") {
    Reply reply = Reply::Error(405, "method-not-allowed", "use GET");
    reply.detail["allow"] = "GET";
    return Send(conn, reply);
  }
  const char* known = mg_get_header(conn, "If-None-Match");
  const bool unchanged = known != nullptr && asset->etag == known;
  const int status = unchanged ? 304 : 200;
  mg_response_header_start(conn, status);
  mg_response_header_add(conn, "ETag", asset->etag.data(), static_cast<int>(asset->etag.size()));
  // Kept by the browser, and asked again (cheaply, with its ETag) at each load: a new version of
  // the program is seen at once.
  mg_response_header_add(conn, "Cache-Control", "no-cache", -1);
  mg_response_header_add(conn, "X-Content-Type-Options", "nosniff", -1);
  mg_response_header_add(conn, "Content-Security-Policy",
                         "default-src 'self'; connect-src 'self'; frame-ancestors 'none'", -1);
  if (!unchanged) {
    mg_response_header_add(conn, "Content-Type", asset->content_type.data(),
                           static_cast<int>(asset->content_type.size()));
    mg_response_header_add(conn, "Content-Length", std::to_string(asset->body.size()).c_str(), -1);
  }
  mg_response_header_send(conn);
  if (!unchanged && method == "GET") mg_write(conn, asset->body.data(), asset->body.size());
  return status;
}

int HttpServer::HandleApi(mg_connection* conn, void* self) {
  return static_cast<HttpServer*>(self)->Api(conn);
}

int HttpServer::Api(mg_connection* conn) {
  const mg_request_info* info = mg_get_request_info(conn);
  const std::string client = info->remote_addr;
  if (!limiter_.Admit(client)) {
    Reply reply = Reply::Error(429, "too-many-requests", "too many requests: slow down");
    reply.retry_after_s = limiter_.RetryAfterSeconds(client);
    if (refused_) refused_(client, "too many requests");
    return Send(conn, reply);
  }
  if (!Authorized(conn)) {
    if (refused_) refused_(client, "a missing or wrong token");
    return Send(conn, Unauthorized());
  }
  if (info->content_length > static_cast<long long>(kMaxBody)) {
    mg_disable_keep_alive(conn);  // the body that follows is not read
    return Send(conn, Reply::Error(413, "too-large", "the body is over 64 KiB"));
  }
  std::string body;
  char buffer[4096];
  while (body.size() <= kMaxBody) {
    const int got = mg_read(conn, buffer, sizeof buffer);
    if (got <= 0) break;
    body.append(buffer, static_cast<std::size_t>(got));
  }
  if (body.size() > kMaxBody) {
    mg_disable_keep_alive(conn);
    return Send(conn, Reply::Error(413, "too-large", "the body is over 64 KiB"));
  }
  const std::string_view path = info->local_uri != nullptr ? info->local_uri : "";
  if (path == kEventsPath) {
    return Send(conn, Reply::Error(426, "upgrade-required", "events come over a WebSocket"));
  }
  Parsed parsed =
      ParseHttpCall(info->request_method, info->request_uri ? info->request_uri : "", body);
  if (auto* reply = std::get_if<Reply>(&parsed)) return Send(conn, *reply);
  auto wait = std::make_shared<ReplyWait>();
  control_.Run(std::get<Call>(parsed), [wait](Reply reply) { wait->Put(std::move(reply)); });
  if (std::optional<Reply> reply = wait->Take(kReplyWaitMs)) return Send(conn, *reply);
  return Send(conn, Reply::Error(504, "no-reply", "no answer in time"));
}

int HttpServer::OnSocketConnect(const mg_connection* conn, void* self) {
  auto* server = static_cast<HttpServer*>(self);
  auto* connection = const_cast<mg_connection*>(conn);
  if (!server->limiter_.Admit(mg_get_request_info(conn)->remote_addr)) return 1;
  // A token shown at the upgrade must be the right one; none at all waits for the first message.
  const bool shown = mg_get_header(connection, "Authorization") != nullptr;
  const bool authorized = shown && server->Authorized(connection);
  if (shown && !authorized) {
    if (server->refused_)
      server->refused_(mg_get_request_info(connection)->remote_addr, "a wrong token");
    return 1;
  }
  auto socket = std::make_unique<EventSocket>(connection, server->clock_.NowMilliseconds());
  socket->authorized = authorized;
  {
    std::lock_guard lock(server->sockets_mutex_);
    if (static_cast<int>(server->sockets_.size()) >= kMaxEventSockets) return 1;
    server->sockets_.insert(socket.get());
    server->socket_opened_.Notify();
  }
  mg_set_user_connection_data(connection, socket.release());
  return 0;
}

void HttpServer::OnSocketReady(mg_connection* conn, void* self) {
  auto* socket = static_cast<EventSocket*>(mg_get_user_connection_data(conn));
  socket->StartWriting();
  if (socket->authorized) static_cast<HttpServer*>(self)->Admit(*socket);
}

void HttpServer::Admit(EventSocket& socket) {
  socket.authorized = true;
  socket.subscription =
      feed_.Subscribe([&socket](const json& event) { socket.Push(JsonText(event)); });
}

int HttpServer::OnSocketData(mg_connection* conn, int bits, char* data, std::size_t size,
                             void* self) {
  auto* server = static_cast<HttpServer*>(self);
  auto* socket = static_cast<EventSocket*>(mg_get_user_connection_data(conn));
  const int opcode = bits & 0x0f;
  if (opcode == MG_WEBSOCKET_OPCODE_CONNECTION_CLOSE) return 0;
  if (opcode != MG_WEBSOCKET_OPCODE_TEXT || socket->authorized) return 1;
  if (socket->told_to_close) return 0;
  // {"token":"..."}, or the token alone.
  const std::string_view text(data, size);
  std::string token(text);
  const json message = json::parse(text.begin(), text.end(), nullptr, false);
  if (message.is_object() && message.contains("token") && message["token"].is_string()) {
    token = message["token"].get<std::string>();
  }
  if (!TokenMatches(server->token_, token)) {
    if (server->refused_) server->refused_(mg_get_request_info(conn)->remote_addr, "a wrong token");
    socket->SendNow(JsonText({{"event", "error"},
                              {"status", "error"},
                              {"code", "unauthorized"},
                              {"message", "a wrong token"}}));
    socket->Close(kPolicyViolation, "unauthorized");
    return 0;
  }
  server->Admit(*socket);
  return 1;
}

void HttpServer::OnSocketClose(const mg_connection* conn, void* self) {
  auto* server = static_cast<HttpServer*>(self);
  auto* socket = static_cast<EventSocket*>(mg_get_user_connection_data(conn));
  if (socket == nullptr) return;
  if (socket->subscription != 0) server->feed_.Unsubscribe(socket->subscription);
  {
    std::lock_guard lock(server->sockets_mutex_);
    server->sockets_.erase(socket);
  }
  delete socket;
}

void HttpServer::SweepSockets(std::stop_token stop) {
  std::uint64_t seen = socket_opened_.Count();
  while (!stop.stop_requested()) {
    // Until the first socket still without its token is due; with none, until one opens.
    std::int64_t sleep_ms = kSweepIdleMs;
    {
      const std::int64_t now = clock_.NowMilliseconds();
      std::lock_guard lock(sockets_mutex_);
      for (EventSocket* socket : sockets_) {
        if (socket->authorized || socket->told_to_close) continue;
        const std::int64_t due_in = socket->opened_ms() + token_wait_ms_ - now;
        if (due_in > 0) {
          sleep_ms = std::min(sleep_ms, due_in);
          continue;
        }
        socket->told_to_close = true;
        socket->Close(kPolicyViolation, "no token");
      }
    }
    seen = socket_opened_.WaitPast(seen, clock_, sleep_ms, stop);
  }
}

}  // namespace tarvik::remote
