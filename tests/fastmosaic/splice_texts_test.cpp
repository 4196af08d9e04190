/*
 * Gathers the texts of the listed SpecMessage and CalcMessage values into one set per language.
 * Both loops fill the same two sets, so a text shared between the two enums fails just as one
 * repeated within an enum does.
 */
#include "fastmosaic/splice_texts.h"

#include <gtest/gtest.h>

#include <set>
#include <string_view>

namespace tarvik {
namespace {

// A message mapped to another's text would tell the operator the wrong fault.
TEST(SpliceTextsTest, EveryMessageHasItsOwnTextInBothLanguages) {
  std::set<std::string_view> chinese;
  std::set<std::string_view> english;
  const auto add = [&](const Bilingual& text) {
    // The second member of the insert result is false when an equal text is already in the set.
    EXPECT_TRUE(chinese.insert(text.In(Language::Chinese)).second) << text.english;
    EXPECT_TRUE(english.insert(text.In(Language::English)).second) << text.english;
    EXPECT_TRUE(text.chinese.starts_with("对不起")) << text.english;
    EXPECT_TRUE(text.english.starts_with("Sorry")) << text.english;
  };
  for (SpecMessage message : {SpecMessage::RowsOrColumnsAboveOutputs, SpecMessage::AboveSixByEight,
                              SpecMessage::MoreScreensThanOutputs, SpecMessage::BelowOneByOne}) {
    add(splice_texts::TextOf(message));
  }
  for (CalcMessage message :
       {CalcMessage::HorizontalIncomplete, CalcMessage::OutOfRange, CalcMessage::HeightSubstandard,
        CalcMessage::VerticalIncomplete, CalcMessage::WidthSubstandard}) {
    add(splice_texts::TextOf(message));
  }
  // Two texts swapped between messages would still be distinct, so the loops cannot notice it;
  // these literals can.
  EXPECT_EQ(splice_texts::TextOf(CalcMessage::HeightSubstandard).english,
            "Sorry, Height substandard");
  EXPECT_EQ(splice_texts::TextOf(SpecMessage::AboveSixByEight).chinese,
            "对不起，横向屏幕数须小于8，纵向屏幕数须小于6");
}

}  // namespace
}  // namespace tarvik
