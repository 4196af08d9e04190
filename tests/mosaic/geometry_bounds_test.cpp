/*
 * Checks how the text of a geometry box is judged against the resolution and the values already
 * applied. A case fills an AppliedGeometry, passes it with the field, text and resolution to
 * ValidateGeometryText, and compares the verdict and, for a valid text, the number. A number has
 * to pass a lower bound, an upper bound of its own, and a bound on its sum with the applied
 * partner, which is the start for a size and the size for a start. The last test covers
 * AppliedGeometry itself, whose opening values serve as partner wherever a case sets none.
 */
#include "mosaic/geometry_bounds.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace tarvik {
namespace {

// Most limits below follow from this one: 1024 + 32 = 1056 and 768 + 8 = 776 for sizes, 1024 + 64
// = 1088 and 768 + 16 = 784 for output sums.
constexpr Resolution k1024{1024, 768};
// A second resolution shows that the limits are computed from it and not fixed: the input width
// may now reach 1280 + 32 = 1312.
constexpr Resolution k1280{1280, 1024};

using F = GeometryField;

// One row of the table: what is typed into which box, under which circumstances, and the verdict
// expected.
struct BoundsCase {
  const char* name;
  GeometryField field;
  // The raw text as typed, since turning it into a number is part of what is tested.
  const char* text;
  Resolution resolution;
  // Applied values set before the check, field by field.
  std::vector<std::pair<GeometryField, std::int32_t>> applied;
  // For a Valid row the number is checked as well; for the others the verdict is all that counts.
  TextVerdict verdict;
};

// Rows come in pairs on both sides of a limit where possible, such as 1056 and 1057, so a limit
// moved by one fails here.
TEST(ValidateGeometryText, KeepsTheThreeBoundsOfEachField) {
  using V = TextVerdict;
  // Partners are chosen so that the wanted bound decides. Input vertical start 769 beside height 0
  // sums to 769, within 776, so only its own limit of 768 refuses it. Output start -33 beside the
  // opening width gives 33 + 1024 = 1057, within 1088, so only the lower bound does. Output width
  // 1056 at start -33 is refused by the sum alone: 1056 + 33 = 1089.
  const BoundsCase cases[] = {
      // Lower bounds.
      {"input width at its lower bound", F::InputWidth, "128", k1024, {}, V::Valid},
      {"input width below it", F::InputWidth, "127", k1024, {}, V::OutOfRange},
      {"input height below it", F::InputHeight, "127", k1024, {}, V::OutOfRange},
      {"output width below it", F::OutputWidth, "127", k1024, {}, V::OutOfRange},
      {"output height below it", F::OutputHeight, "127", k1024, {}, V::OutOfRange},
      {"input start 0", F::InputHStart, "0", k1024, {{F::InputWidth, 128}}, V::Valid},
      {"input start -1", F::InputHStart, "-1", k1024, {{F::InputWidth, 128}}, V::OutOfRange},
      {"input vertical start -1",
       F::InputVStart,
       "-1",
       k1024,
       {{F::InputHeight, 128}},
       V::OutOfRange},
      {"output start -32", F::OutputHStart, "-32", k1024, {}, V::Valid},
      {"output start -33", F::OutputHStart, "-33", k1024, {}, V::OutOfRange},
      {"output vertical start -8",
       F::OutputVStart,
       "-8",
       k1024,
       {{F::OutputHeight, 128}},
       V::Valid},
      {"output vertical start -9",
       F::OutputVStart,
       "-9",
       k1024,
       {{F::OutputHeight, 128}},
       V::OutOfRange},

      // Input width: alone <= ResW + 32, with the applied start <= ResW + 32.
      {"input width 1056 at start 0",
       F::InputWidth,
       "1056",
       k1024,
       {{F::InputHStart, 0}},
       V::Valid},
      {"input width 1057", F::InputWidth, "1057", k1024, {{F::InputHStart, 0}}, V::OutOfRange},
      {"input width 1017 at start 40",
       F::InputWidth,
       "1017",
       k1024,
       {{F::InputHStart, 40}},
       V::OutOfRange},
      {"input width 1016 at start 40",
       F::InputWidth,
       "1016",
       k1024,
       {{F::InputHStart, 40}},
       V::Valid},
      {"input width follows the resolution",
       F::InputWidth,
       "1312",
       k1280,
       {{F::InputHStart, 0}},
       V::Valid},
      {"input height 776 at start 0",
       F::InputHeight,
       "776",
       k1024,
       {{F::InputVStart, 0}},
       V::Valid},
      {"input height 777", F::InputHeight, "777", k1024, {{F::InputVStart, 0}}, V::OutOfRange},
      {"input height 769 at start 8",
       F::InputHeight,
       "769",
       k1024,
       {{F::InputVStart, 8}},
       V::OutOfRange},

      // Input starts.
      {"input start 928 beside width 128",
       F::InputHStart,
       "928",
       k1024,
       {{F::InputWidth, 128}},
       V::Valid},
      {"input start 929 beside width 128",
       F::InputHStart,
       "929",
       k1024,
       {{F::InputWidth, 128}},
       V::OutOfRange},
      // The vertical start alone stops at ResH, its sum with the height at ResH + 8.
      {"input vertical start 769, any height",
       F::InputVStart,
       "769",
       k1024,
       {{F::InputHeight, 0}},
       V::OutOfRange},
      {"input vertical start 768 beside a small height",
       F::InputVStart,
       "768",
       k1024,
       {{F::InputHeight, 8}},
       V::Valid},
      {"input vertical start 640 beside height 128",
       F::InputVStart,
       "640",
       k1024,
       {{F::InputHeight, 128}},
       V::Valid},
      {"input vertical start 649 beside height 128",
       F::InputVStart,
       "649",
       k1024,
       {{F::InputHeight, 128}},
       V::OutOfRange},

      // Output width: alone <= ResW + 32, with the absolute start <= ResW + 64.
      {"output width 1056 at start 0",
       F::OutputWidth,
       "1056",
       k1024,
       {{F::OutputHStart, 0}},
       V::Valid},
      {"output width 1057", F::OutputWidth, "1057", k1024, {{F::OutputHStart, 0}}, V::OutOfRange},
      {"output width 1056 at start 32",
       F::OutputWidth,
       "1056",
       k1024,
       {{F::OutputHStart, 32}},
       V::Valid},
      {"output width 1056 at start -32",
       F::OutputWidth,
       "1056",
       k1024,
       {{F::OutputHStart, -32}},
       V::Valid},
      {"output width 1056 at start -33",
       F::OutputWidth,
       "1056",
       k1024,
       {{F::OutputHStart, -33}},
       V::OutOfRange},
      {"output height 776 at start -8",
       F::OutputHeight,
       "776",
       k1024,
       {{F::OutputVStart, -8}},
       V::Valid},
      {"output height 777", F::OutputHeight, "777", k1024, {{F::OutputVStart, 0}}, V::OutOfRange},
      {"output height 776 at start 9",
       F::OutputHeight,
       "776",
       k1024,
       {{F::OutputVStart, 9}},
       V::OutOfRange},

      // Output starts: alone up to ResW + 64 / ResH + 16, the sum by absolute value.
      {"output start -32 beside width 1056",
       F::OutputHStart,
       "-32",
       k1024,
       {{F::OutputWidth, 1056}},
       V::Valid},
      {"output start 32 beside width 1056",
       F::OutputHStart,
       "32",
       k1024,
       {{F::OutputWidth, 1056}},
       V::Valid},
      {"output start 33 beside width 1056",
       F::OutputHStart,
       "33",
       k1024,
       {{F::OutputWidth, 1056}},
       V::OutOfRange},
      {"output start 960 beside width 128",
       F::OutputHStart,
       "960",
       k1024,
       {{F::OutputWidth, 128}},
       V::Valid},
      {"output start 1088 alone, width 0",
       F::OutputHStart,
       "1088",
       k1024,
       {{F::OutputWidth, 0}},
       V::Valid},
      {"output start 1089 alone",
       F::OutputHStart,
       "1089",
       k1024,
       {{F::OutputWidth, 0}},
       V::OutOfRange},
      {"output vertical start 784 alone",
       F::OutputVStart,
       "784",
       k1024,
       {{F::OutputHeight, 0}},
       V::Valid},
      {"output vertical start 785 alone",
       F::OutputVStart,
       "785",
       k1024,
       {{F::OutputHeight, 0}},
       V::OutOfRange},
      {"output vertical start 16 beside height 768",
       F::OutputVStart,
       "16",
       k1024,
       {{F::OutputHeight, 768}},
       V::Valid},
      {"output vertical start -17 is below the bound",
       F::OutputVStart,
       "-17",
       k1024,
       {{F::OutputHeight, 128}},
       V::OutOfRange},

      // Texts.
      {"a space in a width box is 0", F::InputWidth, " ", k1024, {}, V::OutOfRange},
      {"a space in a start box is 0", F::InputHStart, " ", k1024, {{F::InputWidth, 128}}, V::Valid},
      {"abc in a start box is 0", F::OutputHStart, "abc", k1024, {}, V::Valid},
      {"abc in a height box", F::OutputHeight, "abc", k1024, {}, V::OutOfRange},
      {"a number beyond 32 bits", F::OutputHStart, "-99999999999", k1024, {}, V::OutOfRange},
  };
  for (const BoundsCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A new object for each row, so that no value accepted for one row becomes the partner in the
    // next.
    AppliedGeometry applied;
    // Accept takes values that the text check would refuse, such as width 0 or output start -33.
    // The rows rely on this to take a partner out of the sum or to push the sum just past its
    // limit.
    for (const auto& [field, value] : c.applied)
      applied.Accept(field, value);
    const TextValidation validation = ValidateGeometryText(c.field, c.text, c.resolution, applied);
    EXPECT_EQ(validation.verdict, c.verdict);
    if (c.verdict == TextVerdict::Valid) {
      // For a space or abc this number is 0, so such texts are valid only in boxes whose range
      // includes 0.
      EXPECT_EQ(validation.value, DecimalValue(c.text));
    }
  }
}

// Emptiness has to be told apart before the text is read as a number: a space counts as 0 and can
// be valid in a start box, while an empty text is a verdict of its own.
TEST(ValidateGeometryText, EmptyIsEmptyForEveryField) {
  // Going through the traits table brings a field added there under this rule without a change to
  // the test.
  for (const GeometryFieldTraits& traits : kGeometryFieldTraits) {
    EXPECT_EQ(ValidateGeometryText(traits.field, "", k1024, {}).verdict, TextVerdict::Empty)
        << static_cast<int>(traits.field);
  }
}

TEST(AppliedGeometry, OpensAt1024x768AndTakesWindowsAndFields) {
  AppliedGeometry applied;
  // A window lists width, height, horizontal start and vertical start, in that order; the input
  // window comes before the output window.
  EXPECT_EQ(applied.windows(), (ChannelGeometry{{1024, 768, 0, 0}, {1024, 768, 0, 0}}));
  // Replaces all four values of one side and leaves the other side alone.
  applied.ReplaceWindow(WindowSide::Output, {960, 540, -32, 8});
  // Changes a single value: the input window keeps its 1024, 768 and 0 and only its vertical start
  // becomes 12.
  applied.Accept(F::InputVStart, 12);
  EXPECT_EQ(applied.windows(), (ChannelGeometry{{1024, 768, 0, 12}, {960, 540, -32, 8}}));
  EXPECT_EQ(applied.value(F::OutputHStart), -32);
  // This is the field's own limit, without any partner: 1024 lines + 16 = 1040.
  EXPECT_EQ(UpperBound(F::OutputVStart, k1280), 1040);
}

}  // namespace
}  // namespace tarvik
