#include "remote/remote_state.h"

#include <string_view>

#include "app/control_panel.h"
#include "app/line_holder_texts.h"
#include "link/commands.h"
#include "remote/remote_call.h"

namespace tarvik::remote {

namespace {

using nlohmann::json;

// A value the device has not reported yet is null, not a made-up 0.
json KnownOrNull(int value) {
  return value < 0 ? json(nullptr) : json(value);
}

json SourceOrNull(int code) {
  // An empty name marks a code that is no source.
  const std::string_view name = SourceName(code);
  return name.empty() ? json(nullptr) : json(std::string(name));
}

json ModelOrNull(std::uint8_t code) {
  const std::string_view name = ModelName(code);
  return name.empty() ? json(nullptr) : json(std::string(name));
}

json FirmwareOrNull(int version) {
  // Tested first, so that FirmwareText is not handed the negative number that stands for an
  // unreported version.
  return version < 0 ? json(nullptr) : json(FirmwareText(version));
}

// The half becomes part of the keys: "current" gives plan_current_time, plan_current_effect and so
// on.
void AddPlan(json& body, std::string_view half, const PlanView& plan) {
  const std::string prefix = "plan_" + std::string(half) + "_";
  // The time alone decides for all four fields: with an empty time, even an effect of "Cut" goes
  // out as null.
  const auto text_or_null = [&plan](const std::string& text) {
    return plan.time.empty() ? json(nullptr) : json(text);
  };
  body[prefix + "time"] = text_or_null(plan.time);
  body[prefix + "effect"] = text_or_null(plan.effect);
  body[prefix + "value"] = text_or_null(plan.value);
  body[prefix + "status"] = text_or_null(plan.status);
}

// "signal_HDMI" and so on, one field a source, as the state is flat: whether its signal is
// present, null while the device has not told (it tells of the sources it shows only) or no link
// is up.
void AddSignals(json& body, const DeviceSummary& device, bool link_up) {
  for (int code = 0; code < kSourceCodes; ++code) {
    const std::string_view name = SourceName(code);
    if (name.empty()) continue;
    const std::int8_t flag = device.source_signals[static_cast<std::size_t>(code)];
    body["signal_" + std::string(name)] = link_up && flag >= 0 ? json(flag == 1) : json(nullptr);
  }
}

// The window's texts carry the spaces of the original panel ("Successful "); a client matching
// on the text must not need them.
std::string Trimmed(std::string_view text) {
  constexpr std::string_view kSpaces = " \t\r\n";
  const std::size_t first = text.find_first_not_of(kSpaces);
  if (first == std::string_view::npos) return {};
  return std::string(text.substr(first, text.find_last_not_of(kSpaces) - first + 1));
}

}  // namespace

State ReadState(LinkSession& session, const Host& host) {
  State state;
  // The timer stops the workers while it keeps the line itself.
  state.connected = session.WorkersRunning() || session.timer_running();
  // The flag keeps its last value after a disconnect; no link is up without its workers.
  state.link_up = state.connected && session.link_up();
  state.connecting = session.Connecting();
  state.port = session.PortName();
  state.device_id = session.device_id();
  state.line_held_by = session.LineHolderNow();
  state.line_held_at = session.HolderPlace();
  state.device = session.presenter().Summary();
  state.main_source = session.panel_state().main_source;
  state.second_source = session.panel_state().second_source;
  state.status_text = Trimmed(session.presenter().StatusText());
  state.status_texts = session.presenter().StatusInBothLanguages();
  const PanelState& panel = session.panel_state();
  state.sources_workable = !SourceSwitchRefused(panel);
  state.pip_offered = panel.pip_offered;
  state.pop_offered = panel.pop_offered;
  state.text_offered = panel.text_offered;
  state.timer = host.Timer();
  return state;
}

// Clients get these words as line_held_by and held_by, so changing one changes the interface. The
// link's own hold leaves the switch for the last return.
std::string_view HolderName(LineHolder holder) {
  switch (holder) {
    case LineHolder::Timer:
      return "timer";
    case LineHolder::Program:
      return "program";
    case LineHolder::MosaicSetup:
      return "mosaic-setup";
    case LineHolder::FastMosaic:
      return "fast-mosaic";
    case LineHolder::Tray:
      return "tray";
    case LineHolder::WallLayouts:
      return "wall-layouts";
    case LineHolder::Link:
      break;
  }
  return "link";
}

json StateJson(const State& state) {
  const DeviceSummary& device = state.device;
  const bool sized = device.output_width > 0 && device.output_height > 0;
  json body = {
      {"link_up", state.link_up},
      {"link_lost", state.connected && !state.link_up},
      {"connected", state.connected},
      {"connecting", state.connecting},
      {"port", state.port.empty() ? json(nullptr) : json(state.port)},
      {"device_id", state.device_id},
      {"line_held_by",
       state.line_held_by ? json(std::string(HolderName(*state.line_held_by))) : json(nullptr)},
      {"line_held_at", state.line_held_at.empty() ? json(nullptr) : json(state.line_held_at)},
      // A holder in a browser, named with its address in both languages, as the window names it.
      {"line_holder_en",
       state.line_held_at.empty() || !state.line_held_by
           ? json(nullptr)
           : json(LineHolderText(*state.line_held_by, state.line_held_at, Language::English))},
      {"line_holder_zh",
       state.line_held_at.empty() || !state.line_held_by
           ? json(nullptr)
           : json(LineHolderText(*state.line_held_by, state.line_held_at, Language::Chinese))},
      {"model", ModelOrNull(device.model_code)},
      {"firmware", FirmwareOrNull(device.firmware_version)},
      {"resolution", sized ? json(std::to_string(device.output_width) + "x" +
                                  std::to_string(device.output_height))
                           : json(nullptr)},
      {"width", sized ? json(device.output_width) : json(nullptr)},
      {"height", sized ? json(device.output_height) : json(nullptr)},
      {"source", SourceOrNull(state.main_source)},
      {"second_source", SourceOrNull(state.second_source)},
      {"effect", device.display_mode >= 0 && device.display_mode <= 4
                     ? json(std::string(EffectName(static_cast<DisplayMode>(device.display_mode))))
                     : json(nullptr)},
      {"brightness", KnownOrNull(device.brightness_level)},
      {"mosaic_mode", device.firmware_version >= 0 ? json(int{device.mosaic_mode}) : json(nullptr)},
      {"status_text", Trimmed(state.status_text)},
      {"status_text_zh", Trimmed(state.status_texts.chinese)},
      {"status_text_en", Trimmed(state.status_texts.english)},
      {"timer_running", state.timer.running},
      {"timer_carried_out", state.timer.carried_out},
  };
  // The panel's controls as the main window enables them: all of them while the link is up and
  // nobody holds the line; PIP, POP and Text as the mode interlock has them.
  const bool panel = state.link_up && !state.timer.running && !state.line_held_by;
  body["panel_enabled"] = panel;
  body["sources_workable"] = panel && state.sources_workable;
  body["pip_offered"] = panel && state.pip_offered;
  body["pop_offered"] = panel && state.pop_offered;
  body["text_offered"] = panel && state.text_offered;
  for (int kind = 0; kind < kTimerKinds; ++kind) {
    body["timer_" + std::string(TimerKindName(kind))] = state.timer.kinds[kind];
  }
  AddSignals(body, device, state.link_up);
  AddPlan(body, "current", state.timer.current);
  AddPlan(body, "next", state.timer.next);
  return body;
}

}  // namespace tarvik::remote
