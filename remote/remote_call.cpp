#include "remote/remote_call.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <utility>

#include "app/panel_state.h"

namespace tarvik::remote {

namespace {

using nlohmann::json;

constexpr std::string_view kApiPrefix = "/api/v1/";
constexpr std::string_view kOscPrefix = "/tarvik/";
constexpr int kLargestBrightness = kBrightnessLevels - 1;
constexpr int kLargestMosaicMode = kMosaicModes - 1;
constexpr int kLargestDeviceId = 255;
// A port's name as a client gives it: a path or COMn, never more than a path holds.
constexpr std::size_t kLongestPortName = 255;

// Folds only A to Z, whatever the locale. The sizes are compared first because std::equal is given
// no end for b and would read past a shorter one.
bool SameLetters(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
           return lower(x) == lower(y);
         });
}

struct SourceCaption {
  std::string_view name;
  SourceCode code;
};
constexpr SourceCaption kSourceCaptions[] = {
    {"V1", SourceCode::V1},   {"V2", SourceCode::V2},   {"VGA", SourceCode::VGA},
    {"DP", SourceCode::DP},   {"DVI", SourceCode::DVI}, {"HDMI", SourceCode::HDMI},
    {"SDI", SourceCode::SDI},
};
// The position in this table is the DisplayMode value: EffectOfName casts the index and EffectName
// indexes with the value. Keep the order in step with the enum.
constexpr std::string_view kEffectNames[] = {"Cut", "Fade", "PIP", "POP", "Text"};
// The position is the index into TimerKinds. TimerKindName checks against kTimerKinds and not this
// table's size, so the table needs an entry for every kind.
constexpr std::string_view kTimerKindNames[] = {"day", "week", "month", "once"};

Call CallOf(Verb verb) {
  Call call;
  call.verb = verb;
  return call;
}

Reply BadValue(std::string message) {
  return Reply::Error(400, "bad-value", std::move(message));
}

// What a verb takes besides its name, whichever way it came.
enum class Takes : std::uint8_t {
  Nothing,
  SourceName,  // a source's caption
  EffectName,  // an effect's name
  Level,       // 0 to 16: a whole number in a body; an OSC number, a fader's float rounded
  Mode,        // 0 to 2, the same
  DeviceId,    // 1 to 255, the same
  PortName,    // a port's name, which a body may leave out (HTTP only)
  Kinds,       // plan kinds, any number of them
  LayoutName,  // HTTP: the path's {name} segment; OSC: one string
  Fields,      // a JSON object handed on whole, whose fields the verb's host judges (HTTP only); a
               // verb with a field name needs the body, the others take an empty one as {}
};

