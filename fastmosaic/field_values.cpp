/*
 * Reads box texts as numbers and does the arithmetic on them, with wrap-around for a step and
 * clamping for a sum.
 */
#include "fastmosaic/field_values.h"

#include <algorithm>
#include <limits>

#include "fastmosaic/entry_number.h"

namespace tarvik {

std::int16_t SteppedAdjustment(std::string_view adjusted, int step) {
  // Unsigned addition wraps where signed overflow would be undefined; -32768 stepped by -1 comes
  // out as 32767.
  const auto stepped =
      static_cast<std::uint32_t>(ReadEntryNumber(adjusted)) + static_cast<std::uint32_t>(step);
  return static_cast<std::int16_t>(static_cast<std::uint16_t>(stepped));
}

std::int32_t FieldValue(std::string_view calculated, std::string_view adjusted) {
  const std::int64_t sum =
      std::int64_t{ReadEntryNumber(calculated)} + std::int64_t{ReadEntryNumber(adjusted)};
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(
      sum, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

}  // namespace tarvik
