#include "tests/remote/http_client.h"

#include <civetweb.h>

#include <chrono>
#include <mutex>

namespace tarvik::remote::testing {

namespace {
void InitOnce() {
  static std::once_flag once;
  std::call_once(once, [] { mg_init_library(0); });
}
}  // namespace

nlohmann::json HttpResult::Json() const {
  // Text that isn't JSON gives a discarded value instead of an exception.
  return nlohmann::json::parse(body, nullptr, false);
}

HttpResult Request(int port, const std::string& method, const std::string& path,
                   const std::string& body, const std::optional<std::string>& token, int timeout_ms,
                   const std::map<std::string, std::string>& headers) {
  InitOnce();
  char error[256] = "";
  mg_connection* conn = mg_connect_client("127.0.0.1", port, 0, error, sizeof error);
  HttpResult result;
  if (conn == nullptr) return result;
  std::string head = method + " " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n";
  if (token) head += "Authorization: Bearer " + *token + "\r\n";
  for (const auto& [name, value] : headers)
    head += name + ": " + value + "\r\n";
  // An empty POST still states a Content-Length of 0, while an empty GET states none.
  if (!body.empty() || method == "POST")
    head += "Content-Length: " + std::to_string(body.size()) + "\r\n";
  head += "\r\n";
  mg_write(conn, head.data(), head.size());
  if (!body.empty()) mg_write(conn, body.data(), body.size());
  // A negative return means a failure or no answer in time. The result then keeps its defaults,
  // and the connection is still closed below.
  if (mg_get_response(conn, error, sizeof error, timeout_ms) >= 0) {
    const mg_response_info* info = mg_get_response_info(conn);
    result.status = info->status_code;
    for (int i = 0; i < info->num_headers; ++i)
      result.headers[info->http_headers[i].name] = info->http_headers[i].value;
    char buffer[4096];
    for (int got; (got = mg_read(conn, buffer, sizeof buffer)) > 0;)
      result.body.append(buffer, static_cast<std::size_t>(got));
  }
  mg_close_connection(conn);
  return result;
}

EventClient::EventClient(int port, const std::string& path) {
  InitOnce();
  char error[256] = "";
  conn_ = mg_connect_websocket_client("127.0.0.1", port, 0, error, sizeof error, path.c_str(),
                                      nullptr, &EventClient::OnData, &EventClient::OnClose, this);
}

EventClient::~EventClient() {
  // Closing ends the callback thread, so it has to happen before the members that thread uses are
  // destroyed.
  if (conn_ != nullptr) mg_close_connection(conn_);
}

void EventClient::Send(const std::string& text) {
  mg_websocket_client_write(conn_, MG_WEBSOCKET_OPCODE_TEXT, text.data(), text.size());
}

int EventClient::OnData(mg_connection*, int bits, char* data, std::size_t size, void* self) {
  auto* client = static_cast<EventClient*>(self);
  // The low four bits hold the opcode: 0x81 & 0x0f is 1, a text frame. Other frames are skipped,
  // and returning 1 keeps the connection open.
  if ((bits & 0x0f) != MG_WEBSOCKET_OPCODE_TEXT) return 1;
  {
    std::lock_guard lock(client->mutex_);
    client->messages_.push_back(nlohmann::json::parse(std::string(data, size), nullptr, false));
  }
  client->changed_.notify_all();
  return 1;
}

void EventClient::OnClose(const mg_connection*, void* self) {
  auto* client = static_cast<EventClient*>(self);
  {
    std::lock_guard lock(client->mutex_);
    client->closed_ = true;
  }
  client->changed_.notify_all();
}

// Waiting removes nothing, so count is the total since connecting: after WaitFor(1), the next
// message needs WaitFor(2). On a timeout fewer than count come back.
std::vector<nlohmann::json> EventClient::WaitFor(std::size_t count, int wait_ms) {
  std::unique_lock lock(mutex_);
  changed_.wait_for(lock, std::chrono::milliseconds(wait_ms),
                    [this, count] { return messages_.size() >= count; });
  return messages_;
}

bool EventClient::WaitForClose(int wait_ms) {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, std::chrono::milliseconds(wait_ms), [this] { return closed_; });
}

}  // namespace tarvik::remote::testing
