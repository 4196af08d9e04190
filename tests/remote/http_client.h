#pragma once

#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

struct mg_connection;

namespace tarvik::remote::testing {

// One HTTP exchange on loopback, over civetweb's client: what a tool would send and get.
struct HttpResult {
  int status = 0;  // 0: no answer
  std::map<std::string, std::string> headers;
  std::string body;
  nlohmann::json Json() const;
};

HttpResult Request(int port, const std::string& method, const std::string& path,
                   const std::string& body = "", const std::optional<std::string>& token = {},
                   int timeout_ms = 10000, const std::map<std::string, std::string>& headers = {});

// An event socket as a client holds one: every text message it got, in order.
class EventClient {
 public:
  explicit EventClient(int port, const std::string& path = "/api/v1/events");
  ~EventClient();
  EventClient(const EventClient&) = delete;
  EventClient& operator=(const EventClient&) = delete;

  bool connected() const { return conn_ != nullptr; }
  void Send(const std::string& text);
  // The messages got so far, waiting up to `wait_ms` for there to be at least `count`.
  std::vector<nlohmann::json> WaitFor(std::size_t count, int wait_ms = 3000);
  // True once the server closed the socket, waiting up to `wait_ms`.
  bool WaitForClose(int wait_ms = 3000);

 private:
  static int OnData(mg_connection* conn, int bits, char* data, std::size_t size, void* self);
  static void OnClose(const mg_connection* conn, void* self);

  mg_connection* conn_ = nullptr;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<nlohmann::json> messages_;
  bool closed_ = false;
};

}  // namespace tarvik::remote::testing
