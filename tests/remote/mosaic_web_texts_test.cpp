// Mosaic Setup's words in the page (texts.json) are the dialog's: its groups, buttons, legends
// and notices by key, its edit boxes' labels in the order of the Saving buttons and its sum rules
// in the order of the limits a read gives.
#include <gtest/gtest.h>

#include <utility>

#include "mosaic/mosaic_setup_texts.h"
#include "programs/page_texts.h"
#include "remote/bilingual_json.h"

namespace tarvik {
namespace {

namespace texts = mosaic_setup::texts;
using remote::BothLanguages;

TEST(MosaicWebTextsTest, ThePagesWordsAreTheDialogs) {
  const nlohmann::json served = PageTextsJson();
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
  for (const auto& [key, text] : named)
    EXPECT_EQ(served["mosaic"][key], BothLanguages(text)) << key;

  nlohmann::json labels = nlohmann::json::array();
  for (const Bilingual& label : texts::kFieldLabels)
    labels.push_back(BothLanguages(label));
  EXPECT_EQ(served["mosaic_fields"], labels);

  nlohmann::json rules = nlohmann::json::array();
  for (const Bilingual& rule : {texts::kInputWidthSumRule, texts::kInputHeightSumRule,
                                texts::kOutputWidthSumRule, texts::kOutputHeightSumRule})
    rules.push_back(BothLanguages(rule));
  EXPECT_EQ(served["mosaic_sums"], rules);
}

}  // namespace
}  // namespace tarvik
