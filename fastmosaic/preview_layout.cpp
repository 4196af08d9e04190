/*
 * Works out window and preview sizes for a chosen grid, and the places of its cells. Presets and
 * typed grids both go through Resize, which measures growth from the remembered grid, so the new
 * grid is recorded only afterwards. The sizes passed in must belong to that remembered grid, as
 * growth is added to them.
 */
#include "fastmosaic/preview_layout.h"

#include <algorithm>

namespace tarvik {

WallSizes WallSizing::ForPreset(const SplicePreset& preset, WallSizes current) {
  const WallSizes sizes = Resize(preset.grid, current);
  // Only the presets that make the window taller leave it sized for themselves; the others
  // fit the base window.
  if (preset.grid.rows > 2) {
    sized_for_rows_ = preset.grid.rows;
    sized_for_columns_ = preset.grid.columns;
  }
  return sizes;
}

WallSizes WallSizing::ForTypedGrid(SpliceSpec accepted, WallSizes current) {
  const WallSizes sizes = Resize(accepted, current);
  sized_for_rows_ = accepted.rows;
  sized_for_columns_ = accepted.columns;
  return sizes;
}

WallSizes WallSizing::Resize(SpliceSpec grid, WallSizes current) {
  WallSizes sizes = current;
  // Grids of one or two rows share the base height, so growth counts from two.
  sized_for_rows_ = std::max<std::uint16_t>(sized_for_rows_, 2);
  if (grid.rows <= 2) {
    sizes.window.height = kBaseWindowSize.height;
    sizes.preview.height = kBasePreviewSize.height;
    sized_for_rows_ = 2;
  } else {
    // From 2 rows at height 530, 4 rows give 530 + 86 * 2 = 702; going on to 3 rows takes one step
    // off, 616.
    const int added_rows = grid.rows - sized_for_rows_;
    sizes.window.height = current.window.height + kRowStep * added_rows;
    sizes.preview.height = current.preview.height + kRowStep * added_rows;
  }
  sized_for_columns_ = std::max<std::uint16_t>(sized_for_columns_, 5);
  if (grid.columns <= 5) {
    sizes.window.width = kBaseWindowSize.width;
    sizes.preview.width = kBasePreviewSize.width;
    sized_for_columns_ = 5;
  } else {
    const int added_columns = grid.columns - sized_for_columns_;
    sizes.window.width = current.window.width + kColumnStep * added_columns;
    sizes.preview.width = current.preview.width + kColumnStep * added_columns;
  }
  return sizes;
}

PixelRect CellPlace(int columns, int cell) {
  // Keeps the division and remainder below from dividing by zero.
  columns = std::max(columns, 1);
  const int row = cell / columns;
  const int column = cell % columns;
  // Cell 5 of 4 columns is row 1, column 1: x is 5 + 127 = 132, y is 5 + 81 = 86.
  return {kCellMargin + (kCellSize.width + kCellMargin) * column,
          kCellMargin + kCellSize.height * row, kCellSize.width, kCellSize.height};
}

std::string OutCaption(int cell) {
  return "OUT" + std::to_string(cell + 1);
}

}  // namespace tarvik
