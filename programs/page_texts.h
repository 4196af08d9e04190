#pragma once

#include <nlohmann/json.hpp>

#include "remote/web_assets.h"

namespace tarvik {

// The browser page's words in both languages, each {"zh":...,"en":...}, from the program's own
// tables: the main window's, the panel's model text, the timer panel's, the line holders', the
// panel's refusals and Mosaic Setup's, and the page's own words where no window has any.
//   {"page":{key:...}, "holders":{id:...}, "rules":{rule:...},
//    "mosaic":{key:...}, "mosaic_fields":[8 labels], "mosaic_sums":[4 rules]}
nlohmann::json PageTextsJson();

// The same as the file both programs serve beside the page's (remote::kPageTextsPath).
const remote::WebAsset& PageTextsAsset();

}  // namespace tarvik
