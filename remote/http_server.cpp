#include "remote/http_server.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>

#include <chrono>
#include <optional>
#include <utility>

#include "remote/http_session.h"
#include "remote/server_core.h"

namespace tarvik::remote {

namespace net = boost::asio;
using tcp = net::ip::tcp;

namespace {

// How long Stop waits at most for the connections' last words: every event socket's close frame
// on its way (Stop goes on as soon as they are), else a frame held up behind the events of a
// client that reads nothing. It does not wait for the clients' answers: one that never answers
// would hold the program's end up.
constexpr int kStopWaitMs = 300;
// After the process ran out of descriptors, the next accept is tried after this.
constexpr int kAcceptRetryMs = 100;

// A second program on the port must be refused, never share it. On Linux SO_REUSEADDR does not
// let a second socket listen where one listens (it only lets a restart bind past the old
// connections' TIME_WAIT), so it is set there; on Windows the same option would let another
// program take the port over, and SO_EXCLUSIVEADDRUSE is what refuses it.
void BindExclusive(tcp::acceptor& acceptor, const tcp::endpoint& where,
                   boost::system::error_code& error) {
#ifdef _WIN32
  using Exclusive = net::detail::socket_option::boolean<SOL_SOCKET, SO_EXCLUSIVEADDRUSE>;
  acceptor.set_option(Exclusive(true), error);
#else
  acceptor.set_option(tcp::acceptor::reuse_address(true), error);
#endif
  if (!error) acceptor.bind(where, error);
  if (!error) acceptor.listen(net::socket_base::max_listen_connections, error);
}

std::string WhyNot(const boost::system::error_code& error) {
  if (error == net::error::address_in_use) {
    return "Address already in use: another program, or this one started twice, listens there";
  }
  if (error == boost::system::errc::address_not_available) {
    return "Cannot assign requested address: the machine has no such address";
  }
  if (error == net::error::access_denied) return "Permission denied: a port below 1024";
  return error.message();
}

}  // namespace

// Takes every connection and hands it to a session of its own.
class Listener : public std::enable_shared_from_this<Listener> {
 public:
  Listener(net::io_context& context, tcp::acceptor acceptor, std::shared_ptr<ServerCore> core)
      : context_(context),
        acceptor_(std::move(acceptor)),
        retry_(acceptor_.get_executor()),
        core_(std::move(core)) {}

  void Accept() {
    acceptor_.async_accept(
        net::make_strand(context_),
        [self = shared_from_this()](boost::system::error_code error, tcp::socket socket) {
          self->Accepted(error, std::move(socket));
        });
  }
  void Close() {
    net::post(acceptor_.get_executor(), [self = shared_from_this()] {
      boost::system::error_code ignored;
      self->acceptor_.close(ignored);
      self->retry_.cancel();
    });
  }

 private:
  void Accepted(boost::system::error_code error, tcp::socket socket) {
    if (error == net::error::operation_aborted || !acceptor_.is_open()) return;
    if (error) {
      // Out of descriptors, most likely: the clients already here are served meanwhile.
      retry_.expires_after(std::chrono::milliseconds(kAcceptRetryMs));
      retry_.async_wait([self = shared_from_this()](boost::system::error_code waited) {
        if (!waited) self->Accept();
      });
      return;
    }
    // Small answers go out at once, not after the client's delayed acknowledgement.
    boost::system::error_code ignored;
    socket.set_option(tcp::no_delay(true), ignored);
    HttpSession::Begin(core_, std::move(socket));
    Accept();
  }

  net::io_context& context_;
  tcp::acceptor acceptor_;
  net::steady_timer retry_;
  const std::shared_ptr<ServerCore> core_;
};

struct HttpServer::Running {
  net::io_context context{kServerThreads};
  std::shared_ptr<Listener> listener;
  std::vector<std::jthread> threads;
};

HttpServer::HttpServer(Control& control, EventFeed& feed, Clock& clock, RefusalSink refused)
    : core_(std::make_shared<ServerCore>(control, feed, clock, std::move(refused),
                                         kRequestsPerSecond, kRequestBurst)) {}

HttpServer::~HttpServer() {
  Stop();
}

std::string HttpServer::Start(const Options& options) {
  if (running_) return {};
  const std::string where = options.address + ":" + std::to_string(options.port);
  boost::system::error_code error;
  const net::ip::address address = net::ip::make_address(options.address, error);
  if (error || !address.is_v4() || options.port < 0 || options.port > 65535) {
    return "cannot listen on " + where + ": not an IPv4 address and port";
  }
  auto running = std::make_unique<Running>();
  // On a strand of its own: the next accept, a retry and Stop's close come from any of the
  // server's threads.
  tcp::acceptor acceptor(net::make_strand(running->context));
  const tcp::endpoint endpoint(address, static_cast<unsigned short>(options.port));
  acceptor.open(endpoint.protocol(), error);
  if (!error) BindExclusive(acceptor, endpoint, error);
  if (error) return "cannot listen on " + where + ": " + WhyNot(error);
  port_ = acceptor.local_endpoint().port();

  core_->token = options.token;
  core_->hosts = HostRule(options.address, options.allowed_hosts);
  core_->limits = {options.request_timeout_ms, options.token_wait_ms, kIdleKeptMs, kReplyWaitMs,
                   options.refusal_delay_ms};
  core_->Open();
  running->listener = std::make_shared<Listener>(running->context, std::move(acceptor), core_);
  running->listener->Accept();
  for (int i = 0; i < kServerThreads; ++i) {
    running->threads.emplace_back([context = &running->context] { context->run(); });
  }
  running_ = std::move(running);
  return {};
}

void HttpServer::Stop() {
  if (!running_) return;
  // No answer or event is posted from here on; what was posted runs or is dropped below.
  core_->Close();
  running_->listener->Close();
  // Closed outside the book's lock: a session's Shutdown only posts to its strand.
  for (const std::shared_ptr<Session>& session : core_->Sessions())
    session->Shutdown();
  core_->WaitUntilTold(kStopWaitMs);
  running_->context.stop();
  running_->threads.clear();  // joined
  // The handlers never run are destroyed with the context, and the sessions they hold with them.
  running_.reset();
  port_ = 0;
}

int HttpServer::Connections() const {
  return core_->Connections();
}

int HttpServer::EventSockets() const {
  return core_->EventSockets();
}

}  // namespace tarvik::remote
