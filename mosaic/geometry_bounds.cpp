#include "mosaic/geometry_bounds.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

namespace tarvik {
namespace {

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}
bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

bool IsStart(GeometryField field) {
  const auto member = TraitsOf(field).member;
  return member == &WindowGeometry::hstart || member == &WindowGeometry::vstart;
}

// A value as the sum bound counts it. 64 bits, so that no typed value can overflow the sum.
std::int64_t SumTerm(GeometryField field, std::int64_t value) {
  return TraitsOf(field).bounds.absolute_start && IsStart(field) ? std::llabs(value) : value;
}

std::int32_t Base(ResolutionAxis axis, Resolution resolution) {
  return axis == ResolutionAxis::Width ? resolution.width : resolution.height;
}

}  // namespace

std::int32_t DecimalValue(std::string_view text) {
  std::size_t at = 0;
  while (at < text.size() && IsBlank(text[at]))
    ++at;
  bool negative = false;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
    negative = text[at] == '-';
    ++at;
  }
  constexpr std::int64_t kLimit = std::int64_t{std::numeric_limits<std::int32_t>::max()} + 1;
  std::int64_t magnitude = 0;
  for (; at < text.size() && IsDigit(text[at]); ++at)
    magnitude = std::min(magnitude * 10 + (text[at] - '0'), kLimit);
  return static_cast<std::int32_t>(negative ? -magnitude : std::min(magnitude, kLimit - 1));
}

std::int32_t UpperBound(GeometryField field, Resolution resolution) {
  const FieldBounds& bounds = TraitsOf(field).bounds;
  return Base(bounds.axis, resolution) + bounds.alone_above;
}

bool WithinBounds(GeometryField field, std::int32_t value, Resolution resolution,
                  const ChannelGeometry& applied) {
  const FieldBounds& bounds = TraitsOf(field).bounds;
  if (value < bounds.lower || value > UpperBound(field, resolution)) return false;
  const std::int64_t sum =
      SumTerm(field, value) + SumTerm(bounds.partner, ValueOf(applied, bounds.partner));
  return sum <= std::int64_t{Base(bounds.axis, resolution)} + bounds.sum_above;
}

TextValidation ValidateGeometryText(GeometryField field, std::string_view text,
                                    Resolution resolution, const AppliedGeometry& applied) {
  if (text.empty()) return {TextVerdict::Empty, 0};
  const std::int32_t value = DecimalValue(text);
  const bool valid = WithinBounds(field, value, resolution, applied.windows());
  return {valid ? TextVerdict::Valid : TextVerdict::OutOfRange, value};
}

}  // namespace tarvik
