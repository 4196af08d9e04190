#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "app/line_owner.h"
#include "app/link_session.h"
#include "app/panel_state.h"
#include "remote/remote_host.h"

namespace tarvik::remote {

// Everything GET /api/v1/state reports, read at one moment.
struct State {
  bool link_up = false;
  bool connected = false;  // the workers (or the timer) keep a link, up or lost
  bool connecting = false;
  std::string port;
  int device_id = 0;
  std::optional<LineHolder> line_held_by;
  std::string line_held_at;  // the holder's place when it is a browser: its address
  DeviceSummary device;
  int main_source = -1;  // SourceCode
  int second_source = -1;
  std::string status_text;   // without the spaces the window's texts end with
  StatusTexts status_texts;  // the same line in both languages, for the page
  // What the panel offers now: the source buttons' rule, and PIP, POP and Text as the
  // presenter's mode interlock left them.
  bool sources_workable = true;
  bool pip_offered = false;
  bool pop_offered = false;
  bool text_offered = false;
  TimerView timer;
  bool operator==(const State&) const = default;
};

State ReadState(LinkSession& session, const Host& host);

// The flat JSON of a state; its fields are listed in the README.
nlohmann::json StateJson(const State& state);
// "timer", "program", "mosaic-setup", "fast-mosaic", "tray", "link".
std::string_view HolderName(LineHolder holder);

}  // namespace tarvik::remote
