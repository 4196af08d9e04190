#pragma once

#include <stop_token>
#include <string>

#include <nlohmann/json.hpp>

#include "app/link_session.h"
#include "fastmosaic/detect_reply.h"
#include "platform/clock.h"
#include "programs/browser_hold.h"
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
// The hold and its lease are BrowserHold's. Unlike the window's own Fast Mosaic, once the hold
// ends the panel goes on with the device by itself. Calls come on any thread; an exchange holds
// up its caller as the dialog's does (Detect's pause and its reply, up to eleven seconds without
// a device).
class FastMosaicVerbs {
 public:
  FastMosaicVerbs(LinkSession& session, Clock& clock)
      : session_(session), hold_(session, clock, LineHolder::FastMosaic) {}

  remote::Reply Run(const remote::Call& call);

  // The hold's lease, as BrowserHold's.
  void ReleaseExpired() { hold_.ReleaseExpired(); }
  void StartWatching() { hold_.StartWatching(); }
  void Stop() { hold_.Stop(); }

 private:
  remote::Reply Detect(const Link& link, const std::string& hold, std::stop_token ending);
  remote::Reply Mode(const Link& link, const std::string& hold, const nlohmann::json& fields);
  remote::Reply Set(const Link& link, const std::string& hold, const nlohmann::json& fields);
  // The device as the hold's Detect found it; none found for any other hold.
  SpliceDevice DeviceOf(const std::string& hold) const;

  LinkSession& session_;
  BrowserHold hold_;
  // Touched within the hold's exchanges only, one at a time.
  std::string detected_by_;
  SpliceDevice device_;
};

}  // namespace tarvik
