/*
 * Checks the arithmetic of the grid preview: how large the window and preview become for a chosen
 * grid, and where each cell and its controls land. WallSizing keeps the grid it last sized for and
 * is handed the present sizes, so a test passes each result on to the next call. The last tests
 * tie both halves together by placing the cells of the largest grid inside the preview sized for
 * it.
 */
#include "fastmosaic/preview_layout.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <variant>
#include <vector>

namespace tarvik {
namespace {

// The label must stand in kSplicePresets, since the result is a reference to the entry found
// there.
const SplicePreset& Preset(std::string_view label) {
  const auto* preset = std::find_if(kSplicePresets.begin(), kSplicePresets.end(),
                                    [label](const SplicePreset& p) { return p.label == label; });
  EXPECT_NE(preset, kSplicePresets.end()) << label;
  return *preset;
}

constexpr WallSizes kBase{kBaseWindowSize, kBasePreviewSize};

WallSizes Sizes(int window_width, int window_height, int preview_width, int preview_height) {
  return {{window_width, window_height}, {preview_width, preview_height}};
}

// One operator action: a preset by its label, or a grid typed and accepted.
using Choice = std::variant<std::string_view, SpliceSpec>;

// One action and the sizes expected once it is done.
struct Step {
  Choice choice;
  WallSizes sizes;
};

TEST(WallSizingTest, WindowAndPreviewGrowByRowAndColumnSteps) {
  struct Case {
    std::string name;
    std::vector<Step> steps;
  };
  // A third row and each one after it add 86 pixels of height, and a sixth column and each one
  // after it add 127 of width: 2 x 8 is 2 * 127 = 254 wider than 2 x 6. A grid gets the same sizes
  // whichever grid came before, as 3 x 6 does on both sides of 4X1.
  const Case cases[] = {
      {"preset 3X1", {{"3X1", Sizes(678, 616, 656, 261)}}},
      {"typed 2 x 6", {{SpliceSpec{2, 6}, Sizes(805, 530, 783, 175)}}},
      {"small grids keep the base window",
       {{"1X4", kBase}, {"2X2", kBase}, {SpliceSpec{2, 5}, kBase}, {SpliceSpec{1, 1}, kBase}}},
      {"3X1 then 4X1 then back",
       {{"3X1", Sizes(678, 616, 656, 261)},
        {"4X1", Sizes(678, 702, 656, 347)},
        {"3X1", Sizes(678, 616, 656, 261)},
        {"2X1", kBase}}},
      {"typed grids from each other",
       {{SpliceSpec{2, 6}, Sizes(805, 530, 783, 175)},
        {SpliceSpec{2, 8}, Sizes(1059, 530, 1037, 175)},
        {SpliceSpec{6, 8}, Sizes(1059, 874, 1037, 519)},
        {SpliceSpec{4, 7}, Sizes(932, 702, 910, 347)},
        {SpliceSpec{1, 2}, kBase}}},
      {"a preset after a wide typed grid",
       {{SpliceSpec{3, 6}, Sizes(805, 616, 783, 261)},
        {"4X1", Sizes(678, 702, 656, 347)},
        {SpliceSpec{3, 6}, Sizes(805, 616, 783, 261)},
        {"1X3", kBase}}},
      {"a typed grid after 4X1",
       {{"4X1", Sizes(678, 702, 656, 347)}, {SpliceSpec{5, 6}, Sizes(805, 788, 783, 433)}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // One WallSizing serves all steps of a case. A fresh one for each step would lose the
    // remembered grid and no longer test the change from one grid to the next.
    WallSizing sizing;
    WallSizes sizes = kBase;
    for (const Step& step : c.steps) {
      if (const auto* label = std::get_if<std::string_view>(&step.choice)) {
        SCOPED_TRACE(std::string(*label));
        sizes = sizing.ForPreset(Preset(*label), sizes);
      } else {
        const SpliceSpec grid = std::get<SpliceSpec>(step.choice);
        SCOPED_TRACE(std::to_string(grid.rows) + " x " + std::to_string(grid.columns));
        sizes = sizing.ForTypedGrid(grid, sizes);
      }
      EXPECT_EQ(sizes, step.sizes);
    }
  }
}

TEST(WallSizingTest, RemembersWhatItSizedForAsTheDialogDoes) {
  WallSizing sizing;
  EXPECT_EQ(sizing.SizedFor(), (SpliceSpec{2, 4}));
  sizing.ForPreset(Preset("2X2"), kBase);
  // The 2X2 preset is remembered as 2 x 5, while the 3X1 preset and the typed 1 x 3 are remembered
  // under their own numbers.
  EXPECT_EQ(sizing.SizedFor(), (SpliceSpec{2, 5}));
  sizing.ForPreset(Preset("3X1"), kBase);
  EXPECT_EQ(sizing.SizedFor(), (SpliceSpec{3, 1}));
  sizing.ForTypedGrid({1, 3}, kBase);
  EXPECT_EQ(sizing.SizedFor(), (SpliceSpec{1, 3}));
}

TEST(CellPlaceTest, CellsRunRowByRowFromThePreviewCorner) {
  struct Case {
    int columns;
    int cell;
    PixelRect place;
  };
  // Cells lie 127 apart across and 81 down, starting at 5, 5. Cell 47 of 8 columns is row 5,
  // column 7: x = 5 + 7 * 127 = 894 and y = 5 + 5 * 81 = 410.
  const Case cases[] = {
      {1, 0, {5, 5, 122, 81}},    {1, 1, {5, 86, 122, 81}},   {1, 2, {5, 167, 122, 81}},
      {6, 5, {640, 5, 122, 81}},  {6, 7, {132, 86, 122, 81}}, {8, 47, {894, 410, 122, 81}},
      {2, 3, {132, 86, 122, 81}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.columns) + " columns, cell " + std::to_string(c.cell));
    EXPECT_EQ(CellPlace(c.columns, c.cell), c.place);
  }
}

TEST(CellPlaceTest, TheLargestGridFitsTheWindowItIsSizedFor) {
  WallSizing sizing;
  const WallSizes sizes = sizing.ForTypedGrid({kMaxSpliceRows, kMaxSpliceColumns}, kBase);
  // Cells count from 0, so the last is rows * columns - 1. For 6 x 8 it ends at 1016 and 491,
  // within a preview of 1037 x 519.
  const PixelRect last = CellPlace(kMaxSpliceColumns, kMaxSpliceRows * kMaxSpliceColumns - 1);
  EXPECT_LE(last.x + last.width, sizes.preview.width);
  EXPECT_LE(last.y + last.height, sizes.preview.height);
}

TEST(CellPlaceTest, EveryControlOfEveryCellHasItsOwnIdInsideItsCell) {
  std::set<ControlId> ids;
  const int cells = kMaxSpliceRows * kMaxSpliceColumns;
  for (int cell = 0; cell < cells; ++cell) {
    for (const CellControlPlace& control : kCellControls) {
      // An id is the control's base plus the cell number, so two bases closer together than the
      // number of cells would give one id twice, and insert would report it.
      EXPECT_TRUE(ids.insert(control.id_base + cell).second) << control.id_base + cell;
      EXPECT_LE(control.place.x + control.place.width, kCellSize.width);
      EXPECT_LE(control.place.y + control.place.height, kCellSize.height);
    }
  }
  EXPECT_EQ(OutCaption(0), "OUT1");
  EXPECT_EQ(OutCaption(47), "OUT48");
}

}  // namespace
}  // namespace tarvik
