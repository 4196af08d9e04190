#pragma once

#include <nlohmann/json.hpp>

#include "app/language.h"
#include "platform/control_view.h"

namespace tarvik::remote {

// {"zh":...,"en":...}
nlohmann::json BothLanguages(const Bilingual& text);
// The main window's text of the control in both languages; null for a control without one.
nlohmann::json WindowTextJson(ControlId id);

}  // namespace tarvik::remote
