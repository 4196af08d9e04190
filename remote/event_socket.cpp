#include "remote/event_socket.h"

#include <boost/asio/dispatch.hpp>
#include <boost/asio/post.hpp>
#include <boost/beast/core/buffers_to_string.hpp>

#include <chrono>
#include <utility>

#include <nlohmann/json.hpp>

#include "remote/http_server.h"
#include "remote/remote_call.h"
#include "remote/remote_token.h"

namespace tarvik::remote {

namespace net = boost::asio;
namespace websocket = boost::beast::websocket;
using boost::system::error_code;
using nlohmann::json;

namespace {

// How long a client has for the upgrade's answer, and how long an event socket may be silent
// (it is pinged before) until it is taken for gone.
constexpr auto kHandshakeTimeout = std::chrono::seconds(5);
constexpr auto kIdleTimeout = std::chrono::seconds(30);

// The token of a first message, {"token":"..."}, read as the parser goes: no document is built,
// and anything deeper than the one object stops it.
class TokenReader final : public json::json_sax_t {
 public:
  std::optional<std::string> token;

  bool null() override { return Value(); }
  bool boolean(bool) override { return Value(); }
  bool number_integer(number_integer_t) override { return Value(); }
  bool number_unsigned(number_unsigned_t) override { return Value(); }
  bool number_float(number_float_t, const string_t&) override { return Value(); }
  bool string(string_t& text) override {
    if (depth_ == 1 && at_token_) token = text;
    return Value();
  }
  bool binary(binary_t&) override { return false; }
  bool start_object(std::size_t) override { return ++depth_ == 1; }
  bool key(string_t& name) override {
    at_token_ = name == "token";
    return true;
  }
  bool end_object() override {
    --depth_;
    return true;
  }
  bool start_array(std::size_t) override { return false; }
  bool end_array() override { return false; }
  bool parse_error(std::size_t, const std::string&, const json::exception&) override {
    return false;
  }

