/*
 * Judges a typed number against the limits of its geometry field. The text is converted, tested
 * alone against the lower and upper bound, then added to the partner value already applied on the
 * same axis. The limits come from the field's traits.
 */
#include "mosaic/geometry_bounds.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

namespace tarvik {
namespace {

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

std::int32_t UpperBound(GeometryField field, Resolution resolution) {
  const FieldBounds& bounds = TraitsOf(field).bounds;
  return Base(bounds.axis, resolution) + bounds.alone_above;
}

bool WithinBounds(GeometryField field, std::int32_t value, Resolution resolution,
                  const ChannelGeometry& applied) {
  const FieldBounds& bounds = TraitsOf(field).bounds;
  if (value < bounds.lower || value > UpperBound(field, resolution)) return false;
  // Output start -32 beside width 1056 at 1024 x 768 counts 32 + 1056 = 1088, just within 1024 +
  // 64; start 33 gives 1089 and fails.
  const std::int64_t sum =
      SumTerm(field, value) + SumTerm(bounds.partner, ValueOf(applied, bounds.partner));
  return sum <= std::int64_t{Base(bounds.axis, resolution)} + bounds.sum_above;
}

TextValidation ValidateGeometryText(GeometryField field, std::string_view text,
                                    Resolution resolution, const AppliedGeometry& applied) {
  // Tested before the conversion, which makes 0 of text without digits, and 0 is a valid start.
  if (text.empty()) return {TextVerdict::Empty, 0};
  const std::int32_t value = DecimalValue(text);
  const bool valid = WithinBounds(field, value, resolution, applied.windows());
  return {valid ? TextVerdict::Valid : TextVerdict::OutOfRange, value};
}

}  // namespace tarvik
