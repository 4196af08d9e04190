#pragma once

#include <nlohmann/json.hpp>

#include "remote/remote_state.h"

namespace tarvik::remote {

// What the connected processor offers a client, from the tables the window itself goes by, so
// that no client keeps lists of its own: the sources, effects, mosaic modes and brightness levels
// every model takes, and the model with its Mosaic Setup channels, which are null while no link
// is up (the model is not known then).
nlohmann::json CapabilitiesJson(const State& state);

}  // namespace tarvik::remote
