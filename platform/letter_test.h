#pragma once

namespace tarvik {

// Whether the code point `c` is a letter or a digit as the system's Unicode tables class it,
// for characters beyond ASCII. False where the system cannot tell.
bool IsLetterOrDigit(char32_t c);

}  // namespace tarvik