// Every verb, the one place that says how it is asked for: its name (after /api/v1/ in the
// events), its HTTP method and path after /api/v1/ ("{name}" a layout's name, "{kind}" a plan
// kind, "{key}" a plan's row; one path may serve several methods), its OSC address
// after /tarvik/ (none: not over OSC), what it takes, and the field that carries it in a body
// and in an event.
struct VerbEntry {
  Verb verb;
  std::string_view name;
  std::string_view method;
  std::string_view path;
  std::string_view osc;
  Takes takes;
  std::string_view field;
};
constexpr VerbEntry kVerbs[] = {
    {Verb::State, "state", "GET", "state", "state", Takes::Nothing, ""},
    {Verb::Capabilities, "capabilities", "GET", "capabilities", "capabilities", Takes::Nothing, ""},
    {Verb::Source, "source", "POST", "source", "source", Takes::SourceName, "source"},
    {Verb::Effect, "effect", "POST", "effect", "effect", Takes::EffectName, "effect"},
    {Verb::Brightness, "brightness", "POST", "brightness", "brightness", Takes::Level, "level"},
    // OSC names the mosaic mode shorter than HTTP does.
    {Verb::MosaicMode, "mosaic-mode", "POST", "mosaic-mode", "mosaic", Takes::Mode, "mode"},
    {Verb::TimerStart, "timer/start", "POST", "timer/start", "timer/start", Takes::Kinds, "kinds"},
    {Verb::TimerStop, "timer/stop", "POST", "timer/stop", "timer/stop", Takes::Nothing, ""},
    {Verb::Connect, "connect", "POST", "connect", "connect", Takes::PortName, "port"},
    {Verb::Disconnect, "disconnect", "POST", "disconnect", "disconnect", Takes::Nothing, ""},
    {Verb::DeviceId, "device-id", "POST", "device-id", "", Takes::DeviceId, "device_id"},
    {Verb::SetId, "set-id", "POST", "set-id", "", Takes::Nothing, ""},
    {Verb::ConnectFlags, "connect-flags", "GET", "connect-flags", "", Takes::Nothing, ""},
    {Verb::ConnectFlagsKeep, "connect-flags/keep", "PUT", "connect-flags", "", Takes::Fields, ""},
    {Verb::LayoutList, "layouts", "GET", "layouts", "", Takes::Nothing, ""},
    {Verb::LayoutSave, "layouts/save", "POST", "layouts/{name}/save", "", Takes::LayoutName,
     "layout"},
    // A show's button recalls a layout by name: /tarvik/layout "Stage A".
    {Verb::LayoutRecall, "layouts/recall", "POST", "layouts/{name}/recall", "layout",
     Takes::LayoutName, "layout"},
    {Verb::LayoutCancel, "layouts/jobs/current/cancel", "POST", "layouts/jobs/current/cancel",
     "layout/cancel", Takes::Nothing, ""},
    {Verb::LayoutCompare, "layouts/compare", "POST", "layouts/{name}/compare", "", Takes::Fields,
     ""},
    {Verb::LayoutDelete, "layouts/delete", "DELETE", "layouts/{name}", "", Takes::LayoutName,
     "layout"},
    {Verb::LayoutDownload, "layouts/download", "GET", "layouts/{name}/file", "", Takes::LayoutName,
     "layout"},
    {Verb::LayoutUpload, "layouts/upload", "PUT", "layouts/{name}/file", "", Takes::Fields, "file"},
    {Verb::PlanList, "plans", "GET", "plans", "", Takes::Nothing, ""},
    {Verb::PlanAdd, "plans/add", "POST", "plans/{kind}", "", Takes::Fields, "plan"},
    {Verb::PlanModify, "plans/modify", "PUT", "plans/{kind}/{key}", "", Takes::Fields, "plan"},
    {Verb::PlanDelete, "plans/delete", "DELETE", "plans/{kind}/{key}", "", Takes::Nothing, ""},
    {Verb::PortList, "ports", "GET", "ports", "", Takes::Nothing, ""},
    {Verb::MosaicRead, "mosaic/read", "POST", "mosaic/read", "", Takes::Fields, ""},
    {Verb::MosaicSet, "mosaic/set", "POST", "mosaic/set", "", Takes::Fields, ""},
    {Verb::MosaicSave, "mosaic/save", "POST", "mosaic/save", "", Takes::Fields, ""},
    {Verb::MosaicFile, "mosaic/file", "POST", "mosaic/file", "", Takes::Fields, ""},
    {Verb::MosaicHold, "mosaic/hold", "POST", "mosaic/hold", "", Takes::Fields, ""},
    {Verb::MosaicRelease, "mosaic/release", "POST", "mosaic/release", "", Takes::Fields, ""},
    {Verb::MosaicSwitch, "mosaic/mode", "POST", "mosaic/mode", "", Takes::Fields, ""},
    {Verb::SpliceCalculate, "fast-mosaic/calculate", "POST", "fast-mosaic/calculate", "",
     Takes::Fields, ""},
    {Verb::FastMosaicTexts, "fast-mosaic/texts", "GET", "fast-mosaic/texts", "", Takes::Nothing,
     ""},
    {Verb::FastMosaicHold, "fast-mosaic/hold", "POST", "fast-mosaic/hold", "", Takes::Fields, ""},
    {Verb::FastMosaicRelease, "fast-mosaic/release", "POST", "fast-mosaic/release", "",
     Takes::Fields, ""},
    {Verb::FastMosaicDetect, "fast-mosaic/detect", "POST", "fast-mosaic/detect", "", Takes::Fields,
     ""},
    {Verb::FastMosaicMode, "fast-mosaic/mode", "POST", "fast-mosaic/mode", "", Takes::Fields, ""},
    {Verb::FastMosaicSet, "fast-mosaic/set", "POST", "fast-mosaic/set", "", Takes::Fields, ""},
};

