#pragma once

#include <cstdint>
#include <string_view>

namespace tarvik {

// A number typed into one of the Fast Mosaic boxes (the grid size, a screen's width or height),
// read the way the dialog's boxes have always been read: leading spaces skipped, an optional
// minus sign, then the decimal digits up to the first other character. A text without such
// digits, and a number beyond the signed 32-bit range, read as 0.
std::int32_t ReadEntryNumber(std::string_view text);

}  // namespace tarvik
