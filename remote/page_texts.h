#pragma once

#include <nlohmann/json.hpp>

#include "app/language.h"
#include "platform/control_view.h"
#include "remote/web_assets.h"

namespace tarvik::remote {

// {"zh":...,"en":...}
nlohmann::json BothLanguages(const Bilingual& text);
// The main window's text of the control in both languages; null for a control without one.
nlohmann::json WindowTextJson(ControlId id);

// The browser page's words in both languages, each {"zh":...,"en":...}, from the program's own
// tables: the main window's, the panel's model text, the timer panel's, the line holders', the
// panel's refusals and Mosaic Setup's, and the page's own words where no window has any.
//   {"page":{key:...}, "holders":{id:...}, "rules":{rule:...},
//    "mosaic":{key:...}, "mosaic_fields":[8 labels], "mosaic_sums":[4 rules]}
nlohmann::json PageTextsJson();

// The same, served beside the page's files at kPageTextsPath: like them it holds no secret and
// needs no token, as the token's own prompt is among its words.
inline constexpr std::string_view kPageTextsPath = "/texts.json";
const WebAsset& PageTextsAsset();

}  // namespace tarvik::remote
