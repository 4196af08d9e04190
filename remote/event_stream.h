#pragma once

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/compose.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/error.hpp>
#include <boost/beast/core/rate_policy.hpp>
#include <boost/beast/core/role.hpp>
#include <boost/beast/core/tcp_stream.hpp>

#include <array>
#include <chrono>
#include <cstddef>
#include <memory>

namespace tarvik::remote {

// What a peer may still send once it is told the connection ends, read and thrown away so that
// the closing words are not lost to a reset, and how long it may take to stop.
constexpr std::size_t kMostDrained = 1024 * 1024;
constexpr auto kDrainTime = std::chrono::seconds(1);

// The TCP stream under an event socket. A type of its own so that the WebSocket's teardown, after
// the close frames, is the one below: the stream's own reads what the peer still sends at most
// once and closes with the rest unread, and the kernel answers the rest with a reset that makes
// the peer throw our close frame away unread (a client still sending a long message saw no close
// code at all).
struct EventStreamPolicy : boost::beast::unlimited_rate_policy {};
using EventStream = boost::beast::basic_stream<boost::asio::ip::tcp, boost::asio::any_io_executor,
                                               EventStreamPolicy>;

// Our side stops sending, what the peer sends is read until it closes its own (or too much of
// it came, or for too long), and only then is the socket closed.
class DrainThenClose {
 public:
  DrainThenClose(EventStream& stream, boost::beast::role_type role)
      : stream_(stream), role_(role), scratch_(std::make_unique<std::array<char, 4096>>()) {}

  template <class Self>
  void operator()(Self& self, boost::system::error_code error = {}, std::size_t size = 0) {
    boost::system::error_code ignored;
    if (!started_) {
      started_ = true;
      if (role_ == boost::beast::role_type::server) {
        stream_.socket().shutdown(boost::asio::ip::tcp::socket::shutdown_send, ignored);
      }
      stream_.expires_after(kDrainTime);
    } else {
      drained_ += size;
      if (error || drained_ > kMostDrained) {
        if (role_ == boost::beast::role_type::client) {
          stream_.socket().shutdown(boost::asio::ip::tcp::socket::shutdown_send, ignored);
        }
        stream_.expires_never();
        stream_.socket().close(ignored);
        return self.complete(error);
      }
    }
    stream_.async_read_some(boost::asio::buffer(*scratch_), std::move(self));
  }

 private:
  EventStream& stream_;
  boost::beast::role_type role_;
  std::unique_ptr<std::array<char, 4096>> scratch_;  // stays put while the operation moves
  bool started_ = false;
  std::size_t drained_ = 0;
};

// Found by the WebSocket stream through the stream's type.
template <class Handler>
void async_teardown(boost::beast::role_type role, EventStream& stream, Handler&& handler) {
  boost::asio::async_compose<Handler, void(boost::system::error_code)>(DrainThenClose(stream, role),
                                                                       handler, stream);
}

}  // namespace tarvik::remote