// The segments of a path that name something rather than a verb.
struct PathNames {
  std::string name;  // {name}
  std::string kind;  // {kind}
  std::string key;   // {key}
  std::string* Of(std::string_view pattern) {
    if (pattern == "{name}") return &name;
    if (pattern == "{kind}") return &kind;
    if (pattern == "{key}") return &key;
    return nullptr;
  }
};

const VerbEntry& EntryOf(Verb verb) {
  return *std::find_if(std::begin(kVerbs), std::end(kVerbs),
                       [verb](const VerbEntry& entry) { return entry.verb == verb; });
}

int Smallest(Takes takes) {
  return takes == Takes::DeviceId ? 1 : 0;
}

int Largest(Takes takes) {
  if (takes == Takes::DeviceId) return kLargestDeviceId;
  return takes == Takes::Level ? kLargestBrightness : kLargestMosaicMode;
}

// A port's name: a text a path could be, without the control characters no device's name has.
Parsed CallWithPort(const json& value) {
  const std::string wanted = "port must be a port's name (a path or COMn) of at most " +
                             std::to_string(kLongestPortName) + " bytes";
  if (!value.is_string()) return BadValue(wanted);
  const std::string& port = value.get_ref<const std::string&>();
  const bool control = std::any_of(port.begin(), port.end(), [](char c) {
    return static_cast<unsigned char>(c) < 0x20 || c == 0x7f;
  });
  if (port.empty() || port.size() > kLongestPortName || control) return BadValue(wanted);
  Call call = CallOf(Verb::Connect);
  call.port = port;
  return call;
}

// The body's one field that the verb takes, or the reply that says what is wrong with it. A
// body with fields the verb does not know is refused: a misspelt field must not pass unseen.
std::variant<const json*, Reply> OnlyField(const json& body, std::string_view field) {
  if (!body.is_object()) return BadValue("the body must be a JSON object");
  // Foreign fields are looked for before the wanted one, so {"levle": 3} is answered with the
  // misspelt name and not with a missing "level". An empty object passes the loop and fails below.
  for (const auto& [key, value] : body.items()) {
    if (key != field) return Reply::Error(400, "unknown-field", "unknown field \"" + key + "\"");
  }
  const auto found = body.find(std::string(field));
  if (found == body.end()) {
    return BadValue("the body needs the field \"" + std::string(field) + "\"");
  }
  // Points into `body`, so the caller must keep the body alive while it uses the field.
  return &*found;
}

// The call of `entry` with the text it takes: a source, an effect or a layout's name.
Parsed CallWithText(const VerbEntry& entry, std::string_view text) {
  Call call = CallOf(entry.verb);
  if (entry.takes == Takes::SourceName) {
    const std::optional<SourceCode> source = SourceOfName(text);
    if (!source)
      return BadValue("no source \"" + std::string(text) + "\": V1, V2, VGA, DP, DVI, HDMI, SDI");
    call.source = *source;
  } else if (entry.takes == Takes::EffectName) {
    const std::optional<DisplayMode> effect = EffectOfName(text);
    if (!effect)
      return BadValue("no effect \"" + std::string(text) + "\": Cut, Fade, PIP, POP, Text");
    call.effect = *effect;
  } else {
    call.layout = std::string(text);
  }
  return call;
}

// What follows the verb's name in a body or a message: the kinds of a timer start.
Parsed CallWithKinds(const std::vector<std::string_view>& names) {
  // All flags start false and a kind named twice just sets its flag again. An empty list therefore
  // gives kinds that are present with none set, which differs from a call whose kinds are absent.
  TimerKinds kinds{};
  for (std::string_view name : names) {
    const std::optional<int> kind = TimerKindOfName(name);
    if (!kind)
      return BadValue("no plan kind \"" + std::string(name) + "\": day, week, month, once");
    kinds[*kind] = true;
  }
  Call call = CallOf(Verb::TimerStart);
  call.kinds = kinds;
  return call;
}

