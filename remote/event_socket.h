#pragma once

#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/beast/http/string_body.hpp>
#include <boost/beast/websocket/stream.hpp>

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>

#include "remote/event_stream.h"
#include "remote/server_core.h"

namespace tarvik::remote {

// One event socket: the token in its first message (unless the upgrade showed it), then the
// whole state and every event, written one after the other on the socket's strand. Events wait
// in a bounded queue, so that a client that does not read holds up nobody else.
class EventSocket : public Session, public std::enable_shared_from_this<EventSocket> {
 public:
  using Request = boost::beast::http::request<boost::beast::http::string_body>;
  // Before the token, a message longer than this closes the socket (1009): a client without
  // the token gets no memory worth having. After it, the client has nothing to say but pings.
  static constexpr std::size_t kMaxTokenMessage = 256;
  static constexpr std::size_t kMaxMessage = 4096;
  // Events a socket may have waiting before it counts as one that does not read.
  static constexpr std::size_t kMaxQueuedEvents = 256;
  // How long a client told to close may take to answer with its own close frame.
  static constexpr int kCloseGraceMs = 1000;

  // `admitted`: the upgrade showed the token, and the socket has its place among the admitted.
  static void Begin(const std::shared_ptr<ServerCore>& core, boost::beast::tcp_stream stream,
                    Request request, bool admitted);
  EventSocket(std::shared_ptr<ServerCore> core, boost::beast::tcp_stream stream, bool admitted);
  ~EventSocket() override;
  void Shutdown() override;

 private:
  using Stream = boost::beast::websocket::stream<EventStream>;

  void Accepted(boost::system::error_code error);
  void Read();
  void MessageRead(boost::system::error_code error);
  void TakeToken(std::string_view text);
  void Subscribe();
  void Push(std::string text);
  void WriteNext();
  void Close(boost::beast::websocket::close_code code, std::string why);
  void CloseNow();

  const std::shared_ptr<ServerCore> core_;
  std::uint64_t id_ = 0;
  Stream socket_;
  const boost::asio::any_io_executor strand_;
  boost::beast::flat_buffer buffer_;
  boost::asio::steady_timer timer_;  // the token's deadline, then the close's grace
  const std::string client_;
  bool admitted_;          // holds its place among the admitted, else among the waiting
  bool accepted_ = false;  // the upgrade's answer is out
  int subscription_ = 0;
  std::deque<std::string> queue_;
  bool writing_ = false;
  std::string writing_text_;
  std::optional<boost::beast::websocket::close_reason> closing_;
  bool close_sent_ = false;
};

}  // namespace tarvik::remote
