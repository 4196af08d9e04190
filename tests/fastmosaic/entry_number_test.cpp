/*
 * Pins down how the text of an entry box becomes a 32-bit number, with 0 for text that has no
 * number at its start or one that does not fit.
 */
#include "fastmosaic/entry_number.h"

#include <gtest/gtest.h>

#include <string>

namespace tarvik {
namespace {

TEST(EntryNumberTest, ReadsLeadingDigitsAfterSpacesAndAMinusSign) {
  struct Case {
    std::string text;
    std::int32_t value;
  };
  // 4294967297 is 2^32 + 1 and would come out as 1 if it wrapped. Leading zeros do not count
  // towards overflow.
  const Case cases[] = {
      {"1920", 1920},
      {"  768", 768},
      {"-1", -1},
      {"007", 7},
      {"12abc", 12},
      {"5 6", 5},
      {"", 0},
      {"abc", 0},
      {"-", 0},
      {"- 5", 0},
      {"+5", 0},   // only a minus sign is read
      {"\t5", 0},  // only spaces are skipped
      {"2147483647", 2147483647},
      {"-2147483648", -2147483647 - 1},
      {"2147483648", 0},
      {"-2147483649", 0},
      {"4294967297", 0},
      {"99999999999999999999999", 0},
      {"00000000000000000000042", 42},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("'" + c.text + "'");
    EXPECT_EQ(ReadEntryNumber(c.text), c.value);
  }
}

}  // namespace
}  // namespace tarvik
