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
constexpr std::string_view kEffectNames[] = {"Cut", "Fade", "PIP", "POP", "Text"};
constexpr std::string_view kTimerKindNames[] = {"day", "week", "month", "once"};

Call CallOf(Verb verb) {
  Call call;
  call.verb = verb;
  return call;
}

Reply BadValue(std::string message) {
  return Reply::Error(400, "bad-value", std::move(message));
}

// The verbs by the name they have after /api/v1/ and after /tarvik/.
struct Route {
  std::string_view name;
  Verb verb;
  bool read_only;  // GET, or POST
};
constexpr Route kRoutes[] = {
    {"state", Verb::State, true},
    {"source", Verb::Source, false},
    {"effect", Verb::Effect, false},
    {"brightness", Verb::Brightness, false},
    {"mosaic-mode", Verb::MosaicMode, false},
    {"timer/start", Verb::TimerStart, false},
    {"timer/stop", Verb::TimerStop, false},
    {"connect", Verb::Connect, false},
    {"disconnect", Verb::Disconnect, false},
    {"layouts/jobs/current/cancel", Verb::LayoutCancel, false},
};

// The layouts' verbs: a name in the path between "layouts/" and the verb's last word.
constexpr Route kLayoutRoutes[] = {
    {"layouts", Verb::LayoutList, true},
    {"layouts/save", Verb::LayoutSave, false},
    {"layouts/recall", Verb::LayoutRecall, false},
};

const Route* RouteNamed(std::string_view name) {
  const auto* found = std::find_if(std::begin(kRoutes), std::end(kRoutes),
                                   [name](const Route& r) { return r.name == name; });
  return found == std::end(kRoutes) ? nullptr : found;
}

// The body's one field that the verb takes, or the reply that says what is wrong with it. A
// body with fields the verb does not know is refused: a misspelt field must not pass unseen.
std::variant<const json*, Reply> OnlyField(const json& body, std::string_view field) {
  if (!body.is_object()) return BadValue("the body must be a JSON object");
  for (const auto& [key, value] : body.items()) {
    if (key != field) return Reply::Error(400, "unknown-field", "unknown field \"" + key + "\"");
  }
  const auto found = body.find(std::string(field));
  if (found == body.end()) {
    return BadValue("the body needs the field \"" + std::string(field) + "\"");
  }
  return &*found;
}

std::variant<int, Reply> WholeNumber(const json& value, std::string_view field, int largest) {
  const std::string range = " must be a whole number from 0 to " + std::to_string(largest);
  if (!value.is_number()) return BadValue(std::string(field) + range);
  const double number = value.get<double>();
  if (!std::isfinite(number) || number != std::floor(number) || number < 0 || number > largest) {
    return BadValue(std::string(field) + range);
  }
  return static_cast<int>(number);
}

Parsed CallWithSource(std::string_view name) {
  const std::optional<SourceCode> source = SourceOfName(name);
  if (!source)
    return BadValue("no source \"" + std::string(name) + "\": V1, V2, VGA, DP, DVI, HDMI, SDI");
  Call call = CallOf(Verb::Source);
  call.source = *source;
  return call;
}

Parsed CallWithEffect(std::string_view name) {
  const std::optional<DisplayMode> effect = EffectOfName(name);
  if (!effect)
    return BadValue("no effect \"" + std::string(name) + "\": Cut, Fade, PIP, POP, Text");
  Call call = CallOf(Verb::Effect);
  call.effect = *effect;
  return call;
}

Parsed CallWithNumber(Verb verb, int number) {
  Call call = CallOf(verb);
  call.number = number;
  return call;
}

