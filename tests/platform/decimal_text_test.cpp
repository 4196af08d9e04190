#include "platform/decimal_text.h"

#include <gtest/gtest.h>

namespace tarvik {
namespace {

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

}  // namespace
}  // namespace tarvik
