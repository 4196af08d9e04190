/*
 * Checks how AutoCalculate turns the typed screen sizes of a wall into the part of the picture one
 * selected screen shows. The entries are first checked for gaps, range and matching sizes, and
 * each finding comes back as a notice, with a replacement value where one is proposed. Values are
 * computed when no check objects: a screen's share is its size divided by the widest row or
 * tallest column, scaled to the resolution. Which entries are checked depends on the selected
 * screen, so the same wall can compute for one screen and be refused for another.
 */
#include "fastmosaic/splice_calculation.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace tarvik {
namespace {

using enum CalcMessage;
using enum CellEntry;

constexpr Resolution kFullHd{1920, 1080};

// A grid whose every screen has the given sizes, as the dialog builds it.
struct Wall {
  // The entries run row by row: in a grid of 2 columns, cell 3 is the second screen of the second
  // row.
  SpliceSpec grid;
  std::vector<CellEntries> cells;

  Wall(std::uint16_t rows, std::uint16_t columns, const std::string& width,
       const std::string& height)
      : grid{rows, columns}, cells(static_cast<std::size_t>(rows * columns), {width, height}) {}

  // Returns the wall itself so that changes can be chained on a temporary. The result has to be
  // copied within the same statement, as the tests do, because a reference kept longer would
  // outlive that temporary.
  Wall& Width(int cell, const std::string& text) {
    cells[static_cast<std::size_t>(cell)].width = text;
    return *this;
  }
  Wall& Height(int cell, const std::string& text) {
    cells[static_cast<std::size_t>(cell)].height = text;
    return *this;
  }
  // The wall is const here, so a correction is reported in the notices and the entries stay as
  // typed.
  SpliceCalcResult Calculate(int selected, Resolution resolution = kFullHd) const {
    return AutoCalculate(grid, cells, selected, resolution);
  }
};

// A notice that names the entry at fault and the value to put in its place.
CalcNotice Corrected(CalcMessage message, int cell, CellEntry entry, std::int32_t value) {
  return {message, CellCorrection{cell, entry, value}};
}
// A notice without a replacement, for sizes that do not match each other: neither of the two can
// be called the wrong one.
CalcNotice Refused(CalcMessage message) {
  return {message, std::nullopt};
}

TEST(AutoCalculateTest, TwoByTwoFullHdWallGivesEachScreenItsQuarter) {
  struct Case {
    int cell;
    WindowGeometry input;
  };
  // Each row and column sums to twice the screen size, so a share is 1920 / 3840 of 1920 = 960
  // wide and 1080 / 2160 of 1080 = 540 high. The start is the share of the screens before it, and
  // the output keeps the screen's full size at 0, 0.
  const Case cases[] = {
      {0, {960, 540, 0, 0}},
      {1, {960, 540, 960, 0}},
      {2, {960, 540, 0, 540}},
      {3, {960, 540, 960, 540}},
  };
  const Wall wall(2, 2, "1920", "1080");
  for (const auto& c : cases) {
    SCOPED_TRACE("OUT" + std::to_string(c.cell + 1));
    const SpliceCalcResult result = wall.Calculate(c.cell);
    EXPECT_EQ(result.outcome, CalcOutcome::Computed);
    EXPECT_TRUE(result.notices.empty());
    EXPECT_EQ(result.values, (ChannelGeometry{c.input, {1920, 1080, 0, 0}}));
  }
}

TEST(AutoCalculateTest, SharesAreDividedFirstThenScaledAndTruncated) {
  struct Case {
    std::string name;
    Wall wall;
    int cell;
    Resolution resolution;
    ChannelGeometry values;
  };
  // Start and size are truncated separately. With 128 and 1024 side by side the row is 1152 wide:
  // the start is 128 / 1152 * 1024 = 113.8, cut to 113, and the width 1024 / 1152 * 1024 = 910.2,
  // cut to 910. The two add up to 1023, one pixel short of the picture.
  const Case cases[] = {
      // 164 / 320 x 1600 falls just short of 820 in double; 164 x 1600 / 320 would be 820.
      {"164 of 164 + 156 at 1600",
       Wall(1, 2, "164", "1200").Width(1, "156"),
       0,
       {1600, 1200},
       {{819, 1200, 0, 0}, {164, 1200, 0, 0}}},
      {"156 after 164 at 1600",
       Wall(1, 2, "164", "1200").Width(1, "156"),
       1,
       {1600, 1200},
       {{780, 1200, 819, 0}, {156, 1200, 0, 0}}},
      {"one screen the size of the picture",
       Wall(1, 1, "1024", "768"),
       0,
       {1024, 768},
       {{1024, 768, 0, 0}, {1024, 768, 0, 0}}},
      {"smallest and largest accepted",
       Wall(1, 2, "128", "768").Width(1, "1024"),
       1,
       {1024, 768},
       {{910, 768, 113, 0}, {1024, 768, 0, 0}}},
      {"third of three rows of 1000",
       Wall(3, 1, "1280", "1000"),
       2,
       {1280, 1024},
       {{1280, 341, 0, 682}, {1280, 1000, 0, 0}}},
      {"sizes read as numbers",
       Wall(1, 2, " 0960px", "1080").Width(1, "960"),
       1,
       kFullHd,
       {{960, 1080, 960, 0}, {960, 1080, 0, 0}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const SpliceCalcResult result = c.wall.Calculate(c.cell, c.resolution);
    EXPECT_EQ(result.outcome, CalcOutcome::Computed);
    EXPECT_EQ(result.values, c.values);
  }
}

TEST(AutoCalculateTest, RowsBelowTheSelectedOneCountOnlyThroughTheTallestColumn) {
  // OUT4 is twice as tall as OUT3: the heights of the second row are not compared with OUT1
  // selected, but the second column is now the tallest.
  const Wall wall = Wall(2, 2, "1920", "540").Height(3, "1080");
  const SpliceCalcResult result = wall.Calculate(0);
  EXPECT_TRUE(result.notices.empty());
  ASSERT_EQ(result.outcome, CalcOutcome::Computed);
  // The second column is 540 + 1080 = 1620 high, so OUT1 gets 540 / 1620 of 1080 = 360 lines.
  EXPECT_EQ(result.values->input, (WindowGeometry{960, 360, 0, 0}));

  // With OUT3 selected its own row is compared, and 540 beside 1080 is refused.
  const SpliceCalcResult second_row = wall.Calculate(2);
  EXPECT_EQ(second_row.notices, std::vector{Refused(HeightSubstandard)});
  EXPECT_EQ(second_row.outcome, CalcOutcome::Substandard);
  EXPECT_FALSE(second_row.values);
}

TEST(AutoCalculateTest, EntriesOutOfPlaceAreCorrectedOrRefusedInTheirOrder) {
  struct Case {
    std::string name;
    Wall wall;
    int cell;
    std::vector<CalcNotice> notices;
    CalcOutcome outcome;
  };
  // A replacement is the full width or height of the resolution. Within one kind of entry the
  // check stops at the first fault, so a wall gets at most one width and one height correction. A
  // corrected width does not stop the height checks, nor a corrected height the comparison of
  // widths, which is why two notices can come together. When a correction and a refusal meet, the
  // outcome is Substandard.
  const Case cases[] = {
      {"width 127",
       Wall(1, 2, "1920", "1080").Width(1, "127"),
       0,
       {Corrected(OutOfRange, 1, Width, 1920)},
       CalcOutcome::Incomplete},
      {"width above the resolution",
       Wall(1, 2, "1920", "1080").Width(0, "1921"),
       1,
       {Corrected(OutOfRange, 0, Width, 1920)},
       CalcOutcome::Incomplete},
      {"negative width",
       Wall(1, 1, "-1920", "1080"),
       0,
       {Corrected(OutOfRange, 0, Width, 1920)},
       CalcOutcome::Incomplete},
      {"a blank is not empty",
       Wall(1, 1, " ", "1080"),
       0,
       {Corrected(OutOfRange, 0, Width, 1920)},
       CalcOutcome::Incomplete},
      {"empty width, then the next is left alone",
       Wall(1, 3, "1920", "1080").Width(1, "").Width(2, "1"),
       2,
       {Corrected(HorizontalIncomplete, 1, Width, 1920)},
       CalcOutcome::Incomplete},
      {"empty height in the first column",
       Wall(3, 2, "960", "360").Height(4, ""),
       1,
       {Corrected(VerticalIncomplete, 4, Height, 1080)},
       CalcOutcome::Incomplete},
      {"height 127 in the first column",
       Wall(2, 1, "1920", "540").Height(1, "127"),
       0,
       {Corrected(OutOfRange, 1, Height, 1080)},
       CalcOutcome::Incomplete},
      {"heights outside the first column are not range-checked",
       Wall(2, 2, "960", "540").Height(3, "100"),
       0,
       {},
       CalcOutcome::Computed},
      {"empty width, then empty height",
       Wall(2, 1, "", ""),
       0,
       {Corrected(HorizontalIncomplete, 0, Width, 1920),
        Corrected(VerticalIncomplete, 0, Height, 1080)},
       CalcOutcome::Incomplete},
      {"width out of range, then heights differ along the row",
       Wall(1, 2, "127", "1080").Height(1, "1079"),
       0,
       {Corrected(OutOfRange, 0, Width, 1920), Refused(HeightSubstandard)},
       CalcOutcome::Substandard},
      {"heights differ in a row above the selected one",
       Wall(2, 2, "960", "540").Height(1, "541"),
       3,
       {Refused(HeightSubstandard)},
       CalcOutcome::Substandard},
      {"widths differ down a column anywhere",
       Wall(2, 2, "960", "540").Width(3, "961"),
       0,
       {Refused(WidthSubstandard)},
       CalcOutcome::Substandard},
      {"empty height, then widths differ",
       Wall(2, 1, "1920", "540").Height(0, "").Width(1, "900"),
       0,
       {Corrected(VerticalIncomplete, 0, Height, 1080), Refused(WidthSubstandard)},
       CalcOutcome::Substandard},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const SpliceCalcResult result = c.wall.Calculate(c.cell);
    EXPECT_EQ(result.notices, c.notices);
    EXPECT_EQ(result.outcome, c.outcome);
    // Values go with Computed alone, so a caller can take either as the sign that there is a
    // result.
    EXPECT_EQ(result.values.has_value(), c.outcome == CalcOutcome::Computed);
  }
}

TEST(AutoCalculateTest, EntriesAsLargeAsABoxCanHoldDoNotOverflowTheSums) {
  constexpr const char* kLargest = "2147483647";
  // The widest-row sums run over the first row before the columns are compared.
  const SpliceCalcResult widths =
      Wall(2, 2, "960", "540").Width(0, kLargest).Width(1, kLargest).Calculate(2);
  // The selected screen is in the second row, so the huge widths of the first row bring no
  // OutOfRange notice and are caught when the columns are compared.
  EXPECT_EQ(widths.notices, std::vector{Refused(WidthSubstandard)});

  // A tallest column of more than 2^31 pixels leaves the selected screen almost no share.
  const SpliceCalcResult heights =
      Wall(3, 2, "960", "360").Height(3, kLargest).Height(5, kLargest).Calculate(0);
  ASSERT_EQ(heights.outcome, CalcOutcome::Computed);
  // The second column sums to 360 + 2 * 2147483647 = 4294967654. In 32 bits that would wrap to
  // 358, the first column's 1080 would win, and OUT1 would get 360 lines in place of 0.
  EXPECT_EQ(heights.values->input, (WindowGeometry{960, 0, 0, 0}));

  const SpliceCalcResult negative =
      Wall(3, 2, "960", "360").Height(3, "-2147483648").Height(5, "-2147483648").Calculate(1);
  ASSERT_EQ(negative.outcome, CalcOutcome::Computed);
  // A hugely negative column is not the tallest, so the first column's 1080 sets the scale and
  // OUT2 keeps 360 lines.
  EXPECT_EQ(negative.values->input, (WindowGeometry{960, 360, 960, 0}));
}

TEST(AutoCalculateTest, AGridThatDoesNotHoldTogetherComputesNothing) {
  struct Case {
    std::string name;
    SpliceSpec grid;
    std::size_t cells;
    int selected;
  };
  // These grids would lead to a division by zero or an index outside the entries. They end as
  // Substandard with no notice, since there is no entry to point at.
  const Case cases[] = {
      {"no columns", {1, 0}, 1, 0},
      {"no rows", {0, 2}, 2, 0},
      {"fewer entries than screens", {2, 2}, 3, 0},
      {"selected past the last screen", {2, 2}, 4, 4},
      {"selected below the first", {1, 1}, 1, -1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<CellEntries> cells(c.cells, {"1920", "1080"});
    const SpliceCalcResult result = AutoCalculate(c.grid, cells, c.selected, kFullHd);
    EXPECT_EQ(result.outcome, CalcOutcome::Substandard);
    EXPECT_TRUE(result.notices.empty());
    EXPECT_FALSE(result.values);
  }
}

}  // namespace
}  // namespace tarvik
