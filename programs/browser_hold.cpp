/*
 * Lends the line to one browser client at a time under a lease that runs out. Take() claims the
 * line and stores the hold; Renew(), Check() and Exchange() move its end forward, and Release(),
 * ReleaseExpired() and Stop() drop it together with its LineLease. mutex_ guards the hold for
 * short steps, while exchanging_ is held through a whole exchange; where both are needed
 * exchanging_ is locked first, so that two threads cannot deadlock. The watcher thread sleeps
 * until the lease's end.
 */
#include "programs/browser_hold.h"

#include <algorithm>
#include <array>
#include <string>
#include <utility>

#include "app/line_holder_texts.h"
#include "platform/random_bytes.h"
#include "remote/remote_control.h"

namespace tarvik {

using nlohmann::json;
using remote::Reply;

namespace {

constexpr std::int64_t kIdleWatchMs = 3'600'000;

// 16 hex digits from the system's source of secrets, then the count of holds made: unique even
// if that source fails, and every caller holds the token anyway.
std::string NewHoldId(std::uint64_t made) {
  std::array<unsigned char, 8> bytes{};
  FillRandomBytes(bytes);
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string id;
  for (unsigned char byte : bytes) {
    // The high half comes first: 0xA7 gives "a7".
    id += kDigits[byte >> 4];
    id += kDigits[byte & 0x0f];
  }
  return id + "-" + std::to_string(made);
}

}  // namespace

BrowserHold::~BrowserHold() {
  Stop();
}

std::string BrowserHold::Name() const {
  return std::string(LineHolderText(holder_).english);
}

Reply BrowserHold::Leased(const std::string& id) const {
  Reply reply;
  reply.detail = {{"hold", id}, {"lease_ms", kLeaseMs}, {"renew_ms", kRenewMs}};
  return reply;
}

Reply BrowserHold::Take(const std::string& given_client) {
  const std::string client = given_client.empty() ? std::string("remote") : given_client;
  std::unique_lock lock(mutex_);
  if (hold_) return remote::LineHeld(holder_, hold_->client);
  if (std::optional<Reply> refusal = remote::LineRefusal(session_)) return std::move(*refusal);
  if (!session_.WorkersRunning() || !session_.link_up()) {
    return Reply::Error(503, "link-down", "not connected: " + Name() + " needs the device");
  }
  LineLease line = session_.ClaimLine(holder_, client);
  if (!line) return remote::LineHeld(line.held_by().value_or(holder_), session_.HolderPlace());
  Hold hold{NewHoldId(++holds_made_), client, std::move(line), clock_.NowMilliseconds() + kLeaseMs};
  // Ready() may wait for the worker, so the mutex is let go: other calls are answered meanwhile
  // and find no hold yet.
  lock.unlock();
  // Only once the worker's exchange under way has ended is the line the page's.
  hold.line.Ready();
  lock.lock();
  // The reply is made before the move, which may leave hold.id empty.
  Reply reply = Leased(hold.id);
  hold_ = std::move(hold);
  lock.unlock();
  // Notified only after hold_ is set: a watcher woken sooner could find no hold and sleep for
  // kIdleWatchMs, an hour, past the lease's end.
  taken_.Notify();
  return reply;
}

std::optional<Reply> BrowserHold::Refusal(const json& fields) const {
  const auto named = fields.find("hold");
  if (named == fields.end() || !named->is_string()) {
    return Reply::Error(400, "bad-value",
                        "the body needs the field \"hold\": the text the hold's answer gave");
  }
  if (hold_ && hold_->id == named->get_ref<const std::string&>()) return std::nullopt;
  if (hold_) return remote::LineHeld(holder_, hold_->client);
  return Reply::Error(409, "hold-ended",
                      "this " + Name() + " no longer holds the line: open it again");
}

std::optional<Reply> BrowserHold::Check(const json& fields) {
  std::lock_guard lock(mutex_);
  if (std::optional<Reply> refusal = Refusal(fields)) return refusal;
  hold_->until_ms = clock_.NowMilliseconds() + kLeaseMs;
  return std::nullopt;
}

std::optional<Reply> BrowserHold::HeldRefusal() const {
  std::lock_guard lock(mutex_);
  if (hold_) return remote::LineHeld(holder_, hold_->client);
  return std::nullopt;
}

Reply BrowserHold::Renew(const json& fields) {
  if (std::optional<Reply> refusal = Check(fields)) return std::move(*refusal);
  // Check() has passed, so "hold" is present and a string.
  return Leased(fields.at("hold").get<std::string>());
}

Reply BrowserHold::Release(const json& fields) {
  // Waits for an exchange under way to end, since it works on this hold's link.
  std::lock_guard exchanging(exchanging_);
  std::lock_guard lock(mutex_);
  if (std::optional<Reply> refusal = Refusal(fields)) return std::move(*refusal);
  hold_.reset();
  Reply reply;
  reply.message = "the line is given back";
  return reply;
}

Reply BrowserHold::Exchange(const json& fields, const Exchanging& run) {
  std::unique_lock exchanging(exchanging_, std::try_to_lock);
  // The dialog takes no input while it exchanges.
  if (!exchanging)
    return Reply::Error(409, "exchanging", Name() + " is exchanging with the device");
  std::optional<Link> held;
  {
    std::lock_guard lock(mutex_);
    if (std::optional<Reply> refusal = Refusal(fields)) return std::move(*refusal);
    hold_->until_ms = clock_.NowMilliseconds() + kLeaseMs;
    // With the link copied out, run() works without mutex_, so renewals are answered during a long
    // exchange; exchanging_ keeps the hold from ending under it.
    held.emplace(hold_->line.link());
  }
  const Link& link = *held;
  Reply reply = run(link, ending_.get_token());
  // A line that hung up under the exchange is brought back as the dialog's is, and the exchange
  // runs once more on it.
  if (link.recovery != nullptr && link.recovery->LineDown() &&
      link.recovery->BringBack(ending_.get_token())) {
    reply = run(link, ending_.get_token());
  }
  std::lock_guard lock(mutex_);
  // Renewed before exchanging_ is let go. An exchange from 0 to 12000 ms outlasts its first end at
  // 8000; the watcher waiting in ReleaseExpired() then finds 20000 and leaves the hold alone.
  if (hold_) hold_->until_ms = clock_.NowMilliseconds() + kLeaseMs;
  return reply;
}

void BrowserHold::ReleaseExpired() {
  std::lock_guard exchanging(exchanging_);
  std::lock_guard lock(mutex_);
  if (hold_ && clock_.NowMilliseconds() >= hold_->until_ms) hold_.reset();
}

void BrowserHold::Watch(std::stop_token stop) {
  std::uint64_t seen = taken_.Count();
  while (!stop.stop_requested()) {
    std::int64_t sleep_ms = kIdleWatchMs;
    {
      std::lock_guard lock(mutex_);
      if (hold_) sleep_ms = std::max<std::int64_t>(1, hold_->until_ms - clock_.NowMilliseconds());
    }
    // A renewal does not wake the watcher. For a hold taken at 0 and renewed at 2500 it wakes at
    // 8000, finds the end at 10500, and sleeps another 2500 ms.
    seen = taken_.WaitPast(seen, clock_, sleep_ms, stop);
    ReleaseExpired();
  }
}

void BrowserHold::StartWatching() {
  if (!watcher_.joinable()) watcher_ = std::jthread([this](std::stop_token stop) { Watch(stop); });
}

void BrowserHold::Stop() {
  // Asked first, because the watcher may be waiting for the exchange to end, and the join below
  // waits for the watcher.
  ending_.request_stop();
  if (watcher_.joinable()) {
    watcher_.request_stop();
    watcher_.join();
  }
  // Locked only after the join: the watcher takes both mutexes itself and could not finish while
  // they are held here.
  std::lock_guard exchanging(exchanging_);
  std::lock_guard lock(mutex_);
  hold_.reset();
}

}  // namespace tarvik