// A body's value for what `entry` takes.
Parsed CallOfJson(const VerbEntry& entry, const json& value) {
  const std::string field(entry.field);
  switch (entry.takes) {
    case Takes::SourceName:
    case Takes::EffectName:
      if (!value.is_string()) return BadValue(field + " must be a text");
      return CallWithText(entry, value.get_ref<const std::string&>());
    case Takes::PortName:
      return CallWithPort(value);
    case Takes::Level:
    case Takes::Mode:
    case Takes::DeviceId: {
      auto number = WholeNumber(value, field, Smallest(entry.takes), Largest(entry.takes));
      if (auto* reply = std::get_if<Reply>(&number)) return std::move(*reply);
      Call call = CallOf(entry.verb);
      call.number = std::get<int>(number);
      return call;
    }
    case Takes::Kinds: {
      if (!value.is_array()) return BadValue("kinds must be a list of plan kinds");
      std::vector<std::string_view> names;
      for (const json& kind : value) {
        if (!kind.is_string()) return BadValue("kinds must be a list of plan kinds");
        names.push_back(kind.get_ref<const std::string&>());
      }
      return CallWithKinds(names);
    }
    case Takes::Nothing:
    case Takes::LayoutName:
    case Takes::Fields:
      break;
  }
  return CallOf(entry.verb);
}

// The body's "id" taken out of it, or the reply that refuses it: a text of printable ASCII that
// a log, a trace or a button's label shows as it is.
std::variant<std::string, Reply> TakeCallId(json& body) {
  if (!body.is_object()) return std::string();
  const auto found = body.find("id");
  if (found == body.end()) return std::string();
  const auto printable = [](char c) { return c >= ' ' && c <= '~'; };
  if (!found->is_string() || found->get_ref<const std::string&>().empty() ||
      found->get_ref<const std::string&>().size() > kLongestCallId ||
      !std::ranges::all_of(found->get_ref<const std::string&>(), printable)) {
    Reply reply = BadValue("id must be a text of 1 to " + std::to_string(kLongestCallId) +
                           " printable characters");
    reply.detail["field"] = "id";
    return reply;
  }
  std::string id = *found;
  body.erase(found);
  return id;
}

// A body parsed, without its id, as `entry` takes it.
Parsed CallOfBody(const VerbEntry& entry, const json& body, bool body_optional) {
  if (entry.takes == Takes::Fields) {
    if (!body.is_object()) return BadValue("the body must be a JSON object");
    Call call = CallOf(entry.verb);
    call.fields = body;
    return call;
  }
  if (body_optional && body.is_object() && body.empty()) return CallOf(entry.verb);
  if (entry.field.empty() || entry.takes == Takes::LayoutName) {
    return Reply::Error(400, "unknown-field", "this request takes no fields");
  }
  auto field = OnlyField(body, entry.field);
  if (auto* reply = std::get_if<Reply>(&field)) return std::move(*reply);
  return CallOfJson(entry, *std::get<const json*>(field));
}

Parsed HttpBody(const VerbEntry& entry, std::string_view text) {
  // A layout's name is in the path: its body, like that of a verb without a value, is empty or
  // an empty object; so may a timer start's be, which keeps the boxes as they are.
  // A connect without a port opens the one the program shows.
  const bool body_optional = entry.field.empty() || entry.takes == Takes::LayoutName ||
                             entry.takes == Takes::Kinds || entry.takes == Takes::PortName;
  if (body_optional && text.find_first_not_of(" \t\r\n") == std::string_view::npos) {
    return CallOf(entry.verb);
  }
  json body = json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
  if (body.is_discarded()) return Reply::Error(400, "bad-json", "the body is not JSON");
  auto id = TakeCallId(body);
  if (auto* reply = std::get_if<Reply>(&id)) return std::move(*reply);
  Parsed parsed = CallOfBody(entry, body, body_optional);
  if (auto* call = std::get_if<Call>(&parsed)) call->id = std::move(std::get<std::string>(id));
  return parsed;
}

