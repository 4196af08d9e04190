/*
 * Gathers into one JSON object what a client may choose from, taking lists and limits from the
 * shared tables and the model from the state passed in.
 */
#include "remote/capabilities.h"

#include <string>

#include "app/panel_state.h"
#include "link/commands.h"
#include "remote/remote_call.h"

namespace tarvik::remote {

using nlohmann::json;

json CapabilitiesJson(const State& state) {
  json sources = json::array();
  for (std::string_view name : SourceCaptions())
    sources.push_back(name);
  json effects = json::array();
  // Counts from 0 to Text, so it relies on Text being the last mode; one added after it would be
  // left out.
  for (int effect = 0; effect <= static_cast<int>(DisplayMode::Text); ++effect)
    effects.push_back(EffectName(static_cast<DisplayMode>(effect)));
  json modes = json::array();
  for (int mode = 0; mode < kMosaicModes; ++mode)
    modes.push_back(mode);
  const std::string_view model = ModelName(state.device.model_code);
  // While the link is down the model code is not used for the answer. A linked model without a
  // known name gives a null "model" but still its channels.
  return {
      {"link_up", state.link_up},
      {"model", state.link_up && !model.empty() ? json(std::string(model)) : json(nullptr)},
      {"channels", state.link_up ? json(ModelChannels(state.device.model_code)) : json(nullptr)},
      {"sources", sources},
      {"effects", effects},
      {"mosaic_modes", modes},
      {"brightness", {{"min", 0}, {"max", kBrightnessLevels - 1}}},
  };
}

}  // namespace tarvik::remote
