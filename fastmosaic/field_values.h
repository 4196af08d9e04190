#pragma once

#include <cstdint>
#include <string_view>

namespace tarvik {

// The pair of boxes of each geometry field: the Calculated value and the operator's signed
// Adjusted correction. Both are read as ReadEntryNumber reads the dialog's boxes.

// The Adjusted value after one step of its arrows (+1 up, -1 down), cut to signed 16 bits: one
// step past 32767 is -32768.
std::int16_t SteppedAdjustment(std::string_view adjusted, int step);

// Calculated + Adjusted, the value a Set button sends. A sum beyond 32 bits is taken as the
// nearest end of that range, which every bound refuses.
std::int32_t FieldValue(std::string_view calculated, std::string_view adjusted);

}  // namespace tarvik
