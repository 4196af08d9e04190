#include "tools/tarvik-sim/sim_server.h"

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace tarvik::sim {
namespace {

using std::chrono::milliseconds;

constexpr std::size_t kSplitTail = 8;
// Closing the master discards what the client has not read yet, so the last
// reply is given time to be read before the line goes down. The terminal may
// count freshly written bytes a few milliseconds late.
constexpr milliseconds kHangupSettle{50};
constexpr milliseconds kHangupPatience{2000};
constexpr milliseconds kHangupCheck{10};

int Failed(const char* what) {
  std::fprintf(stderr, "tarvik-sim: %s: %s\n", what, std::strerror(errno));
  return 1;
}

}  // namespace

SimServer::SimServer(const SimOptions& options, PseudoTerminal& terminal, SignalWatch& signals)
    : options_(options),
      terminal_(terminal),
      signals_(signals),
      responder_(options.device, options.faults) {}

int SimServer::Run() {
  while (true) {
    const Clock::time_point now = Clock::now();
    if (HangupReady(now)) return 0;

    const short line_events = static_cast<short>(POLLIN | (unwritten_.empty() ? 0 : POLLOUT));
    std::array<pollfd, 3> watched{{{signals_.fd(), POLLIN, 0},
                                   {terminal_.master(), line_events, 0},
                                   {terminal_.opens_and_closes(), POLLIN, 0}}};
    if (poll(watched.data(), watched.size(), PollTimeoutMs(now)) < 0) {
      if (errno == EINTR) continue;
      return Failed("poll");
    }
    // Signals first: a SIGUSR1 sent before a request must govern its answer.
    if ((watched[0].revents & POLLIN) && !TakeSignals()) return 0;
    if ((watched[1].revents & POLLIN) && !ReadRequests(Clock::now())) return Failed("read");
    if (!SendDuePieces(Clock::now())) return Failed("write");
    if ((watched[2].revents & POLLIN) && terminal_.TakeOpensAndCloses()) {
      std::fprintf(stderr, "tarvik-sim: %s: exclusive mode left by a client that ended, cleared\n",
                   terminal_.slave_path().c_str());
    }
  }
}

bool SimServer::TakeSignals() {
  while (const std::optional<int> signal = signals_.Take()) {
    if (*signal == SIGUSR1) {
      responder_.ToggleSilence();
    } else {
      return false;
    }
  }
  return true;
}

bool SimServer::ReadRequests(Clock::time_point now) {
  const auto now_ms = std::chrono::duration_cast<milliseconds>(now - started_).count();
  std::array<std::uint8_t, 256> buffer{};
  while (true) {
    const ssize_t count = read(terminal_.master(), buffer.data(), buffer.size());
    if (count < 0) return errno == EAGAIN || errno == EINTR;
    if (count == 0) return true;
    for (const DeviceFrame& request :
         assembler_.Feed(std::span(buffer.data(), static_cast<std::size_t>(count)), now_ms)) {
      // The device about to hang up hears nothing more.
      if (HangupPlanned() && replies_ >= options_.hangup_after) continue;
      const std::vector<std::uint8_t> reply = responder_.Respond(request);
      if (reply.empty()) continue;
      ++replies_;
      Schedule(reply, now);
    }
  }
}

void SimServer::Schedule(const std::vector<std::uint8_t>& reply, Clock::time_point now) {
  Clock::time_point due = now + milliseconds(options_.delay_ms);
  // A late reply may be overtaken by the replies to later requests, as on a real line.
  if (options_.late_every > 0 && replies_ % options_.late_every == 0) {
    due += milliseconds(options_.late_by_ms);
  }
  if (!options_.split) {
    pieces_.emplace(due, reply);
    return;
  }
  const auto cut = reply.end() - static_cast<std::ptrdiff_t>(kSplitTail);
  pieces_.emplace(due, std::vector<std::uint8_t>(reply.begin(), cut));
  pieces_.emplace(due + milliseconds(options_.split_gap_ms),
                  std::vector<std::uint8_t>(cut, reply.end()));
}

bool SimServer::SendDuePieces(Clock::time_point now) {
  while (!pieces_.empty() && pieces_.begin()->first <= now) {
    const std::vector<std::uint8_t>& piece = pieces_.begin()->second;
    unwritten_.insert(unwritten_.end(), piece.begin(), piece.end());
    pieces_.erase(pieces_.begin());
  }
  while (!unwritten_.empty()) {
    const ssize_t count = write(terminal_.master(), unwritten_.data(), unwritten_.size());
    if (count < 0) return errno == EAGAIN || errno == EINTR;
    unwritten_.erase(unwritten_.begin(), unwritten_.begin() + count);
  }
  return true;
}

bool SimServer::HangupReady(Clock::time_point now) {
  if (!HangupPlanned() || replies_ < options_.hangup_after) return false;
  if (!pieces_.empty() || !unwritten_.empty()) return false;
  if (!last_reply_written_) last_reply_written_ = now;
  const Clock::duration waited = now - *last_reply_written_;
  return waited >= kHangupPatience || (waited >= kHangupSettle && terminal_.UnreadByClient() <= 0);
}

int SimServer::PollTimeoutMs(Clock::time_point now) const {
  if (last_reply_written_) return static_cast<int>(kHangupCheck.count());
  if (pieces_.empty()) return -1;
  const auto until_due = pieces_.begin()->first - now;
  // Round up so that the loop does not wake just before a piece is due.
  return static_cast<int>(
      std::max<milliseconds::rep>(0, std::chrono::ceil<milliseconds>(until_due).count()));
}

}  // namespace tarvik::sim
