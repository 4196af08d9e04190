#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "remote/event_feed.h"
#include "remote/refusal_sink.h"
#include "remote/remote_control.h"

namespace tarvik::remote {

// OSC over UDP on an Asio socket with a thread of its own: every datagram decoded by our codec,
// carried out by Control, answered to its sender as "/reply/<address>" with one string, the
// reply's JSON ({"status":"ok"} or {"status":"error",...}). Optionally every event goes as OSC to
// one host and port (feedback).
class OscEndpoint {
 public:
  struct Options {
    std::string address;  // to bind, as dotted quad
    int port = 0;         // 0: any free port (tests)
    // Senders taken when not on loopback; a sender on loopback is always taken.
    std::vector<std::string> allowed;
    std::string feedback_host;  // empty: no feedback
    int feedback_port = 0;
  };

  // What became of the datagrams since Start.
  struct Tally {
    std::uint64_t received = 0;     // every datagram read
    std::uint64_t not_allowed = 0;  // from a sender neither on loopback nor allowed: unanswered
    std::uint64_t dropped = 0;      // too large or no OSC message: unanswered
    std::uint64_t replies = 0;      // answers sent
  };

  // How long a sender counts as recent.
  static constexpr std::int64_t kRecentMs = 60'000;
  // `clock` dates the senders for RecentSenders.
  OscEndpoint(Control& control, EventFeed& feed, Clock& clock, RefusalSink refused = {});
  ~OscEndpoint();  // Stop()
  OscEndpoint(const OscEndpoint&) = delete;
  OscEndpoint& operator=(const OscEndpoint&) = delete;

  // Binds and starts the receiving thread; empty when listening, else why not ("address in
  // use" and the like, the system's words). An endpoint already listening is stopped first.
  std::string Start(const Options& options);
  // Returns at once. Answers of commands still under way are not sent.
  void Stop();
  // The port bound (the one chosen when 0 was asked); 0 while stopped.
  int Port() const { return bound_port_; }
  // Sender addresses (the machines, whatever their ports) taken in the last kRecentMs.
  int RecentSenders() const;
  Tally Counts() const;

  // An IPv4 address as its number, the first byte highest: 127.0.0.1 is 0x7F000001.
  using Ipv4 = std::uint32_t;
  // Whether a datagram from `sender` is taken: loopback (127.0.0.0/8) always, others when listed.
  static bool SenderTaken(Ipv4 sender, const std::vector<Ipv4>& allowed);

 private:
  // The socket and the counts, shared with the answers that come after Stop or after the
  // endpoint is gone: those find the outlet shut and send nothing.
  struct Outlet;
  struct Running;

  void Receive();
  // The datagram `running` has just received, of `size` bytes.
  void Take(const std::shared_ptr<Outlet>& outlet, const Running& running, std::size_t size);
  void Heard(Ipv4 sender);

  Control& control_;
  RefusalSink refused_;
  EventFeed& feed_;
  Clock& clock_;

  std::atomic<int> bound_port_{0};
  std::vector<Ipv4> allowed_;  // set by Start before the thread starts
  mutable std::mutex outlet_mutex_;
  std::shared_ptr<Outlet> outlet_;   // guarded by outlet_mutex_; kept after Stop for Counts
  std::optional<int> subscription_;  // feedback
  // Last time each sender address was taken, in the clock's milliseconds.
  mutable std::mutex senders_mutex_;
  mutable std::map<std::uint32_t, std::int64_t> senders_;  // guarded by senders_mutex_
  std::unique_ptr<Running> running_;
};

}  // namespace tarvik::remote
