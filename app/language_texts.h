#pragma once

#include <span>
#include <string_view>

#include "app/language.h"
#include "platform/control_view.h"

namespace tarvik {

// A text of the main window in both languages.
struct ControlText {
  ControlId id;  // main_window::kCaption for the window's caption
  Bilingual text;
};

// Every text the language radios rewrite, in the order they are written.
std::span<const ControlText> MainWindowTexts();

// What a language radio does: writes the whole table in `language`, selects that radio, clears
// the other, then sets the flag. It runs even when the language does not change.
void SwitchLanguage(ControlView& view, LanguageFlag& flag, Language language);

}  // namespace tarvik
