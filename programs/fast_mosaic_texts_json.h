#pragma once

#include <nlohmann/json.hpp>

#include "mosaic/window_geometry.h"

namespace tarvik {

// The Fast Mosaic dialog's own words for the page, from the dialog's text tables: {"en": {...},
// "zh": {...}}, each the same names (the controls' texts, the caption, the labels of a screen's
// boxes, the preview's caption at `resolution`, the input and output groups' captions by screen)
// and, beside them, the presets and the model's output counts the buttons show.
nlohmann::json FastMosaicTextsJson(Resolution resolution);

}  // namespace tarvik