 private:
  bool Value() {
    at_token_ = false;
    return depth_ == 1;
  }
  int depth_ = 0;
  bool at_token_ = false;
};

// {"token":"..."}, or the token alone.
std::string TokenOf(std::string_view text) {
  TokenReader reader;
  if (json::sax_parse(text, &reader, json::input_format_t::json, true) && reader.token) {
    return *reader.token;
  }
  return std::string(text);
}

std::string ErrorEvent(std::string_view code, std::string_view message) {
  return JsonText({{"event", "error"}, {"status", "error"}, {"code", code}, {"message", message}});
}

}  // namespace

void EventSocket::Begin(const std::shared_ptr<ServerCore>& core, boost::beast::tcp_stream stream,
                        Request request, bool admitted) {
  auto socket = std::make_shared<EventSocket>(core, std::move(stream), admitted);
  socket->id_ = core->Register(socket);
  if (admitted) core->Proven(socket->id_);
  // The stream reads the request while it answers it: it is kept until the answer is out.
  auto upgrade = std::make_shared<Request>(std::move(request));
  net::dispatch(socket->strand_, [socket, upgrade] {
    socket->socket_.async_accept(*upgrade,
                                 [socket, upgrade](error_code error) { socket->Accepted(error); });
  });
}

EventSocket::EventSocket(std::shared_ptr<ServerCore> core, boost::beast::tcp_stream stream,
                         bool admitted)
    : core_(std::move(core)),
      socket_(stream.release_socket()),
      strand_(socket_.get_executor()),
      timer_(strand_),
      client_([this] {
        error_code ignored;
        return boost::beast::get_lowest_layer(socket_)
            .socket()
            .remote_endpoint(ignored)
            .address()
            .to_string();
      }()),
      admitted_(admitted) {
  // The websocket's own timeouts take over from the stream's.
  boost::beast::get_lowest_layer(socket_).expires_never();
  socket_.set_option(websocket::stream_base::timeout{kHandshakeTimeout, kIdleTimeout, true});
  socket_.read_message_max(admitted ? kMaxMessage : kMaxTokenMessage);
}

EventSocket::~EventSocket() {
  if (subscription_ != 0) core_->feed.Unsubscribe(subscription_);
  core_->FreeSocketPlace(admitted_);
  core_->Unregister(id_);
}

void EventSocket::Shutdown() {
  net::post(strand_,
            [self = shared_from_this()] { self->Close(websocket::close_code::going_away, ""); });
}

void EventSocket::Accepted(error_code error) {
  if (error) return CloseNow();
  accepted_ = true;
  if (closing_) return WriteNext();
  if (admitted_) {
    Subscribe();
  } else {
    timer_.expires_after(std::chrono::milliseconds(core_->limits.token_wait_ms));
    timer_.async_wait([self = shared_from_this()](error_code waited) {
      if (!waited && !self->admitted_) self->Close(websocket::close_code::policy_error, "no token");
    });
  }
  Read();
}

void EventSocket::Read() {
  socket_.async_read(buffer_, [self = shared_from_this()](error_code error, std::size_t) {
    self->MessageRead(error);
  });
}

void EventSocket::MessageRead(error_code error) {
  // Closed by the client, cut off, too long a message (answered 1009 by the stream itself), or
  // the close this side began has ended.
  if (error) return CloseNow();
  if (!admitted_ && !closing_ && socket_.got_text()) {
    TakeToken(boost::beast::buffers_to_string(buffer_.data()));
  }
  buffer_.consume(buffer_.size());
  Read();
}

void EventSocket::TakeToken(std::string_view text) {
  if (!TokenMatches(core_->token, TokenOf(text))) {
    if (core_->refused) core_->refused(client_, "a wrong token");
    Push(ErrorEvent("unauthorized", "a wrong token"));
    return Close(websocket::close_code::policy_error, "unauthorized");
  }
  if (!core_->AdmitWaitingSocket(HttpServer::kMaxEventSockets)) {
    Push(ErrorEvent("too-many-sockets", "too many event sockets"));
    return Close(websocket::close_code::try_again_later, "too many event sockets");
  }
  admitted_ = true;
  timer_.cancel();
  core_->Proven(id_);
  socket_.read_message_max(kMaxMessage);
  Subscribe();
}

void EventSocket::Subscribe() {
  // The feed calls this on its own thread or a command's: the text is posted to the strand,
  // unless the server stopped or the socket is gone.
  subscription_ = core_->feed.Subscribe([core = core_, weak = weak_from_this()](const json& event) {
    core->Deliver([&] {
      if (std::shared_ptr<EventSocket> self = weak.lock()) {
        net::post(self->strand_,
                  [self, text = JsonText(event)]() mutable { self->Push(std::move(text)); });
      }
    });
  });
}

void EventSocket::Push(std::string text) {
  if (closing_) return;
  if (queue_.size() >= kMaxQueuedEvents) {
    // It reads nothing: what it would get next is not the truth any more. It is told so, then
    // gets the whole state, newer than the event at hand, which goes with the rest.
    queue_.clear();
    queue_.push_back(R"({"event":"overflow","message":"events were dropped"})");
    queue_.push_back(JsonText(core_->feed.WholeState()));
  } else {
    queue_.push_back(std::move(text));
  }
  if (!writing_) WriteNext();
}

void EventSocket::WriteNext() {
  if (!queue_.empty()) {
    writing_text_ = std::move(queue_.front());
    queue_.pop_front();
  } else {
    writing_ = false;
    if (closing_ && !close_sent_) {
      close_sent_ = true;
      socket_.async_close(*closing_, [self = shared_from_this()](error_code) { self->CloseNow(); });
      // The frame is written as the close begins, unless the client has left its socket full:
      // Stop waits for nothing more from one that reads nothing.
      core_->Told(id_);
    }
    return;
  }
  writing_ = true;
  socket_.text(true);
  socket_.async_write(net::buffer(writing_text_),
                      [self = shared_from_this()](error_code error, std::size_t) {
                        if (error) return self->CloseNow();
                        self->WriteNext();
                      });
}

// The close frame goes after what is queued, and never before the upgrade's answer is out: till
// then the stream does not know it is the server's side, and would mask the frame as a client
// does (the client then fails the connection, and is told no close code). A client that does
// not answer the frame within the grace is cut off.
void EventSocket::Close(websocket::close_code code, std::string why) {
  if (closing_) return;
  closing_ = websocket::close_reason(code, why);
  if (subscription_ != 0) {
    core_->feed.Unsubscribe(subscription_);
    subscription_ = 0;
  }
  timer_.expires_after(std::chrono::milliseconds(kCloseGraceMs));
  timer_.async_wait([self = shared_from_this()](error_code error) {
    if (!error) self->CloseNow();
  });
  if (accepted_ && !writing_) WriteNext();
}

void EventSocket::CloseNow() {
  timer_.cancel();
  core_->Told(id_);
  // Here, on the strand, not in the destructor: the last owner may be the feed's own call.
  if (subscription_ != 0) {
    core_->feed.Unsubscribe(subscription_);
    subscription_ = 0;
  }
  error_code ignored;
  auto& tcp = boost::beast::get_lowest_layer(socket_).socket();
  tcp.shutdown(net::ip::tcp::socket::shutdown_both, ignored);
  tcp.close(ignored);
}

}  // namespace tarvik::remote
