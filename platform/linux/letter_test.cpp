#include "platform/letter_test.h"

#include <locale.h>
#include <wctype.h>

namespace tarvik {

// The C library's UTF-8 locale, not the process's locale, which the program never sets. Without
// that locale nothing beyond ASCII is taken.
bool IsLetterOrDigit(char32_t c) {
  static const locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t{});
  return utf8 != locale_t{} && iswalnum_l(static_cast<wint_t>(c), utf8) != 0;
}

}  // namespace tarvik
