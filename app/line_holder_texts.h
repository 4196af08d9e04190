#pragma once

#include <string>
#include <string_view>

#include "app/language.h"
#include "app/line_owner.h"

namespace tarvik {

// Who holds the line, as an operator reads it: the window's status line, the page and remote
// control's answers ("the line is held by the timed plans"). Remote control's machine-readable
// id of a holder is another thing ("timer", "wall-layouts").
Bilingual LineHolderText(LineHolder holder);
// The holder as named where it sits: a dialog opened in a browser names the browser's address
// ("Fast Mosaic (browser, 192.168.1.40)"); `place` empty is the program's own.
std::string LineHolderText(LineHolder holder, std::string_view place, Language language);
// The status line while `holder` has the line: "The line is held by the timed plans".
std::string LineHeldText(LineHolder holder, Language language, std::string_view place = {});

}  // namespace tarvik
