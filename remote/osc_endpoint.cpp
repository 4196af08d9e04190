#include "remote/osc_endpoint.h"

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/udp.hpp>
#include <boost/asio/post.hpp>

#include <algorithm>
#include <thread>
#include <utility>

#include "remote/osc_codec.h"
#include "remote/remote_call.h"

namespace tarvik::remote {

namespace net = boost::asio;
using udp = net::ip::udp;
using boost::system::error_code;

namespace {

// A flood from many loopback addresses must not grow the list of recent senders without end.
constexpr std::size_t kMostSenders = 1024;

// The feedback host by number, or by name through the resolver.
std::optional<net::ip::address_v4> HostAddress(net::io_context& context, const std::string& host) {
  error_code error;
  const net::ip::address_v4 number = net::ip::make_address_v4(host, error);
  if (!error) return number;
  udp::resolver resolver(context);
  const auto found = resolver.resolve(udp::v4(), host, "", error);
  if (error || found.empty()) return std::nullopt;
  return found.begin()->endpoint().address().to_v4();
}

}  // namespace

// The socket and its thread, while the endpoint listens.
struct OscEndpoint::Running {
  net::io_context context{1};
  udp::socket socket{context};
  udp::endpoint from;
  std::vector<std::uint8_t> buffer;
  std::thread thread;
};

struct OscEndpoint::Outlet : std::enable_shared_from_this<Outlet> {
  explicit Outlet(Running& running) : running_(&running) {}

  // A datagram never waits for room: UDP may lose it anyway, and the threads that send (the
  // receiver, the command sender's, the feed's) must not stall on one slow peer. It goes from
  // the endpoint's own thread, the one that uses the socket.
  void Send(OscDatagram datagram, const udp::endpoint& to, bool counted = false) {
    if (datagram.empty()) return Unsent(counted);
    std::lock_guard lock(mutex_);
    if (running_ == nullptr) return Unsent(counted);
    Running& running = *running_;
    net::post(running.context,
              [self = shared_from_this(), &running, datagram = std::move(datagram), to, counted] {
                error_code error;
                running.socket.send_to(net::buffer(datagram), to, 0, error);
                if (error) self->Unsent(counted);
              });
  }
  // Counted before it goes: whoever has the answer in hand finds it counted.
  void Answer(OscDatagram datagram, const udp::endpoint& to) {
    ++replies;
    Send(std::move(datagram), to, true);
  }
  // From here on nothing is posted to the socket's thread.
  void Shut() {
    std::lock_guard lock(mutex_);
    running_ = nullptr;
  }

  std::atomic<std::uint64_t> received{0};
  std::atomic<std::uint64_t> not_allowed{0};
  std::atomic<std::uint64_t> dropped{0};
  std::atomic<std::uint64_t> replies{0};

 private:
  void Unsent(bool counted) {
    if (counted) --replies;
  }

