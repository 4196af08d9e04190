#include "platform/letter_test.h"

#include <windows.h>

namespace tarvik {

// The system's character types work on UTF-16 units: a character beyond the basic plane is
// not taken, which keeps such names out rather than letting symbols in.
bool IsLetterOrDigit(char32_t c) {
  if (c > 0xFFFF) return false;
  const wchar_t unit = static_cast<wchar_t>(c);
  WORD type = 0;
  return GetStringTypeW(CT_CTYPE1, &unit, 1, &type) != 0 && (type & (C1_ALPHA | C1_DIGIT)) != 0;
}

}  // namespace tarvik
