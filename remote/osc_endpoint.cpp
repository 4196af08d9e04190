#include "remote/osc_endpoint.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <functional>
#include <utility>

#include "remote/osc_codec.h"
#include "remote/remote_call.h"

namespace tarvik::remote {

namespace {

// A flood from many loopback addresses must not grow the list of recent senders without end.
constexpr std::size_t kMostSenders = 1024;

// The feedback host by number, or by name through the resolver.
std::optional<in_addr> HostAddress(const std::string& host) {
  in_addr address{};
  if (::inet_pton(AF_INET, host.c_str(), &address) == 1) return address;
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_DGRAM;
  addrinfo* found = nullptr;
  if (::getaddrinfo(host.c_str(), nullptr, &hints, &found) != 0 || found == nullptr) {
    return std::nullopt;
  }
  address = reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr;
  ::freeaddrinfo(found);
  return address;
}

}  // namespace

struct OscEndpoint::Outlet {
  explicit Outlet(int socket_fd) : socket(socket_fd) {}
  ~Outlet() { Close(); }

  // A datagram never waits for room: UDP may lose it anyway, and the threads that send (the
  // receiver, the command sender's, the feed's) must not stall on one slow peer.
  bool Send(const OscDatagram& datagram, const sockaddr_in& to) {
    if (datagram.empty()) return false;
    std::lock_guard lock(mutex);
    if (socket < 0) return false;
    const ssize_t sent = ::sendto(socket, datagram.data(), datagram.size(), MSG_DONTWAIT,
                                  reinterpret_cast<const sockaddr*>(&to), sizeof to);
    return sent == static_cast<ssize_t>(datagram.size());
  }
  // Counted before it goes: whoever has the answer in hand finds it counted.
  void Answer(const OscDatagram& datagram, const sockaddr_in& to) {
    ++replies;
    if (!Send(datagram, to)) --replies;
  }
  void Close() {
    std::lock_guard lock(mutex);
    if (socket >= 0) ::close(socket);
    socket = -1;
  }

  std::mutex mutex;
  int socket;  // guarded by mutex; -1 once closed
  std::atomic<std::uint64_t> received{0};
  std::atomic<std::uint64_t> not_allowed{0};
  std::atomic<std::uint64_t> dropped{0};
  std::atomic<std::uint64_t> replies{0};
};

OscEndpoint::OscEndpoint(Control& control, EventFeed& feed, Clock& clock, RefusalSink refused)
    : control_(control), refused_(std::move(refused)), feed_(feed), clock_(clock) {}

OscEndpoint::~OscEndpoint() {
  Stop();
}

bool OscEndpoint::SenderTaken(in_addr sender, const std::vector<in_addr>& allowed) {
  if ((ntohl(sender.s_addr) >> 24) == 127) return true;
  return std::any_of(allowed.begin(), allowed.end(),
                     [sender](in_addr listed) { return listed.s_addr == sender.s_addr; });
}

std::string OscEndpoint::Start(const Options& options) {
  Stop();
  in_addr local{};
  if (::inet_pton(AF_INET, options.address.c_str(), &local) != 1) {
    return "\"" + options.address + "\" is no IPv4 address";
  }
  if (options.port < 0 || options.port > 65535) {
    return "port " + std::to_string(options.port) + " is outside 0 to 65535";
  }
  std::vector<in_addr> allowed;
  for (const std::string& sender : options.allowed) {
    in_addr address{};
    if (::inet_pton(AF_INET, sender.c_str(), &address) != 1) {
      return "the allowed sender \"" + sender + "\" is no IPv4 address";
    }
    allowed.push_back(address);
  }
  std::optional<sockaddr_in> feedback;
  if (!options.feedback_host.empty()) {
    if (options.feedback_port < 1 || options.feedback_port > 65535) {
      return "the feedback port " + std::to_string(options.feedback_port) +
             " is outside 1 to 65535";
    }
    const std::optional<in_addr> host = HostAddress(options.feedback_host);
    if (!host) return "the feedback host \"" + options.feedback_host + "\" is not found";
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<std::uint16_t>(options.feedback_port));
    to.sin_addr = *host;
    feedback = to;
  }

  const std::string where = options.address + ":" + std::to_string(options.port);
  const int socket = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (socket < 0) return std::strerror(errno);
  // No SO_REUSEADDR: a second program on the same port would take half of the datagrams.
  sockaddr_in bound{};
  bound.sin_family = AF_INET;
  bound.sin_port = htons(static_cast<std::uint16_t>(options.port));
  bound.sin_addr = local;
  socklen_t bound_size = sizeof bound;
  if (::bind(socket, reinterpret_cast<const sockaddr*>(&bound), sizeof bound) != 0 ||
      ::getsockname(socket, reinterpret_cast<sockaddr*>(&bound), &bound_size) != 0) {
    const int error = errno;
    ::close(socket);
    return where + ": " + std::strerror(error);
  }

