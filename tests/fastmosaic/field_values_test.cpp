/*
 * Checks two sums made from entry texts: a stepped adjustment, which wraps in 16 bits, and the
 * value sent, which stops at the 32-bit limits.
 */
#include "fastmosaic/field_values.h"

#include <gtest/gtest.h>

#include <limits>

namespace tarvik {
namespace {

TEST(FieldValuesTest, AStepWrapsAtTheEndsOfSixteenBits) {
  const struct {
    const char* adjusted;
    int step;
    std::int16_t after;
  } cases[] = {
      {"0", +1, 1},
      {"0", -1, -1},
      {"32767", +1, -32768},
      {"-32768", -1, 32767},
      {"abc", +1, 1},
      {" 12px", -1, 11},
      // A text no step made: its low 16 bits count.
      {"99999", +1, -31072},
  };
  // 99999 has the low 16 bits 0x869F, which is -31073 as a signed number, and one step up gives
  // -31072.
  for (const auto& c : cases)
    EXPECT_EQ(SteppedAdjustment(c.adjusted, c.step), c.after) << c.adjusted << " " << c.step;
}

TEST(FieldValuesTest, TheValueSentIsCalculatedPlusAdjusted) {
  constexpr auto kMax = std::numeric_limits<std::int32_t>::max();
  constexpr auto kMin = std::numeric_limits<std::int32_t>::min();
  EXPECT_EQ(FieldValue("1900", "100"), 2000);
  EXPECT_EQ(FieldValue("0", "-32"), -32);
  EXPECT_EQ(FieldValue("", "7"), 7);
  EXPECT_EQ(FieldValue("2147483647", "1"), kMax);
  EXPECT_EQ(FieldValue("-2147483648", "-1"), kMin);
}

}  // namespace
}  // namespace tarvik
