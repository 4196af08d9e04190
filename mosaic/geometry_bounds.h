#pragma once

#include <cstdint>
#include <string_view>

#include "mosaic/applied_geometry.h"
#include "mosaic/geometry_field.h"
#include "mosaic/window_geometry.h"
#include "platform/decimal_text.h"

namespace tarvik {

// What a typed value is worth.
enum class TextVerdict : std::uint8_t {
  Empty,       // nothing typed
  OutOfRange,  // breaks one of the field's three bounds
  Valid,
};
struct TextValidation {
  TextVerdict verdict;
  std::int32_t value;  // the converted text; meaningful for Valid
};

// The largest value the field may take alone at `resolution`.
std::int32_t UpperBound(GeometryField field, Resolution resolution);
// True when `value` keeps the three bounds of `field` at `resolution` beside `applied`.
bool WithinBounds(GeometryField field, std::int32_t value, Resolution resolution,
                  const ChannelGeometry& applied);

// The text typed for `field`, converted by DecimalValue and judged by the field's bounds. " " in
// a width box is therefore out of range (it is 0), and in a start box the valid value 0.
TextValidation ValidateGeometryText(GeometryField field, std::string_view text,
                                    Resolution resolution, const AppliedGeometry& applied);

}  // namespace tarvik