  auto outlet = std::make_shared<Outlet>(socket);
  allowed_ = std::move(allowed);
  {
    std::lock_guard lock(outlet_mutex_);
    outlet_ = outlet;
  }
  bound_port_ = ntohs(bound.sin_port);
  if (feedback) {
    // The feed may call this after Stop, on its own thread: it holds the outlet, not the
    // endpoint, and finds the socket closed.
    subscription_ = feed_.Subscribe([outlet, to = *feedback](const nlohmann::json& event) {
      for (const OscDatagram& datagram : EncodeOscEvent(event))
        outlet->Send(datagram, to);
    });
  }
  receiver_ = std::jthread(
      [this, socket, outlet](std::stop_token stop) { Receive(std::move(stop), socket, outlet); });
  return {};
}

void OscEndpoint::Stop() {
  if (receiver_.joinable()) {
    receiver_.request_stop();
    receiver_.join();
  }
  if (subscription_) {
    feed_.Unsubscribe(*subscription_);
    subscription_.reset();
  }
  std::shared_ptr<Outlet> outlet;
  {
    std::lock_guard lock(outlet_mutex_);
    outlet = outlet_;
  }
  if (outlet) outlet->Close();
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

namespace {

// An eventfd that turns readable when `stop` is requested.
struct StopWake {
  // Closed last: the callback that writes to it has been taken away by then.
  struct Descriptor {
    int fd;
    ~Descriptor() { ::close(fd); }
  };

  explicit StopWake(const std::stop_token& stop)
      : event{::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)}, wake(stop, [fd = event.fd] {
          const std::uint64_t one = 1;
          [[maybe_unused]] const ssize_t written = ::write(fd, &one, sizeof one);
        }) {}
  StopWake(const StopWake&) = delete;
  StopWake& operator=(const StopWake&) = delete;

  Descriptor event;
  std::stop_callback<std::function<void()>> wake;
};

std::string SenderText(const sockaddr_in& from) {
  char text[INET_ADDRSTRLEN] = "?";
  if (from.sin_family == AF_INET) ::inet_ntop(AF_INET, &from.sin_addr, text, sizeof text);
  return text;
}

}  // namespace

void OscEndpoint::Heard(in_addr sender) {
  const std::int64_t now = clock_.NowMilliseconds();
  std::lock_guard lock(senders_mutex_);
  senders_[sender.s_addr] = now;
  if (senders_.size() > kMostSenders) {
    senders_.erase(std::min_element(senders_.begin(), senders_.end(),
                                    [](auto& a, auto& b) { return a.second < b.second; }));
  }
}

void OscEndpoint::Receive(std::stop_token stop, int socket, const std::shared_ptr<Outlet>& outlet) {
  // One byte more than the largest datagram taken, so that MSG_TRUNC's length tells a larger one.
  std::vector<std::uint8_t> buffer(kOscMaxDatagram + 1);
  // Sleeps until a datagram or the stop request: a quiet endpoint never wakes.
  const StopWake stopped(stop);
  while (!stop.stop_requested()) {
    pollfd waiting[2] = {{socket, POLLIN, 0}, {stopped.event.fd, POLLIN, 0}};
    if (::poll(waiting, 2, -1) <= 0 || (waiting[1].revents & POLLIN) != 0) continue;
    if ((waiting[0].revents & POLLIN) == 0) continue;
    sockaddr_in from{};
    socklen_t from_size = sizeof from;
    const ssize_t size = ::recvfrom(socket, buffer.data(), buffer.size(), MSG_DONTWAIT | MSG_TRUNC,
                                    reinterpret_cast<sockaddr*>(&from), &from_size);
    // An interrupted call, or an error left by an earlier send: the socket itself is fine.
    if (size < 0) continue;
    ++outlet->received;
    if (from.sin_family != AF_INET || !SenderTaken(from.sin_addr, allowed_)) {
      ++outlet->not_allowed;
      if (refused_) refused_(SenderText(from), "an OSC sender not allowed");
      continue;
    }
    Heard(from.sin_addr);
    const std::size_t kept = std::min(static_cast<std::size_t>(size), buffer.size());
    Take(outlet, std::span<const std::uint8_t>(buffer.data(), kept), from);
  }
}

void OscEndpoint::Take(const std::shared_ptr<Outlet>& outlet,
                       std::span<const std::uint8_t> datagram, const sockaddr_in& from) {
  OscDecoded decoded = DecodeOscDatagram(datagram);
  if (const auto* refusal = std::get_if<OscRefusal>(&decoded)) {
    if (const std::optional<OscDatagram> answer = EncodeOscRefusal(*refusal)) {
      outlet->Answer(*answer, from);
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