// The raw path's segments after /api/v1/, each percent-decoded once, or why they are none. A
// segment decoded is never split again: "%2F" is a '/' inside it.
std::variant<std::vector<std::string>, Reply> DecodedSegments(std::string_view raw) {
  const auto bad_path = [](std::string why) {
    return Reply::Error(400, "bad-path", std::move(why));
  };
  const auto hex = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  std::vector<std::string> segments(1);
  for (std::size_t i = 0; i < raw.size(); ++i) {
    char c = raw[i];
    if (c == '/') {
      segments.emplace_back();
      continue;
    }
    if (c == '%') {
      const int high = i + 2 < raw.size() ? hex(raw[i + 1]) : -1;
      const int low = high >= 0 ? hex(raw[i + 2]) : -1;
      if (low < 0) return bad_path("a '%' in the path is not followed by two hex digits");
      c = static_cast<char>(high * 16 + low);
      i += 2;
    }
    if (c == '\0') return bad_path("the path holds a NUL");
    segments.back() += c;
  }
  return segments;
}

// Whether the segments are the path `pattern`, with the names they carry.
bool SamePath(std::string_view pattern, const std::vector<std::string>& segments,
              PathNames& names) {
  std::size_t at = 0;
  bool same = true;
  for (; same && !pattern.empty(); ++at) {
    const std::size_t slash = pattern.find('/');
    const std::string_view wanted = pattern.substr(0, slash);
    pattern = slash == std::string_view::npos ? std::string_view{} : pattern.substr(slash + 1);
    if (at >= segments.size()) {
      same = false;
    } else if (std::string* named = names.Of(wanted)) {
      // An empty segment names nothing: the path is no resource's.
      same = !segments[at].empty();
      *named = segments[at];
    } else {
      same = segments[at] == wanted;
    }
  }
  return same && at == segments.size();
}

// The verb of the method on the path the segments are, with the names they carry; nothing, with
// the methods the path takes in `allowed`, when the path is another method's or none.
const VerbEntry* EntryOfPath(std::string_view method, const std::vector<std::string>& segments,
                             PathNames& names, std::string& allowed) {
  for (const VerbEntry& entry : kVerbs) {
    if (!SamePath(entry.path, segments, names)) continue;
    if (entry.method == method) return &entry;
    allowed += (allowed.empty() ? "" : ", ") + std::string(entry.method);
  }
  return nullptr;
}

// The plan kind and key that the path names, or why they are none.
std::optional<Reply> TakePlanNames(const PathNames& names, Call& call) {
  if (!names.kind.empty()) {
    const std::optional<int> kind = TimerKindOfName(names.kind);
    if (!kind) return BadValue("no plan kind \"" + names.kind + "\": day, week, month, once");
    call.plan_kind = *kind;
  }
  if (!names.key.empty()) {
    constexpr std::size_t kLongestKey = 9;
    if (names.key.size() > kLongestKey ||
        names.key.find_first_not_of("0123456789") != std::string::npos) {
      return BadValue("a plan's key is its row: a whole number from 0");
    }
    call.plan_key = std::stoi(names.key);
  }
  return std::nullopt;
}

}  // namespace

std::variant<int, Reply> WholeNumber(const json& value, std::string_view field, int smallest,
                                     int largest) {
  const std::string range =
      " must be a whole number from " + std::to_string(smallest) + " to " + std::to_string(largest);
  if (!value.is_number()) return BadValue(std::string(field) + range);
  const double number = value.get<double>();
  if (!std::isfinite(number) || number != std::floor(number) || number < smallest ||
      number > largest) {
    return BadValue(std::string(field) + range);
  }
  return static_cast<int>(number);
}

Reply Reply::Error(int status, std::string code, std::string message) {
  Reply reply;
  reply.status = status;
  reply.code = std::move(code);
  reply.message = std::move(message);
  return reply;
}

