#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "link/commands.h"

namespace tarvik::remote {

// What a remote client asks of the program: one verb of the message set with its value.
enum class Verb {
  State,
  Capabilities,  // what the model offers: the sources, effects, modes, levels, channels
  Source,
  Effect,
  Brightness,
  MosaicMode,
  TimerStart,
  TimerStop,
  Connect,
  Disconnect,
  DeviceId,           // the id the frames go to, as the Device_ID group chooses it
  SetId,              // the chosen id given to the device (the Set ID exchange)
  ConnectFlags,       // AutoConnect and StartTimer as the CONNECT section keeps them
  ConnectFlagsKeep,   // the same, changed
  LayoutList,         // the wall layouts kept
  LayoutSave,         // the wall read and kept under a name
  LayoutRecall,       // a layout kept put back on the device
  LayoutCancel,       // the layout job under way cancelled
  LayoutCompare,      // a layout compared with the device (a job) or with another layout
  LayoutDelete,       // a layout kept deleted
  LayoutDownload,     // a layout's file, as Save to file writes it
  LayoutUpload,       // a layout file kept under a name, read as Open file reads it
  PlanList,           // the timed plans of the four kinds
  PlanAdd,            // a plan added to its kind
  PlanModify,         // a plan of a kind replaced
  PlanDelete,         // a plan of a kind deleted
  PortList,           // the system's serial ports
  MosaicRead,         // a channel's input and output windows read in a mode
  MosaicSet,          // one of a channel's eight values sent
  MosaicSave,         // a channel's eight values kept in the settings file
  MosaicFile,         // a channel's windows as the settings file keeps them
  MosaicHold,         // Mosaic Setup opened in a browser: the line taken, or its lease renewed
  MosaicRelease,      // that Mosaic Setup closed: the line given back
  MosaicSwitch,       // its mode buttons: the device switched to a mosaic mode on the hold
  SpliceCalculate,    // Fast Mosaic's Auto Calculate: no line
  FastMosaicTexts,    // the Fast Mosaic dialog's words, for the page
  FastMosaicHold,     // Fast Mosaic opened in a browser: the line taken, or its lease renewed
  FastMosaicRelease,  // that Fast Mosaic closed: the line given back
  FastMosaicDetect,   // its Detect
  FastMosaicMode,     // its mode buttons
  FastMosaicSet,      // its Set buttons: a screen's input or output window
};

inline constexpr int kTimerKinds = 4;  // day, week, month, once
using TimerKinds = std::array<bool, kTimerKinds>;

struct Call {
  Verb verb = Verb::State;
  SourceCode source = SourceCode::V1;     // Source
  DisplayMode effect = DisplayMode::Cut;  // Effect
  int number = 0;                   // Brightness: level 0..16; MosaicMode: 0..2; DeviceId: 1..255
  std::string port;                 // Connect: the port to open; empty: the one the program shows
  std::optional<TimerKinds> kinds;  // TimerStart: the kinds to tick; none keeps the boxes
  std::string layout;               // the layout verbs: the path's layout name
  int plan_kind = 0;                // PlanAdd, PlanModify, PlanDelete: the TimerKinds index
  int plan_key = 0;                 // PlanModify, PlanDelete: the plan's row in its kind
  // The plan, Mosaic, layout-file and connect-flag verbs: the body's fields as they came, a JSON
  // object; the verb's host judges them.
  nlohmann::json fields = nlohmann::json::object();
  // The client's own name for the command (the body's "id"), echoed in its answer and its
  // command event so that a client tells its commands from others'; empty when it gave none.
  std::string id;
  // The address the call came from, where the transport knows it: a holder of the line in a
  // browser is named by it.
  std::string client;
};

// The longest id a client may give a command.
inline constexpr std::size_t kLongestCallId = 64;

// The answer to a call: an HTTP status, a stable machine-readable code ("ok" or what went
// wrong), the operator's text, and further fields for the body.
struct Reply {
  int status = 200;
  std::string code = "ok";
  std::string message;
  nlohmann::json detail = nlohmann::json::object();
  int retry_after_s = 0;  // sent as Retry-After when not 0

  static Reply Error(int status, std::string code, std::string message);
  // 200, or 202 for a job that was started and tells its end as events.
  bool ok() const { return status >= 200 && status < 300; }
  // {"status":"ok"|"error","code":...,"message":...} with the detail's fields beside them.
  nlohmann::json Body() const;
};

// The text of a JSON value as it goes to a client. Texts from a request may hold bytes that are
// no UTF-8; they are replaced, never a reason to fail.
std::string JsonText(const nlohmann::json& value);

// A body's number as a whole number from `smallest` to `largest` (7.0 is 7); nothing for any
// other value.
std::optional<int> WholeNumberIn(const nlohmann::json& value, int smallest, int largest);

// A call, or the reply that says why the request is none.
using Parsed = std::variant<Call, Reply>;

// An HTTP request under /api/v1: its method, its path as the client sent it and its body. The
// path is the raw one, without the query: percent escapes NOT decoded and dot-segments not
// removed (civetweb's request_uri, never its local_uri). It is split at each '/' and each segment
// decoded once, so that a layout's name is exactly the one segment of
// /api/v1/layouts/{name}/save and .../recall: "q%2F..%2FStage%20A" is the name "q/../Stage A",
// which is refused 400 bad-name, never the layout "Stage A". A bad escape, or a NUL anywhere in
// the decoded path, is 400 bad-path.
//
// What each verb takes, over HTTP and OSC alike, is one table in remote_call.cpp: a transport
// hands over what it received, calls this or ParseOscCall, and has no list of verbs of its own.
Parsed ParseHttpCall(std::string_view method, std::string_view raw_path, std::string_view body);

// One argument of an OSC message, as its type tag gave it.
using OscArgument = std::variant<std::int32_t, float, std::string>;
// An OSC message under /tarvik: its address and its arguments.
Parsed ParseOscCall(std::string_view address, const std::vector<OscArgument>& arguments);

// `value` as a whole number from `smallest` to `largest`, or 400 bad-value naming `field`.
std::variant<int, Reply> WholeNumber(const nlohmann::json& value, std::string_view field,
                                     int smallest, int largest);

// "source", "timer/start", "layouts/save" and so on: the verb's name after /api/v1/.
std::string_view VerbName(Verb verb);
// The call's verb and value as fields of an event: {"verb":"source","source":"HDMI"}.
nlohmann::json CallFields(const Call& call);

// The panel's captions, matched whatever their case: V1, V2, VGA, DP, DVI, HDMI, SDI.
std::optional<SourceCode> SourceOfName(std::string_view name);
// The same captions in the panel's order.
std::vector<std::string_view> SourceCaptions();
// Cut, Fade, PIP, POP, Text, whatever their case.
std::optional<DisplayMode> EffectOfName(std::string_view name);
std::string_view EffectName(DisplayMode effect);
// day, week, month, once: the index in TimerKinds.
std::optional<int> TimerKindOfName(std::string_view name);
std::string_view TimerKindName(int kind);

}  // namespace tarvik::remote