// What follows the verb's name in a body or a message: the kinds of a timer start.
Parsed CallWithKinds(const std::vector<std::string_view>& names) {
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

Parsed HttpBody(Verb verb, std::string_view text) {
  // The verbs without a value take an empty body or an empty object.
  const bool takes_nothing = verb == Verb::TimerStop || verb == Verb::Connect ||
                             verb == Verb::Disconnect || verb == Verb::State ||
                             verb == Verb::LayoutList || verb == Verb::LayoutSave ||
                             verb == Verb::LayoutRecall || verb == Verb::LayoutCancel;
  if (takes_nothing && text.find_first_not_of(" \t\r\n") == std::string_view::npos) {
    return CallOf(verb);
  }
  const json body = json::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
  if (body.is_discarded()) return Reply::Error(400, "bad-json", "the body is not JSON");
  if (takes_nothing) {
    if (!body.is_object() || !body.empty()) {
      return Reply::Error(400, "unknown-field", "this request takes no fields");
    }
    return CallOf(verb);
  }
  const auto field_of = [&body](std::string_view name) { return OnlyField(body, name); };
  switch (verb) {
    case Verb::Source:
    case Verb::Effect: {
      const std::string_view name = verb == Verb::Source ? "source" : "effect";
      auto field = field_of(name);
      if (auto* reply = std::get_if<Reply>(&field)) return std::move(*reply);
      const json& value = *std::get<const json*>(field);
      if (!value.is_string()) return BadValue(std::string(name) + " must be a text");
      const std::string& text_value = value.get_ref<const std::string&>();
      return verb == Verb::Source ? CallWithSource(text_value) : CallWithEffect(text_value);
    }
    case Verb::Brightness:
    case Verb::MosaicMode: {
      const bool brightness = verb == Verb::Brightness;
      const std::string_view name = brightness ? "level" : "mode";
      auto field = field_of(name);
      if (auto* reply = std::get_if<Reply>(&field)) return std::move(*reply);
      auto number = WholeNumber(*std::get<const json*>(field), name,
                                brightness ? kLargestBrightness : kLargestMosaicMode);
      if (auto* reply = std::get_if<Reply>(&number)) return std::move(*reply);
      return CallWithNumber(verb, std::get<int>(number));
    }
    case Verb::TimerStart: {
      if (body.is_object() && body.empty()) return CallOf(verb);
      auto field = field_of("kinds");
      if (auto* reply = std::get_if<Reply>(&field)) return std::move(*reply);
      const json& value = *std::get<const json*>(field);
      if (!value.is_array()) return BadValue("kinds must be a list of plan kinds");
      std::vector<std::string_view> names;
      for (const json& kind : value) {
        if (!kind.is_string()) return BadValue("kinds must be a list of plan kinds");
        names.push_back(kind.get_ref<const std::string&>());
      }
      return CallWithKinds(names);
    }
    default:
      return CallOf(verb);
  }
}

}  // namespace

Reply Reply::Error(int status, std::string code, std::string message) {
  Reply reply;
  reply.status = status;
  reply.code = std::move(code);
  reply.message = std::move(message);
  return reply;
}

json Reply::Body() const {
  json body = detail.is_object() ? detail : json::object();
  body["status"] = ok() ? "ok" : "error";
  body["code"] = code;
  if (!message.empty()) body["message"] = message;
  return body;
}

std::string JsonText(const json& value) {
  return value.dump(-1, ' ', false, json::error_handler_t::replace);
}

std::string_view VerbName(Verb verb) {
  for (const Route& route : kRoutes) {
    if (route.verb == verb) return route.name;
  }
  for (const Route& route : kLayoutRoutes) {
    if (route.verb == verb) return route.name;
  }
  return {};
}

json CallFields(const Call& call) {
  json fields = {{"verb", VerbName(call.verb)}};
  switch (call.verb) {
    case Verb::Source:
      fields["source"] = SourceName(static_cast<int>(call.source));
      break;
    case Verb::Effect:
      fields["effect"] = EffectName(call.effect);
      break;
    case Verb::Brightness:
      fields["level"] = call.number;
      break;
    case Verb::MosaicMode:
      fields["mode"] = call.number;
      break;
    case Verb::LayoutSave:
    case Verb::LayoutRecall:
      fields["layout"] = call.layout;
      break;
    case Verb::TimerStart:
      if (call.kinds) {
        json kinds = json::array();
        for (int kind = 0; kind < kTimerKinds; ++kind) {
          if ((*call.kinds)[kind]) kinds.push_back(TimerKindName(kind));
        }
        fields["kinds"] = kinds;
      }
      break;
    default:
      break;
  }
  return fields;
}

std::optional<SourceCode> SourceOfName(std::string_view name) {
  for (const SourceCaption& caption : kSourceCaptions) {
    if (SameLetters(caption.name, name)) return caption.code;
  }
  return std::nullopt;
}

std::optional<DisplayMode> EffectOfName(std::string_view name) {
  for (std::size_t i = 0; i < std::size(kEffectNames); ++i) {
    if (SameLetters(kEffectNames[i], name)) return static_cast<DisplayMode>(i);
  }
  return std::nullopt;
}

