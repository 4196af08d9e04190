#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace tarvik::remote::testing {

// One HTTP exchange on loopback, over Boost.Beast's client: what a tool would send and get.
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
  // `reading` off: a client that reads nothing until StartReading.
  explicit EventClient(int port, const std::string& path = "/api/v1/events",
                       const std::map<std::string, std::string>& headers = {}, bool reading = true);
  ~EventClient();
  EventClient(const EventClient&) = delete;
  EventClient& operator=(const EventClient&) = delete;

  bool connected() const;
  void Send(const std::string& text);
  void StartReading();
  // The messages got so far, waiting up to `wait_ms` for there to be at least `count`.
  std::vector<nlohmann::json> WaitFor(std::size_t count, int wait_ms = 3000);
  // True once the server closed the socket, waiting up to `wait_ms`.
  bool WaitForClose(int wait_ms = 3000);
  // The code of the server's close frame; 0 when none came (yet).
  int CloseCode() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace tarvik::remote::testing
