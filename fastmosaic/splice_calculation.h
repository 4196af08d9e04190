#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "fastmosaic/splice_spec.h"

namespace tarvik {

// The device's output resolution; every screen is limited to it and every input window is
// computed in its pixels.
struct DeviceResolution {
  std::uint16_t width = 1024;
  std::uint16_t height = 768;

  friend constexpr bool operator==(DeviceResolution, DeviceResolution) = default;
};

// The smallest screen width and height a calculation accepts.
inline constexpr std::int32_t kMinScreenSize = 128;

// What the operator typed into one screen of the grid, as typed.
struct CellEntries {
  std::string width;
  std::string height;
};

// One rectangle in device pixels, its values in the order of the dialog's boxes.
struct SpliceWindow {
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::int32_t horizontal_start = 0;
  std::int32_t vertical_start = 0;

  friend constexpr bool operator==(const SpliceWindow&, const SpliceWindow&) = default;
};

// The windows computed for one screen: the part of the input picture it shows, and the
// whole screen as its output window.
struct SpliceWindows {
  SpliceWindow input;
  SpliceWindow output;

  friend constexpr bool operator==(const SpliceWindows&, const SpliceWindows&) = default;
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
  std::optional<SpliceWindows> values;  // only when Computed
};

// Works out the windows of screen `selected_cell` from the sizes typed for every screen of
// `spec` (`cells` in row-major order). Width and height entries are read as ReadEntryNumber
// reads them; the empty text is missing rather than 0. The input window is the screen's share
// of the widest row and the tallest column, scaled to the resolution. Any entries are safe:
// sums over entries nobody checked are wide enough for every value a box can hold.
// A grid that does not hold together (no rows or columns, fewer entries than screens, a
// selected cell outside the grid) is Substandard with no message.
SpliceCalcResult AutoCalculate(SpliceSpec spec, std::span<const CellEntries> cells,
                               int selected_cell, DeviceResolution resolution);

}  // namespace tarvik
