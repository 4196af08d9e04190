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

// The same reading, but nothing for a number beyond the 32-bit range: the nearest end of the
// range is another number than the text holds.
std::optional<std::int32_t> DecimalValueInRange(std::string_view text);

}  // namespace tarvik
