/*
 * A small HTTP and WebSocket client for tests, on loopback. Request makes one exchange and runs
 * its I/O on the caller's thread until it is over. EventClient gives its socket a thread of its
 * own: calls that touch the socket are posted there, and results come back through fields guarded
 * by a mutex, with a condition variable to wake the waiting test.
 */
#include "tests/remote/http_client.h"

#include <boost/asio/connect.hpp>
#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/buffers_to_string.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/string_body.hpp>
#include <boost/beast/websocket/stream.hpp>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <limits>
#include <mutex>
#include <optional>
#include <thread>

namespace tarvik::remote::testing {

namespace net = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = net::ip::tcp;
using boost::system::error_code;

namespace {
tcp::endpoint Loopback(int port) {
  return {net::ip::make_address_v4("127.0.0.1"), static_cast<unsigned short>(port)};
}
}  // namespace

nlohmann::json HttpResult::Json() const {
  // With exceptions off, a body that is not JSON gives a discarded value and does not throw.
  return nlohmann::json::parse(body, nullptr, false);
}

// Writes the request by hand, so a test controls its exact text; method, path and headers go out
// unchecked.
HttpResult Request(int port, const std::string& method, const std::string& path,
                   const std::string& body, const std::optional<std::string>& token, int timeout_ms,
                   const std::map<std::string, std::string>& headers) {
  std::string sent = method + " " + path + " HTTP/1.1\r\nHost: 127.0.0.1\r\nConnection: close\r\n";
  if (token) sent += "Authorization: Bearer " + *token + "\r\n";
  for (const auto& [name, value] : headers)
    sent += name + ": " + value + "\r\n";
  // A POST without a body still states a length of zero.
  if (!body.empty() || method == "POST")
    sent += "Content-Length: " + std::to_string(body.size()) + "\r\n";
  sent += "\r\n" + body;

  net::io_context context;
  beast::tcp_stream stream(context);
  // Set once, so the time covers connecting, writing and reading together. When it runs out, the
  // pending step ends with an error and run() returns.
  stream.expires_after(std::chrono::milliseconds(timeout_ms));
  beast::flat_buffer buffer;
  http::response_parser<http::string_body> parser;
  // Lifts Beast's default limit, which would cut off a large answer.
  parser.body_limit(std::numeric_limits<std::uint64_t>::max());
  // An answer to HEAD may state a length but carries no body; without this the parser would wait
  // for one.
  parser.skip(method == "HEAD");
  HttpResult result;
  const auto read = [&] {
    http::async_read(stream, buffer, parser, [&](error_code, std::size_t) {
      // The error is not looked at: once the header is in, its status counts even if the body
      // broke off. Before that the status stays 0.
      if (!parser.is_header_done()) return;
      result.status = parser.get().result_int();
      // A header that comes twice keeps its last value, and names keep the server's spelling.
      for (const auto& field : parser.get())
        result.headers[std::string(field.name_string())] = std::string(field.value());
      result.body = parser.get().body();
    });
  };
  stream.async_connect(Loopback(port), [&](error_code error) {
    if (error) return;
    // Read whatever the write's fate: a server may answer before it has taken the whole body.
    net::async_write(stream, net::buffer(sent), [&](error_code, std::size_t) { read(); });
  });
  // Returns when no work is left, so the handlers may refer to the locals above.
  context.run();
  return result;
}

// The mutex guards the flags, the close code and the messages; the socket, the buffer and the
// queue belong to the context's thread once it runs.
struct EventClient::Impl {
  net::io_context context;
  // Keeps the context's thread while a client that reads nothing has no read pending.
  std::optional<net::executor_work_guard<net::io_context::executor_type>> idle;
  websocket::stream<beast::tcp_stream> socket{context};
  beast::flat_buffer buffer;
  std::deque<std::string> outgoing;  // the context's thread only
  std::thread thread;

  mutable std::mutex mutex;
  std::condition_variable changed;
  bool settled = false;  // the handshake ended, one way or the other
  bool connected = false;
  bool closed = false;
  int close_code = 0;
  std::vector<nlohmann::json> messages;

