#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "app/change_signal.h"
#include "app/link_session.h"
#include "platform/clock.h"
#include "remote/remote_call.h"

namespace tarvik {

// A dialog opened in a browser holding the line as the dialog does, named by the browser's
// address ("Mosaic Setup (browser, 192.168.1.40)"). The page names the hold by the id its
// taking gave ("hold"); anyone else is refused line-held naming the holder.
//
// The hold is a lease: one not renewed within kLeaseMs ends by itself, so that a tab closed, a
// phone locked or a network lost gives the line back. The workers only wait meanwhile: once the
// hold ends the panel goes on with the device as before, in the window and in the service alike.
// Calls come on any thread.
class BrowserHold {
 public:
  // How long a hold lasts without a renewal, and how often the page renews it: a page gone
  // leaves the line at most kLeaseMs after its last renewal, within ten seconds.
  static constexpr std::int64_t kLeaseMs = 8000;
  static constexpr std::int64_t kRenewMs = 2500;

  // What runs on the held line; `ending` cuts a wait short when the program ends.
  using Exchanging = std::function<remote::Reply(const Link& link, std::stop_token ending)>;

  BrowserHold(LinkSession& session, Clock& clock, LineHolder holder)
      : session_(session), clock_(clock), holder_(holder) {}
  ~BrowserHold();  // Stop()

  // The line taken for `client`; the answer names the hold and its lease.
  remote::Reply Take(const std::string& client);
  // The body names the hold ({hold}): its lease renewed, or the line given back.
  remote::Reply Renew(const nlohmann::json& fields);
  remote::Reply Release(const nlohmann::json& fields);
  // Why the body's hold is not the one holding the line, the lease renewed when it is.
  std::optional<remote::Reply> Check(const nlohmann::json& fields);
  // line-held naming the holder while anyone holds; for a call that names no hold.
  std::optional<remote::Reply> HeldRefusal() const;
  // One exchange on the hold the body names, one at a time; it counts as the page's sign of life.
  remote::Reply Exchange(const nlohmann::json& fields, const Exchanging& run);

  // Gives the line back when the lease has run out; the watcher calls it, tests do.
  void ReleaseExpired();
  // The watcher thread, for the running programs: it sleeps while nobody holds the line.
  void StartWatching();
  // The watcher ended, an exchange's wait for a line that hung up cut short, and the line given
  // back: the end of the program, before the link's.
  void Stop();

 private:
  struct Hold {
    std::string id;
    std::string client;
    LineLease line;
    std::int64_t until_ms = 0;
  };

  // The hold the body names, or the answer that says why it is none; under mutex_.
  std::optional<remote::Reply> Refusal(const nlohmann::json& fields) const;
  remote::Reply Leased(const std::string& id) const;
  std::string Name() const;
  void Watch(std::stop_token stop);

  LinkSession& session_;
  Clock& clock_;
  const LineHolder holder_;
  // Held through every exchange and every end of the hold: a hold ends between exchanges.
  std::mutex exchanging_;
  mutable std::mutex mutex_;
  std::optional<Hold> hold_;      // guarded by mutex_
  std::uint64_t holds_made_ = 0;  // guarded by mutex_
  std::stop_source ending_;
  ChangeSignal taken_;  // wakes the watcher when a hold begins
  std::jthread watcher_;
};

}  // namespace tarvik
