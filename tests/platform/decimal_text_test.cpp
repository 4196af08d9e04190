/*
 * Checks two readers of decimal text over tables of input and expected value. They treat blanks,
 * sign and trailing characters alike and differ beyond the 32-bit range, where one takes the
 * nearest end and the other gives no value.
 */
#include "platform/decimal_text.h"

#include <gtest/gtest.h>

#include <optional>

namespace tarvik {
namespace {

// Reading stops at the first character that does not fit, so 0x20 gives the 0 before the x, and a
// text without leading digits gives 0.
TEST(DecimalValue, ReadsAsAtoiDoes) {
  const struct {
    const char* text;
    std::int32_t value;
  } cases[] = {
      {"", 0},
      {"abc", 0},
      {" ", 0},
      {"128", 128},
      {"  \t\n\v\f\r42", 42},
      {"+7", 7},
      {"-32", -32},
      {"- 5", 0},
      {"+-5", 0},
      {"12px", 12},
      {"1 024", 1},
      {"0x20", 0},
      {"007", 7},
      {"2147483647", 2147483647},
      {"2147483648", 2147483647},
      {"99999999999999999999999", 2147483647},
      {"-2147483648", -2147483647 - 1},
      {"-99999999999999999999999", -2147483647 - 1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DecimalValue(c.text), c.value) << '"' << c.text << '"';
  }
}

// Where DecimalValue takes the nearest end of the range, the number is not the text's.
TEST(DecimalValueInRange, IsNothingOnlyBeyondThe32BitRange) {
  // Leading zeros do not count toward overflow, and +4294967296 is 2^32, which would wrap to 0
  // unnoticed in 32 bits.
  const struct {
    const char* text;
    std::optional<std::int32_t> value;
  } cases[] = {
      {"abc", 0},
      {" -0042px", -42},
      {"000000000000000000000007", 7},
      {"2147483647", 2147483647},
      {"-2147483648", -2147483647 - 1},
      {"2147483648", std::nullopt},
      {"-2147483649", std::nullopt},
      {"+4294967296", std::nullopt},
      {"99999999999999999999999", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DecimalValueInRange(c.text), c.value) << '"' << c.text << '"';
  }
}

}  // namespace
}  // namespace tarvik