  // A failed connection counts as closed too, so the destructor and WaitForClose do not wait for
  // it in vain.
  void Settle(bool ok) {
    {
      std::lock_guard lock(mutex);
      settled = true;
      connected = ok;
      closed = !ok;
    }
    changed.notify_all();
  }
  // Keeps one read pending at a time by starting the next from the handler. An error ends the
  // chain and marks the socket closed.
  void Read() {
    socket.async_read(buffer, [this](error_code error, std::size_t) {
      if (error) {
        {
          std::lock_guard lock(mutex);
          closed = true;
          close_code = socket.reason().code;
        }
        changed.notify_all();
        return;
      }
      // Binary messages are dropped. Text that is not JSON is kept as a discarded value, so it
      // still counts in WaitFor.
      if (socket.got_text()) {
        std::lock_guard lock(mutex);
        messages.push_back(
            nlohmann::json::parse(beast::buffers_to_string(buffer.data()), nullptr, false));
      }
      changed.notify_all();
      // Beast appends to the buffer, so without this the next message would follow the old one in
      // the same text.
      buffer.consume(buffer.size());
      Read();
    });
  }
  // A stream takes one write at a time. The text stays at the front of the queue until its write
  // has ended, because the write refers to its memory.
  void WriteNext() {
    socket.async_write(net::buffer(outgoing.front()), [this](error_code, std::size_t) {
      outgoing.pop_front();
      if (!outgoing.empty()) WriteNext();
    });
  }
};

// Blocks until the handshake has succeeded or failed, so connected() is final when the constructor
// returns.
EventClient::EventClient(int port, const std::string& path,
                         const std::map<std::string, std::string>& headers, bool reading)
    : impl_(std::make_unique<Impl>()) {
  Impl& impl = *impl_;
  if (!reading) impl.idle.emplace(impl.context.get_executor());
  // Five seconds for connecting and the handshake together; the limit is lifted afterwards, or a
  // quiet socket would be cut off.
  beast::get_lowest_layer(impl.socket).expires_after(std::chrono::seconds(5));
  impl.socket.set_option(websocket::stream_base::decorator([headers](websocket::request_type& r) {
    for (const auto& [name, value] : headers)
      r.set(name, value);
  }));
  beast::get_lowest_layer(impl.socket)
      .async_connect(Loopback(port), [&impl, path, reading](error_code e) {
        if (e) return impl.Settle(false);
        impl.socket.async_handshake("127.0.0.1", path, [&impl, reading](error_code error) {
          beast::get_lowest_layer(impl.socket).expires_never();
          impl.Settle(!error);
          if (!error && reading) impl.Read();
        });
      });
  // Started after the connect is under way, since run() returns at once when it has no work.
  impl.thread = std::thread([&impl] { impl.context.run(); });
  std::unique_lock lock(impl.mutex);
  impl.changed.wait(lock, [&impl] { return impl.settled; });
}

// Asks for a normal close, waits up to a second for it, then stops the context and joins the
// thread before the state is freed. A connected client that never read waits the full second, as
// `closed` is set by the read chain.
EventClient::~EventClient() {
  Impl& impl = *impl_;
  net::post(impl.context, [&impl] {
    if (!impl.socket.is_open()) return;
    impl.socket.async_close(websocket::close_code::normal, [](error_code) {});
  });
  {
    std::unique_lock lock(impl.mutex);
    impl.changed.wait_for(lock, std::chrono::seconds(1), [&impl] { return impl.closed; });
  }
  impl.context.stop();
  impl.thread.join();
}

bool EventClient::connected() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->connected;
}

void EventClient::Send(const std::string& text) {
  Impl& impl = *impl_;
  net::post(impl.context, [&impl, text] {
    impl.outgoing.push_back(text);
    // A size of one means no write is under way. Otherwise the running write's handler takes up
    // the new text.
    if (impl.outgoing.size() == 1) impl.WriteNext();
  });
}

// For a client made with `reading` off, and once: a second read beside a pending one is not
// allowed. The read starts before the guard goes, so the context does not run dry between them.
void EventClient::StartReading() {
  Impl& impl = *impl_;
  net::post(impl.context, [&impl] {
    impl.Read();
    impl.idle.reset();
  });
}

// Returns a copy of everything got so far, which may be fewer than `count` after the wait. A close
// does not cut the wait short.
std::vector<nlohmann::json> EventClient::WaitFor(std::size_t count, int wait_ms) {
  std::unique_lock lock(impl_->mutex);
  impl_->changed.wait_for(lock, std::chrono::milliseconds(wait_ms),
                          [this, count] { return impl_->messages.size() >= count; });
  return impl_->messages;
}

bool EventClient::WaitForClose(int wait_ms) {
  std::unique_lock lock(impl_->mutex);
  return impl_->changed.wait_for(lock, std::chrono::milliseconds(wait_ms),
                                 [this] { return impl_->closed; });
}

// Set under the same lock as `closed`, so it is ready once WaitForClose has returned true.
int EventClient::CloseCode() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->close_code;
}

}  // namespace tarvik::remote::testing
