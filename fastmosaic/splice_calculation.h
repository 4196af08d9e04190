#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "fastmosaic/splice_grid.h"
#include "mosaic/window_geometry.h"

namespace tarvik {

// The smallest screen width and height a calculation accepts.
inline constexpr std::int32_t kMinScreenSize = 128;

// What the operator typed into one screen of the grid, as typed.
struct CellEntries {
  std::string width;
  std::string height;
};

enum class CalcMessage : std::uint8_t {
  HorizontalIncomplete,  // a width of the selected row is empty
  OutOfRange,            // a width or height is below kMinScreenSize or above the resolution
  HeightSubstandard,     // heights differ along a row
  VerticalIncomplete,    // a height of the first column is empty
  WidthSubstandard,      // widths differ down a column
};

enum class CellEntry : std::uint8_t { Width, Height };

// An entry the dialog overwrites right after showing the message that carries it.
struct CellCorrection {
  int cell = 0;
  CellEntry entry = CellEntry::Width;
  std::int32_t value = 0;  // the resolution's width for a width, its height for a height

  friend constexpr bool operator==(const CellCorrection&, const CellCorrection&) = default;
};

struct CalcNotice {
  CalcMessage message;
  std::optional<CellCorrection> correction;

  friend constexpr bool operator==(const CalcNotice&, const CalcNotice&) = default;
};

enum class CalcOutcome : std::uint8_t {
  Computed,     // the windows are in `values`; the Set buttons may be enabled
  Incomplete,   // an entry was corrected; nothing computed, the Set buttons may be enabled
  Substandard,  // the grid does not line up; nothing computed, the Set buttons stay as they were
};

struct SpliceCalcResult {
  std::vector<CalcNotice> notices;  // shown one by one, each followed by its correction
  CalcOutcome outcome = CalcOutcome::Computed;
  // Only when Computed: the part of the input picture the screen shows, and the whole screen
  // as its output window.
  std::optional<ChannelGeometry> values;
};

// Works out the windows of screen `selected_cell` from the sizes typed for every screen of
// `grid` (`cells` in row-major order). Width and height entries are read as ReadEntryNumber
// reads them; the empty text is missing rather than 0. The input window is the screen's share
// of the widest row and the tallest column, scaled to the resolution, to which every screen is
// limited. Any entries are safe: sums over entries nobody checked are wide enough for every
// value a box can hold.
// A grid that does not hold together (no rows or columns, fewer entries than screens, a
// selected cell outside the grid) is Substandard with no message.
SpliceCalcResult AutoCalculate(SpliceSpec grid, std::span<const CellEntries> cells,
                               int selected_cell, Resolution resolution);

}  // namespace tarvik
