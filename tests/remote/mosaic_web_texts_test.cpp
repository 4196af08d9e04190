// The page's copies of Mosaic Setup's texts (remote/web/mosaic_texts.js) say what the dialog
// says: a text changed on one face and not on the other fails here.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <utility>

#include "mosaic/mosaic_setup_texts.h"

namespace tarvik {
namespace {

namespace texts = mosaic_setup::texts;

// The lines of `export const NAME = {` (or `[`) up to its closing `};` (or `];`).
std::string Table(const std::string& name, char open) {
  std::ifstream file(TARVIK_MOSAIC_WEB_TEXTS);
  std::ostringstream read;
  read << file.rdbuf();
  const std::string all = read.str();
  const std::string opening = "export const " + name + " = " + open + "\n";
  const std::size_t start = all.find(opening);
  if (start == std::string::npos) return "(no table " + name + ")";
  const std::size_t body = start + opening.size();
  const std::string closing = std::string(1, open == '{' ? '}' : ']') + ";\n";
  return all.substr(body, all.find(closing, body) - body);
}

std::string Pair(const Bilingual& text) {
  return "['" + std::string(text.chinese) + "', '" + std::string(text.english) + "']";
}

TEST(MosaicWebTextsTest, ThePagesWordsAreTheDialogs) {
  const std::pair<const char*, Bilingual> named[] = {
      {"caption", texts::kCaption},
      {"fileSource", texts::kFileSourceBox},
      {"channelGroup", texts::kChannelGroup},
      {"modeGroup", texts::kModeGroup},
      {"inputGroup", texts::kInputGroup},
      {"outputGroup", texts::kOutputGroup},
      {"saving", texts::kSavingButton},
      {"colourGroup", texts::kColourGroup},
      {"pendingLegend", texts::kPendingLegend},
      {"appliedLegend", texts::kAppliedLegend},
      {"inputLegend", texts::kInputLegend},
      {"outputLegend", texts::kOutputLegend},
      {"backgroundLegend", texts::kBackgroundLegend},
      {"info", texts::kInfoLabel},
      {"refresh", texts::kRefreshButton},
      {"save", texts::kSaveButton},
      {"valueEmpty", texts::kValueEmpty},
      {"valueOutOfRange", texts::kValueOutOfRange},
  };
  std::string expected;
  for (const auto& [key, text] : named)
    expected += "  " + std::string(key) + ": " + Pair(text) + ",\n";
  EXPECT_EQ(Table("MOSAIC_TEXTS", '{'), expected);

  std::string labels;
  for (const Bilingual& label : texts::kFieldLabels)
    labels += "  " + Pair(label) + ",\n";
  EXPECT_EQ(Table("FIELD_LABELS", '['), labels);

  std::string rules;
  for (const Bilingual& rule : {texts::kInputWidthSumRule, texts::kInputHeightSumRule,
                                texts::kOutputWidthSumRule, texts::kOutputHeightSumRule})
    rules += "  " + Pair(rule) + ",\n";
  EXPECT_EQ(Table("SUM_RULES", '['), rules);
}

}  // namespace
}  // namespace tarvik
