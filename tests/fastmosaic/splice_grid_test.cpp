/*
 * Checks how typed row and column texts become a grid or a list of messages, and that the preset
 * grids agree with their labels. A grid is accepted when no message is raised, and the number of
 * outputs of the detected model sets the limit.
 */
#include "fastmosaic/splice_grid.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "fastmosaic/detect_reply.h"

namespace tarvik {
namespace {

using enum SpecMessage;

TEST(SpliceSpecTest, CheckGivesItsMessagesInOrderAndAcceptsOnlyGridsTheDeviceDrives) {
  struct Case {
    std::string rows;
    std::string columns;
    std::uint8_t max_outputs;
    std::vector<SpecMessage> messages;
    std::optional<SpliceSpec> accepted;
  };
  // RowsOrColumnsAboveOutputs comes first where it applies, followed by at most one of the other
  // three. A negative number counts as too large and not as below one. The product is checked as
  // well: 3 x 6 stays within 16 each way, but its 18 screens do not.
  const Case cases[] = {
      {"5", "1", 4, {RowsOrColumnsAboveOutputs, MoreScreensThanOutputs}, std::nullopt},
      {"7", "1", 4, {RowsOrColumnsAboveOutputs, AboveSixByEight}, std::nullopt},
      {"7", "1", 8, {AboveSixByEight}, std::nullopt},
      {"1", "9", 8, {RowsOrColumnsAboveOutputs, AboveSixByEight}, std::nullopt},
      {"-1", "1", 16, {RowsOrColumnsAboveOutputs, AboveSixByEight}, std::nullopt},
      {"1", "-2147483648", 16, {RowsOrColumnsAboveOutputs, AboveSixByEight}, std::nullopt},
      {"abc", "2", 4, {BelowOneByOne}, std::nullopt},
      {"", "", 4, {BelowOneByOne}, std::nullopt},
      {"0", "5", 4, {RowsOrColumnsAboveOutputs, BelowOneByOne}, std::nullopt},
      // Read as 0, not wrapped into a small number.
      {"4294967298", "1", 16, {BelowOneByOne}, std::nullopt},
      {"2", "8", 16, {}, SpliceSpec{2, 8}},
      {"3", "6", 16, {MoreScreensThanOutputs}, std::nullopt},
      {"6", "8", 16, {MoreScreensThanOutputs}, std::nullopt},
      {"6", "8", 4, {RowsOrColumnsAboveOutputs, MoreScreensThanOutputs}, std::nullopt},
      {"6", "2", 12, {}, SpliceSpec{6, 2}},
      {"2", "3", 4, {MoreScreensThanOutputs}, std::nullopt},
      {"2", "2", 4, {}, SpliceSpec{2, 2}},
      {" 4x", "1", 4, {}, SpliceSpec{4, 1}},
      {"1", "1", 4, {}, SpliceSpec{1, 1}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.rows + " x " + c.columns + " with " + std::to_string(c.max_outputs));
    const SpecCheck check = CheckSpliceSpec(c.rows, c.columns, c.max_outputs);
    EXPECT_EQ(check.messages, c.messages);
    EXPECT_EQ(check.accepted, c.accepted);
  }
}

TEST(SpliceSpecTest, BeforeAModelIsKnownTypedGridsStopAtFourScreens) {
  // A fresh device stands for the state before detection, so this limit follows its starting
  // value.
  const std::uint8_t outputs = SpliceDevice{}.max_outputs;
  EXPECT_EQ(CheckSpliceSpec("2", "2", outputs).accepted, (SpliceSpec{2, 2}));
  EXPECT_EQ(CheckSpliceSpec("1", "5", outputs).messages,
            (std::vector{RowsOrColumnsAboveOutputs, MoreScreensThanOutputs}));
}

TEST(SpliceSpecTest, PresetsFitEveryModel) {
  for (const SplicePreset& preset : kSplicePresets) {
    SCOPED_TRACE(std::string(preset.label));
    // Label and grid are kept side by side in the table, and this catches an edit that changes
    // just one of them.
    EXPECT_EQ(std::string(preset.label),
              std::to_string(preset.grid.rows) + "X" + std::to_string(preset.grid.columns));
    // The first entry of kModelOutputs has to be the smallest for this to cover the other models.
    EXPECT_LE(preset.grid.Cells(), kModelOutputs.front());
  }
}

}  // namespace
}  // namespace tarvik
