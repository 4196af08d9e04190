#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <string_view>
#include <utility>

#include <nlohmann/json.hpp>

#include "app/link_session.h"
#include "mosaic/applied_geometry.h"
#include "platform/clock.h"
#include "platform/private_profile.h"
#include "programs/browser_hold.h"
#include "remote/remote_call.h"

namespace tarvik {

// Remote control's Mosaic Setup verbs, for both programs: the dialog's Refresh, Saving, Save and
// "Get mosaic data(file)" over one core. Every body names the channel (1 to 12, 1 to 4 on a
// Tarvik-A) and the mode (0 to 2):
//   mosaic/read  {channel, mode}                    both windows read, one exchange each
//   mosaic/set   {channel, mode, field, value}      one value, judged and sent
//   mosaic/save  {channel, mode, input, output}     eight values into the settings file
//   mosaic/file  {channel, mode[, accept_resolution]}   the channel's windows from the file
// A field is "input-width", "input-height", "input-hstart", "input-vstart" or the same of
// "output"; a value is the text typed (or a whole number), converted and judged as the dialog's
// edit box is. A window in a reply is {"width","height","hstart","vstart"}; "info_zh" and
// "info_en" are what the dialog's information line says.
//
//   mosaic/hold  {[hold]}    Mosaic Setup opened in a browser: the line taken, or the lease renewed
//   mosaic/release {hold}    that Mosaic Setup closed: the line given back
//   mosaic/mode  {hold, mode}  its mode buttons: the device switched to mosaic mode 0 to 2
// As the dialog, each channel and mode keeps the windows last read, loaded or accepted: the sum
// rules judge a value beside them. A read, a set and a save naming the hold ("hold") go through
// it; while a browser holds, those of anyone else are refused line-held. With no browser holding,
// a read and a set hold the line for their exchanges only, refused while anyone else has it. The
// calls may come on any thread.
// Fast Mosaic's calculation (fast-mosaic/calculate, see splice_verb.h) comes here too.
// A window as the Mosaic verbs answer it: {"width","height","hstart","vstart"}.
nlohmann::json WindowJson(const WindowGeometry& window);
// A field as the verbs name it: "input-width" ... "output-vstart".
std::string_view FieldName(GeometryField field);

class MosaicVerbs {
 public:
  MosaicVerbs(LinkSession& session, const PrivateProfile& profile, Clock& clock)
      : session_(session), profile_(profile), hold_(session, clock, LineHolder::MosaicSetup) {}

  remote::Reply Run(const remote::Call& call);

  // The browser's hold's lease, as BrowserHold's.
  void ReleaseExpired() { hold_.ReleaseExpired(); }
  void StartWatching() { hold_.StartWatching(); }
  void Stop() { hold_.Stop(); }

 private:
  struct Request;
  // The exchange on the browser's hold the body names, or on the line taken for it alone.
  remote::Reply OnLine(const nlohmann::json& fields,
                       const std::function<remote::Reply(const Link&)>& exchange);
  remote::Reply Switch(const nlohmann::json& fields);
  remote::Reply Read(const Request& request, const nlohmann::json& fields);
  remote::Reply ReadOn(const Link& link, const Request& request);
  remote::Reply Set(const Request& request, const nlohmann::json& fields);
  remote::Reply Save(const Request& request, const nlohmann::json& fields);
  remote::Reply Load(const Request& request, const nlohmann::json& fields);
  AppliedGeometry Applied(const Request& request);

  LinkSession& session_;
  const PrivateProfile& profile_;
  BrowserHold hold_;
  // One verb at a time: a second is refused as the line's holder refuses it.
  std::mutex running_;
  std::mutex applied_mutex_;
  // By mode and channel; guarded by applied_mutex_.
  std::map<std::pair<int, int>, AppliedGeometry> applied_;
};

}  // namespace tarvik
