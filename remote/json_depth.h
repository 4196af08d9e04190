#pragma once

#include <string_view>

namespace tarvik::remote {

// Whether the arrays and objects of a JSON text nest at most `most` deep, found by a look at its
// brackets alone: a body of 65,000 '[' is refused before any document is built of it. Text that
// is no JSON at all passes; the parser says what is wrong with it.
bool JsonNestsWithin(std::string_view text, int most);

inline constexpr int kMostJsonDepth = 32;

}  // namespace tarvik::remote