// The detail goes in first, so status, code and message overwrite fields of the same name in it. A
// detail that is no object is left out.
json Reply::Body() const {
  json body = detail.is_object() ? detail : json::object();
  body["status"] = ok() ? "ok" : "error";
  body["code"] = code;
  if (!message.empty()) body["message"] = message;
  return body;
}

std::optional<int> WholeNumberIn(const json& value, int smallest, int largest) {
  if (!value.is_number()) return std::nullopt;
  const double number = value.get<double>();
  if (!std::isfinite(number) || number != std::floor(number) || number < smallest ||
      number > largest) {
    return std::nullopt;
  }
  return static_cast<int>(number);
}

std::string JsonText(const json& value) {
  // The -1 keeps the text on one line. Messages can quote names sent by a client, and an invalid
  // UTF-8 byte in one is replaced, where the default handler would throw.
  return value.dump(-1, ' ', false, json::error_handler_t::replace);
}

std::string_view VerbName(Verb verb) {
  return EntryOf(verb).name;
}

json CallFields(const Call& call) {
  const VerbEntry& entry = EntryOf(call.verb);
  json fields = {{"verb", entry.name}};
  const std::string field(entry.field);
  switch (entry.takes) {
    case Takes::SourceName:
      fields[field] = SourceName(static_cast<int>(call.source));
      break;
    case Takes::EffectName:
      fields[field] = EffectName(call.effect);
      break;
    case Takes::Level:
    case Takes::Mode:
    case Takes::DeviceId:
      fields[field] = call.number;
      break;
    case Takes::PortName:
      if (!call.port.empty()) fields[field] = call.port;
      break;
    case Takes::Kinds:
      if (call.kinds) {
        json kinds = json::array();
        for (int kind = 0; kind < kTimerKinds; ++kind) {
          if ((*call.kinds)[kind]) kinds.push_back(TimerKindName(kind));
        }
        fields[field] = kinds;
      }
      break;
    case Takes::Fields:
      for (const auto& [key, value] : call.fields.items()) {
        // An uploaded file's text is not repeated in every client's events; a browser's hold is
        // its own.
        if (key != "verb" && key != "file" && key != "hold") fields[key] = value;
      }
      break;
    case Takes::Nothing:
    case Takes::LayoutName:  // the path's name, below
      break;
  }
  if (entry.path.find("{kind}") != std::string_view::npos) {
    fields["kind"] = TimerKindName(call.plan_kind);
  }
  if (entry.path.find("{key}") != std::string_view::npos) fields["key"] = call.plan_key;
  if (entry.path.find("{name}") != std::string_view::npos) fields["layout"] = call.layout;
  return fields;
}

// Case is ignored, so "hdmi" finds HDMI.
std::optional<SourceCode> SourceOfName(std::string_view name) {
  for (const SourceCaption& caption : kSourceCaptions) {
    if (SameLetters(caption.name, name)) return caption.code;
  }
  return std::nullopt;
}

std::vector<std::string_view> SourceCaptions() {
  std::vector<std::string_view> names;
  for (const SourceCaption& caption : kSourceCaptions)
    names.push_back(caption.name);
  return names;
}

std::optional<DisplayMode> EffectOfName(std::string_view name) {
  for (std::size_t i = 0; i < std::size(kEffectNames); ++i) {
    if (SameLetters(kEffectNames[i], name)) return static_cast<DisplayMode>(i);
  }
  return std::nullopt;
}

std::string_view EffectName(DisplayMode effect) {
  // A negative value becomes a huge index in this cast, so the one comparison below catches values
  // on both sides of the table.
  const auto index = static_cast<std::size_t>(effect);
  return index < std::size(kEffectNames) ? kEffectNames[index] : std::string_view{};
}

std::optional<int> TimerKindOfName(std::string_view name) {
  for (std::size_t i = 0; i < std::size(kTimerKindNames); ++i) {
    if (SameLetters(kTimerKindNames[i], name)) return static_cast<int>(i);
  }
  return std::nullopt;
}

std::string_view TimerKindName(int kind) {
  return kind >= 0 && kind < kTimerKinds ? kTimerKindNames[kind] : std::string_view{};
}

