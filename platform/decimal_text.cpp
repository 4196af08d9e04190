/*
 * Turns text into 32-bit numbers, leniently in DecimalValue and strictly in PrintedDecimal. Both
 * get sign and magnitude from Scan in 64 bits and then apply the range themselves, one by
 * clamping, the other by refusing.
 */
#include "platform/decimal_text.h"

#include <algorithm>
#include <limits>

namespace tarvik {
namespace {

constexpr std::int64_t kNegativeLimit = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1;

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}
bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

struct Scanned {
  bool negative = false;
  std::int64_t magnitude = 0;  // at most one beyond kNegativeLimit, however many digits follow
};

Scanned Scan(std::string_view text) {
  std::size_t at = 0;
  while (at < text.size() && IsBlank(text[at]))
    ++at;
  Scanned scanned;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
    scanned.negative = text[at] == '-';
    ++at;
  }
  // Capping at 2147483649, one above the largest valid magnitude, keeps "too large" detectable
  // while the next multiplication by ten still fits 64 bits.
  for (; at < text.size() && IsDigit(text[at]); ++at)
    scanned.magnitude = std::min(scanned.magnitude * 10 + (text[at] - '0'), kNegativeLimit + 1);
  return scanned;
}

}  // namespace

std::int32_t DecimalValue(std::string_view text) {
  const Scanned scanned = Scan(text);
  // "-9999999999" gives -2147483648, and the same digits without the sign give 2147483647.
  return static_cast<std::int32_t>(scanned.negative
                                       ? -std::min(scanned.magnitude, kNegativeLimit)
                                       : std::min(scanned.magnitude, kNegativeLimit - 1));
}

std::optional<std::int32_t> PrintedDecimal(std::string_view text) {
  const std::size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return std::nullopt;
  text.remove_prefix(first);
  const bool negative = text.starts_with('-');
  if (negative) text.remove_prefix(1);
  // Scan would skip a second sign and stop quietly at a tail, so without this check "--5" would
  // come out as -5 and "5x" as 5.
  if (text.empty() || !std::all_of(text.begin(), text.end(), IsDigit)) return std::nullopt;
  const Scanned scanned = Scan(text);
  if (scanned.magnitude > (negative ? kNegativeLimit : kNegativeLimit - 1)) return std::nullopt;
  return static_cast<std::int32_t>(negative ? -scanned.magnitude : scanned.magnitude);
}

}  // namespace tarvik
