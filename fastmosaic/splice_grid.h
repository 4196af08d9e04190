#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace tarvik {

// The screen wall as a grid: `rows` rows of `columns` screens, numbered row by row from 0.
struct SpliceSpec {
  std::uint16_t rows = 1;
  std::uint16_t columns = 1;

  constexpr int Cells() const { return rows * columns; }
  friend constexpr bool operator==(SpliceSpec, SpliceSpec) = default;
};

// Largest grid the dialog lays out; the device's outputs may allow fewer screens.
inline constexpr std::uint16_t kMaxSpliceRows = 6;
inline constexpr std::uint16_t kMaxSpliceColumns = 8;

// The grids offered ready-made, in the order of their buttons. They hold at most four screens,
// so every model drives them and they are never checked against its outputs.
struct SplicePreset {
  std::string_view label;
  SpliceSpec grid;
};
inline constexpr std::array<SplicePreset, 8> kSplicePresets{{
    {"1X1", {1, 1}},
    {"1X2", {1, 2}},
    {"1X3", {1, 3}},
    {"1X4", {1, 4}},
    {"2X1", {2, 1}},
    {"2X2", {2, 2}},
    {"3X1", {3, 1}},
    {"4X1", {4, 1}},
}};

// What the operator is told about a typed grid size, in the order it is told.
enum class SpecMessage : std::uint8_t {
  RowsOrColumnsAboveOutputs,  // a warning only: what follows decides
  AboveSixByEight,
  MoreScreensThanOutputs,
  BelowOneByOne,
};

struct SpecCheck {
  std::vector<SpecMessage> messages;   // zero, one or two, each shown in its own box
  std::optional<SpliceSpec> accepted;  // none: refused, the grid stays as it is
};

// Judges the texts of the Row and Column boxes against the device's number of outputs. The
// numbers are compared unsigned, so a negative one is above every limit.
SpecCheck CheckSpliceSpec(std::string_view rows_text, std::string_view columns_text,
                          std::uint8_t max_outputs);

}  // namespace tarvik
