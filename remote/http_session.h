#pragma once

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/beast/http/parser.hpp>
#include <boost/beast/http/span_body.hpp>
#include <boost/beast/http/string_body.hpp>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "remote/remote_call.h"
#include "remote/server_core.h"

namespace tarvik::remote {

// One HTTP connection: its requests one after the other, each read whole within its deadline
// before anything is carried out, the answers written on the connection's strand. A command's
// answer comes back from the command sender's thread to the strand; meanwhile no thread waits.
class HttpSession : public Session, public std::enable_shared_from_this<HttpSession> {
 public:
  using Request = boost::beast::http::request<boost::beast::http::string_body>;
  // Its body is a view of a text that outlives the write: a page's file, or an answer the
  // session keeps (the state's, shared by every session until the state changes).
  using Response = boost::beast::http::response<boost::beast::http::span_body<const char>>;

  static void Begin(const std::shared_ptr<ServerCore>& core, boost::asio::ip::tcp::socket socket);
  HttpSession(std::shared_ptr<ServerCore> core, boost::asio::ip::tcp::socket socket);
  ~HttpSession() override;
  void Shutdown() override;

 private:
  // What becomes of the connection once an answer is out.
  enum class After { KeepAlive, Close, Drain };

  void ReadHeader();
  void HeaderRead(boost::system::error_code error);
  void ReadBody();
  void BodyRead(boost::system::error_code error);
  void ArmDeadline(int ms);
  void DeadlinePassed();
  void TimedOut();
  bool Authorized(const Request& request) const;
  void Refuse(After after);
  void Api(const Request& request);
  void Page(const Request& request, std::string_view path, After after);
  void Upgrade();
  void Answered(std::uint64_t call, Reply reply);
  // `reply` as the JSON answer, after which the connection is kept, closed or drained.
  void Send(const Reply& reply, After after);
  // The same with the answer's text made already.
  void Send(const Reply& reply, std::shared_ptr<const std::string> text, After after);
  void Write(Response response, After after);
  void Written(boost::system::error_code error, After after);
  void Drain();
  void Close();

  const std::shared_ptr<ServerCore> core_;
  std::uint64_t id_ = 0;
  boost::beast::tcp_stream stream_;
  // The connection's strand, kept apart from the stream, which an upgrade hands on.
  const boost::asio::any_io_executor strand_;
  boost::beast::flat_buffer buffer_;
  std::optional<boost::beast::http::request_parser<boost::beast::http::string_body>> parser_;
  std::optional<Response> response_;
  std::shared_ptr<const std::string> answer_;  // what response_'s body shows, if not a page
  boost::asio::steady_timer deadline_;         // for the request being read
  boost::asio::steady_timer reply_timer_;      // for a command's answer, or the pause before a 401
  const std::string client_;
  bool proven_ = false;       // a request with the token came
  bool timed_out_ = false;    // the deadline passed while a request was read
  bool keep_alive_ = false;   // the request being answered allows it
  bool handed_over_ = false;  // the stream went to an event socket
  std::uint64_t calls_ = 0;   // commands carried out on this connection
  std::uint64_t call_ = 0;    // the one whose answer is awaited; 0: none
  std::size_t drained_ = 0;
  std::array<char, 4096> scratch_{};
};

}  // namespace tarvik::remote
