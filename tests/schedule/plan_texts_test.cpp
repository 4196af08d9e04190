/*
 * Checks that plan codes and their words convert both ways, and how codes and times are written as
 * text. One table pairs each two converters with their words, and the first two tests run the same
 * checks on every row. The last two compare against literal results.
 */
#include "schedule/plan_texts.h"

#include <gtest/gtest.h>

#include <cctype>
#include <functional>
#include <string>
#include <vector>

namespace tarvik {
namespace {

struct Table {
  const char* name;
  std::function<std::string_view(int)> text_of;
  std::function<int(std::string_view)> code_of;
  // A word's index is its code, so the order matters: "HDMI" at index 5 of the source row is code
  // 5.
  std::vector<std::string_view> words;
};

const Table kTables[] = {
    {"effect", EffectText, EffectFromText, {"Cut", "Fade", "Brightness"}},
    {"source", SourceText, SourceFromText, {"V1", "V2", "VGA", "DP", "DVI", "HDMI", "SDI"}},
    {"weekday",
     WeekdayText,
     WeekdayFromText,
     {"0Sun", "1Mon", "2Tue", "3Wed", "4Thu", "5Fri", "6Sat"}},
};

TEST(PlanTexts, EveryCodeHasItsWordAndBack) {
  for (const Table& table : kTables) {
    for (std::size_t code = 0; code < table.words.size(); ++code) {
      EXPECT_EQ(table.text_of(static_cast<int>(code)), table.words[code]) << table.name;
      EXPECT_EQ(table.code_of(table.words[code]), static_cast<int>(code)) << table.name;
    }
    EXPECT_EQ(table.text_of(-1), "") << table.name;
    // One past the last word: code 3 for the three effects must give empty text.
    EXPECT_EQ(table.text_of(static_cast<int>(table.words.size())), "") << table.name;
    EXPECT_EQ(table.text_of(kUnknownPlanCode), "") << table.name;
  }
}

TEST(PlanTexts, ReverseConversionComparesTheWholeTextExactly) {
  for (const Table& table : kTables) {
    const std::string first(table.words.front());
    std::string lower = first;
    for (char& c : lower)
      c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    std::string upper = first;
    for (char& c : upper)
      c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // For "V1" this tries "v1", " V1", "V1 ", "V", "V1x", empty text and "0"; the upper-case form
    // replaces the first only when lowering changes nothing.
    for (const std::string& text :
         {lower == first ? upper : lower, " " + first, first + " ",
          first.substr(0, first.size() - 1), first + "x", std::string(), std::string("0")}) {
      EXPECT_EQ(table.code_of(text), kUnknownPlanCode) << table.name << " '" << text << "'";
    }
  }
}

TEST(PlanTexts, CodesForTheFile) {
  EXPECT_EQ(PlanCodeForFile(kUnknownPlanCode), "-1");
  EXPECT_EQ(PlanCodeForFile(0), "0");
  // Past the end of every table above, yet still written as its plain number.
  EXPECT_EQ(PlanCodeForFile(16), "16");
}

TEST(PlanTexts, TimesArePaddedWithBlanks) {
  struct Case {
    int hour, minute, second;
    const char* expected;
  };
  const Case cases[] = {{8, 5, 0, " 8: 5: 0"},
                        {0, 0, 0, " 0: 0: 0"},
                        {23, 59, 59, "23:59:59"},
                        {12, 30, 7, "12:30: 7"}};
  for (const Case& c : cases) {
    // The date is not part of the text.
    for (const int day : {1, 29}) {
      // 2016 is a leap year, so 29 February is a valid date.
      const std::optional<WallTime> time = MakeWallTime(2016, 2, day, c.hour, c.minute, c.second);
      ASSERT_TRUE(time.has_value());
      EXPECT_EQ(FormatPlanTime(*time), c.expected);
    }
  }
}

}  // namespace
}  // namespace tarvik
