/*
 * Drives one connection as a chain of callbacks with a single socket read or write pending at a
 * time. Begin starts the loop: ReadHeader, HeaderRead, ReadBody, BodyRead, Api, then Write, whose
 * end in Written leads back to ReadHeader, on to Drain, or to Close. HeaderRead turns away what it
 * can judge from the head alone, and page files and event sockets branch off there. The flags
 * timed_out_ and handed_over_ and the number call_ tell a callback that arrives late what has
 * happened meanwhile, so they must be set before the operation or timer they concern is cancelled
 * or started.
 */
#include "remote/http_session.h"

#include <boost/asio/dispatch.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/string.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/write.hpp>
#include <boost/beast/websocket/rfc6455.hpp>

#include <chrono>
#include <limits>
#include <utility>

#include "remote/event_socket.h"
#include "remote/event_stream.h"
#include "remote/http_server.h"
#include "remote/json_depth.h"
#include "remote/remote_token.h"
#include "remote/state_answer.h"
#include "remote/web_assets.h"

namespace tarvik::remote {

namespace net = boost::asio;
namespace http = boost::beast::http;
using boost::system::error_code;

namespace {

constexpr std::string_view kApiRoot = "/api/v1";
constexpr std::string_view kEventsPath = "/api/v1/events";

// The character after the root decides: "/api/v1/x" has '/' at index 7 and belongs to the API,
// "/api/v10" has '0' there and is looked up as a page file. Reading that index is in range because
// a path equal to the root was accepted before.
bool IsApi(std::string_view path) {
  return path == kApiRoot || (path.starts_with(kApiRoot) && path[kApiRoot.size()] == '/');
}

// The path of a request's target as it came: without the query, percent escapes kept.
std::string_view PathOf(std::string_view target) {
  return target.substr(0, target.find('?'));
}

// Tells the parser's complaints from socket failures by their category. A client that sent bad
// HTTP can still be answered; a broken socket can only be closed.
bool IsHttpError(const error_code& error) {
  return error.category() == http::make_error_code(http::error::end_of_stream).category();
}

// The answer's head; its body is the text `Send` keeps.
HttpSession::Response JsonResponse(const Reply& reply, unsigned version) {
  HttpSession::Response response(static_cast<http::status>(reply.status), version);
  response.set(http::field::content_type, "application/json");
  response.set(http::field::cache_control, "no-store");
  if (reply.retry_after_s > 0) {
    response.set(http::field::retry_after, std::to_string(reply.retry_after_s));
  }
  if (reply.status == 401) {
    response.set(http::field::www_authenticate, "Bearer realm=\"tarvik-control\"");
  }
  // A 405 has to name the methods allowed. Whoever makes the reply puts them in its detail under
  // "allow", as Page does, and they are copied to the header here.
  if (reply.detail.contains("allow") && reply.detail["allow"].is_string()) {
    response.set(http::field::allow, reply.detail["allow"].get<std::string>());
  }
  return response;
}

Reply Unauthorized() {
  return Reply::Error(401, "unauthorized", "a missing or wrong token");
}

}  // namespace

// The session must be owned by a shared_ptr before anything starts, since its callbacks hold it
// through shared_from_this. The id is stored before the first read because Proven, Told and
// Unregister are called with it. The first steps are dispatched to the strand, where the later
// handlers run too.
void HttpSession::Begin(const std::shared_ptr<ServerCore>& core, net::ip::tcp::socket socket) {
  auto session = std::make_shared<HttpSession>(core, std::move(socket));
  session->id_ = core->Register(session);
  net::dispatch(session->strand_, [session] {
    session->ArmDeadline(session->core_->limits.request_timeout_ms);
    session->ReadHeader();
  });
}

HttpSession::HttpSession(std::shared_ptr<ServerCore> core, net::ip::tcp::socket socket)
    : core_(std::move(core)),
      stream_(std::move(socket)),
      strand_(stream_.get_executor()),
      deadline_(strand_),
      reply_timer_(strand_),
      client_([this] {
        error_code ignored;
        return stream_.socket().remote_endpoint(ignored).address().to_string();
      }()) {}

HttpSession::~HttpSession() {
  core_->Unregister(id_);
}

// Posted rather than closed here, since the caller may be on another thread and the socket and
// timers belong to the strand.
void HttpSession::Shutdown() {
  net::post(strand_, [self = shared_from_this()] { self->Close(); });
}

void HttpSession::ReadHeader() {
  // A Beast parser reads one message, so each request gets a new one. buffer_ is kept: it may
  // already hold the start of the next request.
  parser_.emplace();
  parser_->header_limit(HttpServer::kMaxHeader);
  // The body's size is looked at once the header is in, to answer 413 rather than fail.
  parser_->body_limit(std::numeric_limits<std::uint64_t>::max());
  http::async_read_header(
      stream_, buffer_, *parser_,
      [self = shared_from_this()](error_code error, std::size_t) { self->HeaderRead(error); });
}

// Setting a new expiry cancels the wait before it, whose handler then gets an error and does
// nothing, so arming again replaces the old deadline. The waiting handler owns the session, which
// is why Close has to cancel the timer for the session to be freed promptly.
void HttpSession::ArmDeadline(int ms) {
  timed_out_ = false;
  deadline_.expires_after(std::chrono::milliseconds(ms));
  deadline_.async_wait([self = shared_from_this()](error_code error) {
    if (!error) self->DeadlinePassed();
  });
}

// Cancelling makes the pending read end with an error, and its handler finds timed_out_ set and
// goes to TimedOut. After a hand-over stream_ has been moved from and must not be touched.
void HttpSession::DeadlinePassed() {
  if (handed_over_) return;
  timed_out_ = true;
  error_code ignored;
  stream_.socket().cancel(ignored);
}

// A request begun and not whole in time is answered 408 and never carried out; a connection
// that only sat idle is closed without a word.
void HttpSession::TimedOut() {
  if (parser_ && (parser_->got_some() || buffer_.size() > 0)) {
    keep_alive_ = false;
    Send(Reply::Error(408, "request-timeout", "the request did not arrive whole in time"),
         After::Close);
    return;
  }
  Close();
}

void HttpSession::HeaderRead(error_code error) {
  // Tested before the error: a cancelled read reports a socket error, which the next line would
  // take for a lost connection and close without the 408.
  if (timed_out_) return TimedOut();
  if (error == http::error::end_of_stream || (error && !IsHttpError(error))) return Close();
  // Until a head has been parsed there is no saying where the next request would start, so errors
  // from here to the parse end the connection.
  keep_alive_ = false;
  if (error == http::error::header_limit) {
    return Send(Reply::Error(400, "bad-request", "the headers are over 16 KiB"), After::Close);
  }
  if (error) {
    return Send(Reply::Error(400, "bad-request", "not an HTTP request: " + error.message()),
                After::Close);
  }
  const Request& request = parser_->get();
  keep_alive_ = request.keep_alive();
  const std::string_view path = PathOf(request.target());
  // A chunked body has no Content-Length, hence the two tests. Closing a socket with input still
  // unread can make TCP reset the connection and lose the answer on its way, so a request with a
  // body is drained after an early answer.
  const bool body_follows = parser_->chunked() || parser_->content_length().value_or(0) > 0;
  // An answer given before the body is read ends the connection, the body read and dropped.
  const After unread = body_follows ? After::Drain : After::Close;

  if (path.find("%00") != std::string_view::npos) {
    return Send(Reply::Error(400, "bad-path", "a NUL in the path"), unread);
  }
  // The page of another site, reaching us by a name of its own, is neither served nor obeyed.
  const auto host = request.find(http::field::host);
  // HTTP/1.1 requires a Host, so a request of that version without one is refused, while an
  // HTTP/1.0 request may leave it out. A Host that is given is checked whatever the version.
  if (host == request.end() ? request.version() >= 11 : !core_->hosts.Allows(host->value())) {
    return Send(Reply::Error(421, "wrong-host", "not a name this program listens as"), unread);
  }
  const bool api = IsApi(path);
  if (!api) {
    // The page's files take no body.
    return Page(request, path, body_follows ? After::Drain : After::KeepAlive);
  }
  // Programs other than browsers usually send no Origin and pass. The test comes before the
  // upgrade because browsers let a page of any site open a WebSocket to any other.
  if (const auto origin = request.find(http::field::origin);
      origin != request.end() &&
      !HostRule::SameOrigin(origin->value(), host == request.end() ? "" : host->value())) {
    return Send(Reply::Error(403, "wrong-origin", "a page of another site"), unread);
  }
  // Goes before the token test, since an event socket may show its token only in its first
  // message.
  if (path == kEventsPath && boost::beast::websocket::is_upgrade(request)) return Upgrade();
  if (!Authorized(request)) return Refuse(unread);
  if (!proven_) {
    proven_ = true;
    core_->Proven(id_);
  }
  // Counted only after the token was right, so guesses at the token do not use up the allowance of
  // its holder at the same address.
  if (!core_->requests.Admit(client_)) {
    Reply reply = Reply::Error(429, "too-many-requests", "too many requests: slow down");
    reply.retry_after_s = core_->requests.RetryAfterSeconds(client_);
    if (core_->refused) core_->refused(client_, "too many requests");
    return Send(reply, unread);
  }
  if (parser_->chunked()) {
    return Send(Reply::Error(411, "length-required", "a body needs its Content-Length"), unread);
  }
  // A body of exactly 65536 bytes is taken, one of 65537 is refused before any of it is read.
  if (parser_->content_length().value_or(0) > HttpServer::kMaxBody) {
    return Send(Reply::Error(413, "too-large", "the body is over 64 KiB"), unread);
  }
  // The body gets a full period of its own, not what the head left over.
  ArmDeadline(core_->limits.request_timeout_ms);
  parser_->body_limit(HttpServer::kMaxBody);
  // curl asks before a body over 1 KiB and would wait a second for the go-ahead.
  const auto expect = request.find(http::field::expect);
  if (expect != request.end() && boost::beast::iequals(expect->value(), "100-continue")) {
    // Static because the write keeps only a view of the text and goes on after this method has
    // returned.
    static constexpr std::string_view kContinue = "HTTP/1.1 100 Continue\r\n\r\n";
    return net::async_write(stream_, net::buffer(kContinue),
                            [self = shared_from_this()](error_code written, std::size_t) {
                              if (written) return self->Close();
                              self->ReadBody();
                            });
  }
  ReadBody();
}

// Goes on with the parser and buffer that read the head, so body bytes that came along with it are
// not lost.
void HttpSession::ReadBody() {
  http::async_read(
      stream_, buffer_, *parser_,
      [self = shared_from_this()](error_code read, std::size_t) { self->BodyRead(read); });
}

// The tests keep the order of HeaderRead for the same reason: a passed deadline shows up as a
// socket error and has to be recognised first.
void HttpSession::BodyRead(error_code error) {
  if (timed_out_) return TimedOut();
  if (error && !IsHttpError(error)) return Close();
  if (error == http::error::body_limit) {
    return Send(Reply::Error(413, "too-large", "the body is over 64 KiB"), After::Drain);
  }
  if (error) {
    return Send(Reply::Error(400, "bad-request", "not an HTTP request: " + error.message()),
                After::Close);
  }
  // The request is whole, so the reading deadline ends here; waiting for a command is bounded by
  // reply_timer_ instead.
  deadline_.cancel();
  Api(parser_->get());
}

// Only tests. Reporting and counting a failure is left to Refuse, so a caller that gets false must
// go there.
bool HttpSession::Authorized(const Request& request) const {
  const auto header = request.find(http::field::authorization);
  if (header == request.end()) return false;
  const std::optional<std::string_view> token = BearerToken(header->value());
  return token && TokenMatches(core_->token, *token);
}

// A wrong token is answered after a pause and the connection closed: a search for the token
// gets a few guesses a second per connection, and a flood of them is counted apart from the
// requests of the token's holder.
void HttpSession::Refuse(After after) {
  // Reported before the limiter is asked, so attempts beyond the limit reach the sink too.
  if (core_->refused) core_->refused(client_, "a missing or wrong token");
  if (!core_->refusals.Admit(client_)) {
    Reply reply = Reply::Error(429, "too-many-requests", "too many requests: slow down");
    reply.retry_after_s = core_->refusals.RetryAfterSeconds(client_);
    return Send(reply, after);
  }
  reply_timer_.expires_after(std::chrono::milliseconds(core_->limits.refusal_delay_ms));
  reply_timer_.async_wait([self = shared_from_this(), after](error_code error) {
    if (!error) self->Send(Unauthorized(), after);
  });
}

void HttpSession::Api(const Request& request) {
  const std::string_view path = PathOf(request.target());
  // Reached by a request for the events path that did not ask for an upgrade; the token has been
  // checked by then.
  if (path == kEventsPath) {
    return Send(Reply::Error(426, "upgrade-required", "events come over a WebSocket"),
                After::KeepAlive);
  }
  if (!JsonNestsWithin(request.body(), kMostJsonDepth)) {
    return Send(Reply::Error(400, "bad-json", "the body nests deeper than 32"), After::KeepAlive);
  }
  // Parsing gives either a Reply, which is sent at once, or a Call to carry out. The path is a
  // view into the request, which stays in parser_ until the next ReadHeader.
  Parsed parsed = ParseHttpCall(request.method_string(), path, request.body());
  if (const auto* reply = std::get_if<Reply>(&parsed)) return Send(*reply, After::KeepAlive);
  // What the control's state call answers, from the text made once for the state: the one
  // request that clients send in a loop.
  if (std::get<Call>(parsed).verb == Verb::State) {
    return Send(Reply{}, core_->state_answer.TextOf(core_->control.CurrentState()),
                After::KeepAlive);
  }

  std::get<Call>(parsed).client = client_;
  const std::uint64_t call = ++calls_;
  call_ = call;
  // No socket operation is pending while a command runs, so this wait is the session's own hold on
  // itself. The command's callback has only a weak pointer and so cannot keep a closed connection
  // alive.
  reply_timer_.expires_after(std::chrono::milliseconds(core_->limits.reply_wait_ms));
  reply_timer_.async_wait([self = shared_from_this(), call](error_code error) {
    if (!error) self->Answered(call, Reply::Error(504, "no-reply", "no answer in time"));
  });
  // The answer may come at once or from the command sender's thread: either way it is posted
  // to this connection's strand, unless the server stopped or the connection is gone.
  core_->control.Run(
      std::get<Call>(parsed), [core = core_, weak = weak_from_this(), call](Reply reply) {
        core->Deliver([&] {
          if (std::shared_ptr<HttpSession> self = weak.lock()) {
            net::post(self->strand_, [self, call, reply = std::move(reply)]() mutable {
              self->Answered(call, std::move(reply));
            });
          }
        });
      });
}

// Takes the first answer for a call and drops later ones. If call 3 ran into the 504, call_ is 0
// when its real answer comes, or 4 if another command is waiting by then, and 3 matches neither.
// Numbers start at 1, which leaves 0 to mean none.
void HttpSession::Answered(std::uint64_t call, Reply reply) {
  if (call != call_) return;
  call_ = 0;
  reply_timer_.cancel();
  Send(reply, After::KeepAlive);
}

// The browser panel's files. They hold no secret: the page asks for the token itself.
void HttpSession::Page(const Request& request, std::string_view path, After after) {
  const WebAsset* asset = path == kPageTextsPath ? &core_->control.PageTexts() : FindWebAsset(path);
  if (asset == nullptr) return Send(Reply::Error(404, "not-found", "no such resource"), after);
  if (request.method() != http::verb::get && request.method() != http::verb::head) {
    Reply reply = Reply::Error(405, "method-not-allowed", "use GET");
    reply.detail["allow"] = "GET";
    return Send(reply, after);
  }
  const auto known = request.find(http::field::if_none_match);
  // The header is compared whole with the one ETag. Anything else, such as a list of tags, gets
  // the file in full.
  const bool unchanged = known != request.end() && known->value() == asset->etag;
  Response response(unchanged ? http::status::not_modified : http::status::ok, request.version());
  response.set(http::field::etag, asset->etag);
  // Kept by the browser, and asked again (cheaply, with its ETag) at each load: a new version of
  // the program is seen at once.
  response.set(http::field::cache_control, "no-cache");
  response.set("X-Content-Type-Options", "nosniff");
  response.set("Content-Security-Policy",
               "default-src 'self'; connect-src 'self'; frame-ancestors 'none'");
  if (!unchanged) {
    response.set(http::field::content_type, asset->content_type);
    // Set by hand so that a HEAD answer gives the size a GET would have, though its body stays
    // empty.
    response.content_length(asset->body.size());
    if (request.method() == http::verb::get)
      response.body() = {asset->body.data(), asset->body.size()};
  }
  Write(std::move(response), after);
}

// Three cases: a right token is admitted and counted with the requests, a wrong one goes to
// Refuse, and none at all is counted with the refusals until the socket proves itself. The place
// is taken last, so a socket turned away by the limiter does not occupy one.
void HttpSession::Upgrade() {
  const Request& request = parser_->get();
  // A token shown at the upgrade must be the right one; none at all waits for the first message.
  const bool shown = request.find(http::field::authorization) != request.end();
  const bool admitted = shown && Authorized(request);
  if (shown && !admitted) return Refuse(After::Close);
  RateLimiter& limiter = admitted ? core_->requests : core_->refusals;
  if (!limiter.Admit(client_)) {
    if (core_->refused) core_->refused(client_, "too many requests");
    return Send(Reply::Error(429, "too-many-requests", "too many requests: slow down"),
                After::Close);
  }
  if (!core_->TakeSocketPlace(admitted, HttpServer::kMaxEventSockets)) {
    return Send(Reply::Error(503, "too-many-sockets", "too many event sockets"), After::Close);
  }
  deadline_.cancel();
  // From here DeadlinePassed and Close leave the socket alone, since it now belongs to the event
  // socket. A Shutdown already posted to the strand may still call Close.
  handed_over_ = true;
  EventSocket::Begin(core_, std::move(stream_), parser_->release(), admitted);
}

void HttpSession::Send(const Reply& reply, After after) {
  Send(reply, std::make_shared<const std::string>(AnswerText(reply)), after);
}

// The body is a view into the text. Moving the shared pointer into answer_ does not move the
// string, so the view stays good until Written lets go of it.
void HttpSession::Send(const Reply& reply, std::shared_ptr<const std::string> text, After after) {
  Response response = JsonResponse(reply, parser_ ? parser_->get().version() : 11);
  response.body() = {text->data(), text->size()};
  response.prepare_payload();
  answer_ = std::move(text);
  Write(std::move(response), after);
}

void HttpSession::Write(Response response, After after) {
  // A client that did not ask for a lasting connection gets it closed, and the Connection header
  // set next agrees with that.
  if (after == After::KeepAlive && !keep_alive_) after = After::Close;
  response.keep_alive(after == After::KeepAlive);
  // The write refers to the response until it ends, so it has to live in the member and not on the
  // stack.
  response_ = std::move(response);
  stream_.expires_after(std::chrono::milliseconds(core_->limits.request_timeout_ms));
  http::async_write(stream_, *response_,
                    [self = shared_from_this(), after](error_code error, std::size_t) {
                      self->Written(error, after);
                    });
}

void HttpSession::Written(error_code error, After after) {
  // The stream's timeout was for the write alone; left running, it would also cut off the next
  // read, which deadline_ governs.
  stream_.expires_never();
  response_.reset();
  answer_.reset();
  if (error) return Close();
  switch (after) {
    case After::KeepAlive:
      // A connection that has shown the token may idle for longer than one that has not.
      ArmDeadline(proven_ ? core_->limits.idle_kept_ms : core_->limits.request_timeout_ms);
      return ReadHeader();
    case After::Drain: {
      error_code ignored;
      // Ends our side only: the client sees the answer is complete while what it still sends is
      // read and dropped. The deadline and kMostDrained bound how long and how much.
      stream_.socket().shutdown(net::ip::tcp::socket::shutdown_send, ignored);
      ArmDeadline(core_->limits.request_timeout_ms);
      drained_ = 0;
      return Drain();
    }
    case After::Close:
      return Close();
  }
}

void HttpSession::Drain() {
  stream_.socket().async_read_some(net::buffer(scratch_),
                                   [self = shared_from_this()](error_code error, std::size_t size) {
                                     self->drained_ += size;
                                     if (error || self->drained_ > kMostDrained)
                                       return self->Close();
                                     self->Drain();
                                   });
}

// May run more than once for a session, so socket errors are ignored. Clearing call_ makes an
// answer still on its way find no call to match.
void HttpSession::Close() {
  deadline_.cancel();
  reply_timer_.cancel();
  call_ = 0;
  core_->Told(id_);
  if (handed_over_) return;
  error_code ignored;
  stream_.socket().shutdown(net::ip::tcp::socket::shutdown_both, ignored);
  stream_.socket().close(ignored);
}

}  // namespace tarvik::remote
