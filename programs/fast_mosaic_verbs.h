#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "app/change_signal.h"
#include "app/link_session.h"
#include "fastmosaic/detect_reply.h"
#include "platform/clock.h"
#include "remote/remote_call.h"

namespace tarvik {

// Fast Mosaic opened in a browser, for both programs: the dialog's Detect, mode buttons and Set
// buttons over one core, while the page holds the line as the dialog does. Every body but the
// first hold's names the hold its answer gave ("hold"):
//   fast-mosaic/texts    (GET)              the dialog's words (fast_mosaic_texts_json.h)
//   fast-mosaic/hold     {[hold]}           the line taken (no hold given) or the lease renewed
//   fast-mosaic/release  {hold}             the line given back
//   fast-mosaic/detect   {hold}             the device's resolution, mosaic mode and outputs
//   fast-mosaic/mode     {hold, mode}       the device switched to mosaic mode 0 to 2
//   fast-mosaic/set      {hold, side, screen, calculated, adjusted}
//                        a Set button: "side" "input" or "output", the screen from 0, and the
//                        eight Calculated and eight Adjusted boxes as typed, in field order
//
// One holder at a time: a second browser, and anyone else, is refused line-held naming the
// holder with its address. The hold is a lease: one not renewed within kLeaseMs ends by itself,
// so that a tab closed, a phone locked or a network lost gives the line back. Unlike the
// window's own Fast Mosaic the workers only wait meanwhile: once the hold ends the panel goes on
// with the device as before, in the window and in the service alike. Calls come on any thread;
// an exchange holds up its caller as the dialog's does (Detect's pause and its reply, up to
// eleven seconds without a device).
class FastMosaicVerbs {
 public:
  // How long a hold lasts without a renewal, and how often the page renews it: a page gone
  // leaves the line at most kLeaseMs after its last renewal, within ten seconds.
  static constexpr std::int64_t kLeaseMs = 8000;
  static constexpr std::int64_t kRenewMs = 2500;

  FastMosaicVerbs(LinkSession& session, Clock& clock) : session_(session), clock_(clock) {}
  ~FastMosaicVerbs();  // Stop()

  remote::Reply Run(const remote::Call& call);

  // Gives the line back when the hold's lease has run out; the watcher calls it, tests do.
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
    SpliceDevice device;  // as the hold's Detect found it
  };

  remote::Reply Take(const remote::Call& call);
  // The hold the body names, or the answer that says why it is none; under mutex_.
  std::optional<remote::Reply> Refusal(const nlohmann::json& fields) const;
  remote::Reply Exchange(const remote::Call& call);
  remote::Reply Detect(const Link& link);
  remote::Reply Mode(const Link& link, const nlohmann::json& fields);
  remote::Reply Set(const Link& link, const nlohmann::json& fields);
  void Watch(std::stop_token stop);

  LinkSession& session_;
  Clock& clock_;
  // Held through every exchange and every end of the hold: a hold ends between exchanges.
  std::mutex exchanging_;
  mutable std::mutex mutex_;
  std::optional<Hold> hold_;      // guarded by mutex_
  std::uint64_t holds_made_ = 0;  // guarded by mutex_
  // Ends an exchange's wait for a line that hung up, when the program ends.
  std::stop_source ending_;
  ChangeSignal taken_;  // wakes the watcher when a hold begins
  std::jthread watcher_;
};

}  // namespace tarvik
