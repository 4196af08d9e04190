/*
 * Pins down two ways of reading a decimal number from text. The lenient one gives a number for
 * every row, falling back to 0 or the nearest 32-bit limit; the strict one gives nothing unless
 * the whole text is a number. Several texts appear in both tables to show where the two part.
 */
#include "platform/decimal_text.h"

#include <gtest/gtest.h>

#include <optional>
#include <string_view>

namespace tarvik {
namespace {

TEST(DecimalValue, ReadsAsAtoiDoes) {
  // Reading stops at the first character that doesn't fit: "1 024" gives 1, and "- 5" gives 0
  // because a space follows the sign. The lowest value is written as -2147483647 - 1 because
  // 2147483648 alone does not fit an int.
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

// Only what printf writes, so that no text is read as another number than it holds.
TEST(PrintedDecimal, IsOnlyAPaddedWholeNumberWithinThe32BitRange) {
  // The optional keeps a refused text apart from a real 0. "\xff" and "8" are separate literals
  // because a hex escape would otherwise take in the 8 as another digit.
  const struct {
    const char* text;
    std::optional<std::int32_t> value;
  } cases[] = {
      {"0", 0},
      {" 8", 8},
      {"    -1", -1},
      {"007", 7},
      {"000000000000000000000007", 7},
      {"2147483647", 2147483647},
      {"-2147483648", -2147483647 - 1},
      {"", std::nullopt},
      {"   ", std::nullopt},
      {"-", std::nullopt},
      {"abc", std::nullopt},
      {"5x", std::nullopt},
      {"x5", std::nullopt},
      {"+5", std::nullopt},
      {"--5", std::nullopt},
      {"- 5", std::nullopt},
      {"5 ", std::nullopt},
      {"\t5", std::nullopt},
      {"1 024", std::nullopt},
      {"0x20", std::nullopt},
      {"\xff"
       "8",
       std::nullopt},
      {"2147483648", std::nullopt},
      {"-2147483649", std::nullopt},
      {"99999999999999999999999", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PrintedDecimal(c.text), c.value) << '"' << c.text << '"';
  }
  // A number's text ends with its field, not at a byte that would end a C string.
  EXPECT_EQ(PrintedDecimal(std::string_view("12\0"
                                            "3",
                                            4)),
            std::nullopt);
}

}  // namespace
}  // namespace tarvik