  std::mutex mutex_;
  Running* running_;  // guarded by mutex_; none once shut
};

OscEndpoint::OscEndpoint(Control& control, EventFeed& feed, Clock& clock, RefusalSink refused)
    : control_(control), refused_(std::move(refused)), feed_(feed), clock_(clock) {}

OscEndpoint::~OscEndpoint() {
  Stop();
}

bool OscEndpoint::SenderTaken(Ipv4 sender, const std::vector<Ipv4>& allowed) {
  if ((sender >> 24) == 127) return true;
  return std::find(allowed.begin(), allowed.end(), sender) != allowed.end();
}

std::string OscEndpoint::Start(const Options& options) {
  Stop();
  error_code error;
  const net::ip::address_v4 local = net::ip::make_address_v4(options.address, error);
  if (error) return "\"" + options.address + "\" is no IPv4 address";
  if (options.port < 0 || options.port > 65535) {
    return "port " + std::to_string(options.port) + " is outside 0 to 65535";
  }
  std::vector<Ipv4> allowed;
  for (const std::string& sender : options.allowed) {
    const net::ip::address_v4 address = net::ip::make_address_v4(sender, error);
    if (error) return "the allowed sender \"" + sender + "\" is no IPv4 address";
    allowed.push_back(address.to_uint());
  }
  auto running = std::make_unique<Running>();
  std::optional<udp::endpoint> feedback;
  if (!options.feedback_host.empty()) {
    if (options.feedback_port < 1 || options.feedback_port > 65535) {
      return "the feedback port " + std::to_string(options.feedback_port) +
             " is outside 1 to 65535";
    }
    const std::optional<net::ip::address_v4> host =
        HostAddress(running->context, options.feedback_host);
    if (!host) return "the feedback host \"" + options.feedback_host + "\" is not found";
    feedback = udp::endpoint(*host, static_cast<unsigned short>(options.feedback_port));
  }

  const std::string where = options.address + ":" + std::to_string(options.port);
  udp::socket& socket = running->socket;
  socket.open(udp::v4(), error);
  if (error) return where + ": " + error.message();
    // No SO_REUSEADDR: a second program on the same port would take half of the datagrams. On
    // Windows even without it another program could bind the port on purpose: it is kept ours.
#ifdef _WIN32
  using Exclusive = net::detail::socket_option::boolean<SOL_SOCKET, SO_EXCLUSIVEADDRUSE>;
  socket.set_option(Exclusive(true), error);
#endif
  if (!error) socket.bind(udp::endpoint(local, static_cast<unsigned short>(options.port)), error);
  if (!error) socket.non_blocking(true, error);
  if (error) return where + ": " + error.message();

  auto outlet = std::make_shared<Outlet>(*running);
  allowed_ = std::move(allowed);
  {
    std::lock_guard lock(outlet_mutex_);
    outlet_ = outlet;
  }
  bound_port_ = socket.local_endpoint().port();
  // One byte more than the largest datagram taken, so that the length tells a larger one.
  running->buffer.resize(kOscMaxDatagram + 1);
  running_ = std::move(running);
  if (feedback) {
    // The feed may call this after Stop, on its own thread: it holds the outlet, not the
    // endpoint, and finds it shut.
    subscription_ = feed_.Subscribe([outlet, to = *feedback](const nlohmann::json& event) {
      for (OscDatagram& datagram : EncodeOscEvent(event))
        outlet->Send(std::move(datagram), to);
    });
  }
  Receive();
  running_->thread = std::thread([context = &running_->context] { context->run(); });
  return {};
}

void OscEndpoint::Stop() {
  if (subscription_) {
    feed_.Unsubscribe(*subscription_);
    subscription_.reset();
  }
  std::shared_ptr<Outlet> outlet;
  {
    std::lock_guard lock(outlet_mutex_);
    outlet = outlet_;
  }
  // Shut before the thread ends: an answer that comes later posts nothing to a context gone.
  if (outlet) outlet->Shut();
  if (running_) {
    running_->context.stop();
    running_->thread.join();
    running_.reset();  // the socket closed
  }
  bound_port_ = 0;
}

int OscEndpoint::RecentSenders() const {
  const std::int64_t now = clock_.NowMilliseconds();
  std::lock_guard lock(senders_mutex_);
  std::erase_if(senders_, [now](const auto& sender) { return now - sender.second >= kRecentMs; });
  return static_cast<int>(senders_.size());
}

OscEndpoint::Tally OscEndpoint::Counts() const {
  std::shared_ptr<Outlet> outlet;
  {
    std::lock_guard lock(outlet_mutex_);
    outlet = outlet_;
  }
  if (!outlet) return {};
  return Tally{outlet->received, outlet->not_allowed, outlet->dropped, outlet->replies};
}

void OscEndpoint::Heard(Ipv4 sender) {
  const std::int64_t now = clock_.NowMilliseconds();
  std::lock_guard lock(senders_mutex_);
  senders_[sender] = now;
  if (senders_.size() > kMostSenders) {
    senders_.erase(std::min_element(senders_.begin(), senders_.end(),
                                    [](auto& a, auto& b) { return a.second < b.second; }));
  }
}

// Sleeps until a datagram comes: a quiet endpoint never wakes.
void OscEndpoint::Receive() {
  Running& running = *running_;
  running.socket.async_receive_from(
      net::buffer(running.buffer), running.from,
      [this, &running](error_code error, std::size_t size) {
        if (error == net::error::operation_aborted) return;
        // An error left by an earlier send (a port that was not listening): the socket is fine.
        if (!error) {
          std::shared_ptr<Outlet> outlet;
          {
            std::lock_guard lock(outlet_mutex_);
            outlet = outlet_;
          }
          ++outlet->received;
          const udp::endpoint from = running.from;
          const Ipv4 sender = from.address().is_v4() ? from.address().to_v4().to_uint() : 0;
          if (!from.address().is_v4() || !SenderTaken(sender, allowed_)) {
            ++outlet->not_allowed;
            if (refused_) refused_(from.address().to_string(), "an OSC sender not allowed");
          } else {
            Heard(sender);
            Take(outlet, running, size);
          }
        }
        Receive();
      });
}

void OscEndpoint::Take(const std::shared_ptr<Outlet>& outlet, const Running& running,
                       std::size_t size) {
  const udp::endpoint from = running.from;
  OscDecoded decoded = DecodeOscDatagram(std::span(running.buffer.data(), size));
  if (const auto* refusal = std::get_if<OscRefusal>(&decoded)) {
    if (std::optional<OscDatagram> answer = EncodeOscRefusal(*refusal)) {
      outlet->Answer(std::move(*answer), from);
    } else {
      ++outlet->dropped;
    }
    return;
  }
  OscMessage& message = std::get<OscMessage>(decoded);
  Parsed parsed = ParseOscCall(message.address, message.arguments);
  if (const auto* reply = std::get_if<Reply>(&parsed)) {
    outlet->Answer(EncodeOscReply(message.address, *reply), from);
    return;
  }
  // The answer may come from the command sender's thread once the device has answered; the
  // receiver goes on reading meanwhile.
  control_.Run(std::get<Call>(parsed),
               [outlet, from, address = std::move(message.address)](Reply reply) {
                 outlet->Answer(EncodeOscReply(address, reply), from);
               });
}

}  // namespace tarvik::remote