std::string_view EffectName(DisplayMode effect) {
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

// "layouts", or "layouts/{name}/save" and "layouts/{name}/recall": the route and the name.
std::optional<std::pair<const Route*, std::string>> LayoutRoute(std::string_view rest) {
  constexpr std::string_view kFolder = "layouts";
  if (rest == kFolder) return std::pair{&kLayoutRoutes[0], std::string()};
  if (!rest.starts_with("layouts/")) return std::nullopt;
  rest.remove_prefix(kFolder.size() + 1);
  const std::size_t slash = rest.rfind('/');
  if (slash == std::string_view::npos || slash == 0) return std::nullopt;
  const std::string_view name = rest.substr(0, slash);
  const std::string_view action = rest.substr(slash + 1);
  // One path segment: a name never holds a '/' (the layouts' own rule refuses the rest).
  if (name.find('/') != std::string_view::npos) return std::nullopt;
  for (const Route& route : kLayoutRoutes) {
    if (route.verb != Verb::LayoutList && route.name.substr(kFolder.size() + 1) == action) {
      return std::pair{&route, std::string(name)};
    }
  }
  return std::nullopt;
}

Parsed ParseHttpCall(std::string_view method, std::string_view path, std::string_view body) {
  if (!path.starts_with(kApiPrefix)) return Reply::Error(404, "not-found", "no such resource");
  const std::string_view rest = path.substr(kApiPrefix.size());
  const Route* route = RouteNamed(rest);
  std::string layout;
  if (route == nullptr) {
    const auto found = LayoutRoute(rest);
    if (!found) return Reply::Error(404, "not-found", "no such resource");
    route = found->first;
    layout = found->second;
  }
  const std::string_view wanted = route->read_only ? "GET" : "POST";
  if (method != wanted) {
    Reply reply = Reply::Error(405, "method-not-allowed", "use " + std::string(wanted));
    reply.detail["allow"] = wanted;
    return reply;
  }
  Parsed parsed = HttpBody(route->verb, body);
  if (auto* call = std::get_if<Call>(&parsed)) call->layout = std::move(layout);
  return parsed;
}

Parsed ParseOscCall(std::string_view address, const std::vector<OscArgument>& arguments) {
  if (!address.starts_with(kOscPrefix)) return Reply::Error(404, "not-found", "no such address");
  const std::string_view name = address.substr(kOscPrefix.size());
  // A show's button recalls a layout by name: /tarvik/layout "Stage A".
  if (name == "layout") {
    if (arguments.size() != 1 || !std::holds_alternative<std::string>(arguments[0])) {
      return Reply::Error(400, "bad-arguments", std::string(address) + " takes one string");
    }
    Call call = CallOf(Verb::LayoutRecall);
    call.layout = std::get<std::string>(arguments[0]);
    return call;
  }
  if (name == "layout/cancel") {
    if (!arguments.empty())
      return Reply::Error(400, "bad-arguments", "/tarvik/layout/cancel takes no arguments");
    return CallOf(Verb::LayoutCancel);
  }
  // OSC names the mosaic mode shorter than HTTP does.
  const Route* route = RouteNamed(name == "mosaic" ? "mosaic-mode" : name);
  if (route == nullptr || name == "mosaic-mode") {
    return Reply::Error(404, "not-found", "no such address");
  }
  const auto type_error = [&address](std::string_view wanted) {
    return Reply::Error(400, "bad-arguments",
                        std::string(address) + " takes " + std::string(wanted));
  };
  const auto one_text = [&arguments]() -> const std::string* {
    return arguments.size() == 1 ? std::get_if<std::string>(&arguments[0]) : nullptr;
  };
  switch (route->verb) {
    case Verb::Source:
      if (const std::string* text = one_text()) return CallWithSource(*text);
      return type_error("one string");
    case Verb::Effect:
      if (const std::string* text = one_text()) return CallWithEffect(*text);
      return type_error("one string");
    case Verb::Brightness:
    case Verb::MosaicMode: {
      if (arguments.size() != 1 || std::holds_alternative<std::string>(arguments[0])) {
        return type_error("one number (i or f)");
      }
      const int largest = route->verb == Verb::Brightness ? kLargestBrightness : kLargestMosaicMode;
      // Faders send floats: a level arrives as 7.0, or as 6.9999 after a conversion.
      const double number = std::visit(
          [](auto value) -> double {
            if constexpr (std::is_same_v<decltype(value), std::string>) {
              return -1;
            } else {
              return static_cast<double>(value);
            }
          },
          arguments[0]);
      const double rounded = std::round(number);
      if (!std::isfinite(number) || rounded < 0 || rounded > largest) {
        return Reply::Error(
            400, "bad-value",
            std::string(route->name) + " must be from 0 to " + std::to_string(largest));
      }
      return CallWithNumber(route->verb, static_cast<int>(rounded));
    }
    case Verb::TimerStart: {
      if (arguments.empty()) return CallOf(Verb::TimerStart);
      std::vector<std::string_view> names;
      for (const OscArgument& argument : arguments) {
        const auto* text = std::get_if<std::string>(&argument);
        if (text == nullptr) return type_error("plan kinds as strings");
        names.push_back(*text);
      }
      return CallWithKinds(names);
    }
    default:
      if (!arguments.empty()) return type_error("no arguments");
      return CallOf(route->verb);
  }
}

}  // namespace tarvik::remote
