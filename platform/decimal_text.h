#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace tarvik {

// A text as the C library's atoi reads it, which is how the operator's numbers have always been
// read, in the settings file and in the windows: leading white space and one sign are skipped,
// the digits up to the first other character count, and a text without digits is 0 ("abc" is 0,
// "12px" is 12). A number beyond the 32-bit range is taken as the nearest end of that range,
// where atoi's result is undefined.
std::int32_t DecimalValue(std::string_view text);

// A whole number as printf's "%d" writes it, padded with blanks in front as "%2d" pads it: spaces,
// a '-' for a negative number, then digits (leading zeros allowed) and nothing after them.
// Nothing for any other text ("", "5x", "+5", "3 tail", a blank after the digits) and for a
// number beyond the 32-bit range: such a text read as atoi reads it would be written back as
// another text, and what it held would be lost without a word.
std::optional<std::int32_t> PrintedDecimal(std::string_view text);

}  // namespace tarvik
