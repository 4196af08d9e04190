#include "fastmosaic/entry_number.h"

#include <cstddef>
#include <limits>

namespace tarvik {

std::int32_t ReadEntryNumber(std::string_view text) {
  std::size_t at = 0;
  while (at < text.size() && text[at] == ' ')
    ++at;
  const bool negative = at < text.size() && text[at] == '-';
  if (negative) ++at;
  // The magnitude of the most negative number is one more than the largest positive one.
  const std::int64_t limit =
      std::int64_t{std::numeric_limits<std::int32_t>::max()} + (negative ? 1 : 0);
  std::int64_t magnitude = 0;
  for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
    magnitude = magnitude * 10 + (text[at] - '0');
    if (magnitude > limit) return 0;
  }
  return static_cast<std::int32_t>(negative ? -magnitude : magnitude);
}

}  // namespace tarvik
