/*
 * Judges a typed grid size against a series of limits; the first that refuses ends the check, so
 * at most one refusal follows the warning.
 */
#include "fastmosaic/splice_grid.h"

#include "fastmosaic/entry_number.h"

namespace tarvik {

SpecCheck CheckSpliceSpec(std::string_view rows_text, std::string_view columns_text,
                          std::uint8_t max_outputs) {
  // A typed -1 becomes 4294967295 here and fails the upper limits.
  const auto rows = static_cast<std::uint32_t>(ReadEntryNumber(rows_text));
  const auto columns = static_cast<std::uint32_t>(ReadEntryNumber(columns_text));
  SpecCheck check;
  // No return here: 0 rows by 5 columns on 4 outputs warns, passes the product check with 0, and
  // is then refused as below one by one.
  if (rows > max_outputs || columns > max_outputs) {
    check.messages.push_back(SpecMessage::RowsOrColumnsAboveOutputs);
  }
  if (rows > kMaxSpliceRows || columns > kMaxSpliceColumns) {
    check.messages.push_back(SpecMessage::AboveSixByEight);
    return check;
  }
  // Both are small now, so the product cannot overflow.
  if (rows * columns > max_outputs) {
    check.messages.push_back(SpecMessage::MoreScreensThanOutputs);
    return check;
  }
  if (rows == 0 || columns == 0) {
    check.messages.push_back(SpecMessage::BelowOneByOne);
    return check;
  }
  check.accepted =
      SpliceSpec{static_cast<std::uint16_t>(rows), static_cast<std::uint16_t>(columns)};
  return check;
}

}  // namespace tarvik