Parsed ParseHttpCall(std::string_view method, std::string_view raw_path, std::string_view body) {
  const Reply not_found = Reply::Error(404, "not-found", "no such resource");
  if (!raw_path.starts_with(kApiPrefix)) return not_found;
  auto decoded = DecodedSegments(raw_path.substr(kApiPrefix.size()));
  if (auto* reply = std::get_if<Reply>(&decoded)) return std::move(*reply);
  PathNames names;
  std::string allowed;
  const VerbEntry* entry =
      EntryOfPath(method, std::get<std::vector<std::string>>(decoded), names, allowed);
  if (entry == nullptr && allowed.empty()) return not_found;
  if (entry == nullptr) {
    Reply reply = Reply::Error(405, "method-not-allowed", "use " + allowed);
    reply.detail["allow"] = allowed;
    return reply;
  }
  // One segment is a name, never a path; the layouts' own rule judges the rest before anything
  // is read or written.
  if (names.name.find('/') != std::string::npos) {
    return Reply::Error(400, "bad-name", "a layout's name is one path segment: it holds no '/'");
  }
  Parsed parsed = HttpBody(*entry, body);
  if (auto* call = std::get_if<Call>(&parsed)) {
    call->layout = std::move(names.name);
    if (std::optional<Reply> refusal = TakePlanNames(names, *call)) return std::move(*refusal);
  }
  return parsed;
}

Parsed ParseOscCall(std::string_view address, const std::vector<OscArgument>& arguments) {
  const Reply not_found = Reply::Error(404, "not-found", "no such address");
  if (!address.starts_with(kOscPrefix)) return not_found;
  const std::string_view name = address.substr(kOscPrefix.size());
  const auto* entry =
      std::find_if(std::begin(kVerbs), std::end(kVerbs),
                   [name](const VerbEntry& e) { return !e.osc.empty() && e.osc == name; });
  if (entry == std::end(kVerbs)) return not_found;
  const auto type_error = [&address](std::string_view wanted) {
    return Reply::Error(400, "bad-arguments",
                        std::string(address) + " takes " + std::string(wanted));
  };
  const bool one = arguments.size() == 1;
  switch (entry->takes) {
    case Takes::SourceName:
    case Takes::EffectName:
    case Takes::LayoutName:
      if (const auto* text = one ? std::get_if<std::string>(&arguments[0]) : nullptr) {
        return CallWithText(*entry, *text);
      }
      return type_error("one string");
    case Takes::Level:
    case Takes::Mode: {
      // Faders send floats: a level arrives as 7.0, or as 6.9999 after a conversion.
      double number = 0;
      if (const auto* whole = one ? std::get_if<std::int32_t>(&arguments[0]) : nullptr) {
        number = *whole;
      } else if (const auto* real = one ? std::get_if<float>(&arguments[0]) : nullptr) {
        number = *real;
      } else {
        return type_error("one number (i or f)");
      }
      const int largest = Largest(entry->takes);
      const double rounded = std::round(number);
      if (!std::isfinite(number) || rounded < 0 || rounded > largest) {
        return BadValue(std::string(entry->name) + " must be from 0 to " + std::to_string(largest));
      }
      Call call = CallOf(entry->verb);
      call.number = static_cast<int>(rounded);
      return call;
    }
    case Takes::Kinds: {
      if (arguments.empty()) return CallOf(entry->verb);
      std::vector<std::string_view> names;
      for (const OscArgument& argument : arguments) {
        const auto* text = std::get_if<std::string>(&argument);
        if (text == nullptr) return type_error("plan kinds as strings");
        names.push_back(*text);
      }
      return CallWithKinds(names);
    }
    // A show's controller connects on the port the program shows; which device file the
    // program opens is no datagram's to choose.
    case Takes::PortName:
    case Takes::DeviceId:  // none is over OSC
    case Takes::Nothing:
    case Takes::Fields:  // none is over OSC
      break;
  }
  if (!arguments.empty()) return type_error("no arguments");
  return CallOf(entry->verb);
}

}  // namespace tarvik::remote
