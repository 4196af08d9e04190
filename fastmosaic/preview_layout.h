#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "fastmosaic/splice_grid.h"
#include "mosaic/geometry_preview.h"
#include "platform/control_view.h"

namespace tarvik {

// Sizes and places of the Fast Mosaic window and its preview grid, in pixels of the window.
struct PixelSize {
  int width = 0;
  int height = 0;

  friend constexpr bool operator==(PixelSize, PixelSize) = default;
};

// The window as it opens, the size that up to two rows of up to five screens fit, and its
// preview group; each further row adds one step of height, each further column one of width.
inline constexpr PixelSize kBaseWindowSize{678, 530};
inline constexpr PixelSize kBasePreviewSize{656, 175};
inline constexpr int kRowStep = 86;
inline constexpr int kColumnStep = 127;

// The window's and the preview's sizes.
struct WallSizes {
  PixelSize window;
  PixelSize preview;

  friend constexpr bool operator==(const WallSizes&, const WallSizes&) = default;
};

// The grid the current window size was made for, and the sizes for the next grid. Bigger grids
// grow the window by steps from its current size, so the sizing remembers what it last sized
// for; one object lives as long as one opening of the dialog.
class WallSizing {
 public:
  // A preset was chosen: the sizes for it, given the current ones.
  WallSizes ForPreset(const SplicePreset& preset, WallSizes current);
  // A typed grid was accepted: the sizes for it, given the current ones.
  WallSizes ForTypedGrid(SpliceSpec accepted, WallSizes current);

  SpliceSpec SizedFor() const { return {sized_for_rows_, sized_for_columns_}; }

 private:
  WallSizes Resize(SpliceSpec grid, WallSizes current);

  std::uint16_t sized_for_rows_ = 2;
  std::uint16_t sized_for_columns_ = 4;
};

// A screen of the grid: 122 x 81 pixels, its row's screens 127 pixels apart, rows 81 apart.
inline constexpr PixelSize kCellSize{122, 81};
inline constexpr int kCellMargin = 5;  // from the preview group's corner, and between screens

// Where cell `cell` of a grid `columns` wide lies, counted from the preview group's top-left
// corner.
PixelRect CellPlace(int columns, int cell);

// The six controls of a cell, created and destroyed with it. A control's id is its base plus
// the cell's number; its place is counted from the cell's corner.
enum class CellControl : std::uint8_t {
  Frame,
  OutButton,
  WidthLabel,
  WidthBox,
  HeightLabel,
  HeightBox
};
struct CellControlPlace {
  CellControl control;
  ControlId id_base;
  PixelRect place;
};
inline constexpr std::array<CellControlPlace, 6> kCellControls{{
    {CellControl::Frame, 2100, {0, 0, 122, 81}},
    {CellControl::OutButton, 2000, {47, 31, 67, 45}},
    {CellControl::WidthLabel, 2500, {10, 12, 45, 15}},
    {CellControl::WidthBox, 2300, {56, 10, 42, 20}},
    {CellControl::HeightLabel, 2400, {3, 35, 42, 15}},
    {CellControl::HeightBox, 2200, {3, 52, 42, 20}},
}};

// The id of one control of cell `cell`.
constexpr ControlId CellControlId(CellControl control, int cell) {
  return kCellControls[static_cast<std::size_t>(control)].id_base + cell;
}

// The OUT button's caption, the output channel the cell's screen hangs on: "OUT1" for cell 0.
std::string OutCaption(int cell);

}  // namespace tarvik
