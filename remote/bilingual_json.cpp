/*
 * Gives bilingual texts their JSON form, looking up a control's text in the main window's table.
 */
#include "remote/bilingual_json.h"

#include <algorithm>

#include "app/language_texts.h"

namespace tarvik::remote {

nlohmann::json BothLanguages(const Bilingual& text) {
  return {{"zh", text.chinese}, {"en", text.english}};
}

nlohmann::json WindowTextJson(ControlId id) {
  const auto texts = MainWindowTexts();
  const auto found = std::find_if(texts.begin(), texts.end(),
                                  [id](const ControlText& text) { return text.id == id; });
  // nullptr becomes a JSON null, which a reader can tell from a text that is present but empty.
  if (found == texts.end()) return nullptr;
  return BothLanguages(found->text);
}

}  // namespace tarvik::remote
