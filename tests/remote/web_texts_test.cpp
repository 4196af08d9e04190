// The page's words come from the program's tables (texts.json): every word the page asks for is
// there in both languages, and the holders and the refusals say what the window says.
#include "programs/page_texts.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "app/control_panel.h"
#include "app/line_holder_texts.h"
#include "app/main_window_ids.h"
#include "remote/bilingual_json.h"
#include "remote/remote_state.h"
#include "tests/support/fake_view.h"

namespace tarvik {
namespace {

using remote::BothLanguages;
using remote::HolderName;

namespace ids = main_window;

std::string PageFile(const std::string& name) {
  std::ifstream file(std::string(TARVIK_WEB_DIR) + "/" + name);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// Every first group of `pattern` in `text` as a key, or, for a call, every quoted key in it.
std::set<std::string> KeysIn(const std::string& text, const std::string& pattern,
                             bool call = false) {
  static const std::regex quoted("'([A-Za-z-]+)'");
  std::set<std::string> keys;
  const std::regex found(pattern);
  for (auto match = std::sregex_iterator(text.begin(), text.end(), found);
       match != std::sregex_iterator(); ++match) {
    const std::string inside = (*match)[1];
    if (!call) keys.insert(inside);
    for (auto key = std::sregex_iterator(inside.begin(), inside.end(), quoted);
         key != std::sregex_iterator(); ++key) {
      keys.insert((*key)[1]);
    }
  }
  return keys;
}

TEST(WebTextsTest, EveryWordThePageAsksForIsServedInBothLanguages) {
  const nlohmann::json served = PageTextsJson();
  const std::string page = PageFile("index.html");
  const std::string app = PageFile("app.js");
  const std::string mosaic = PageFile("mosaic.js");
  struct Asked {
    const char* table;
    std::set<std::string> keys;
  };
  const Asked asked[] = {
      {"page", KeysIn(page, R"(data-t(?:-label)?="([A-Za-z-]+)\")")},
      {"page", KeysIn(app, R"(\bt\(([^()]*)\))", true)},
      {"rules", KeysIn(app, R"(\brule\(([^()]*)\))", true)},
      {"mosaic", KeysIn(mosaic, R"(MOSAIC_TEXTS\.([A-Za-z]+))")},
  };
  for (const Asked& a : asked) {
    // Nothing found would be a pattern gone stale, not a page without words.
    EXPECT_GT(a.keys.size(), 2U) << a.table;
    for (const std::string& key : a.keys) {
      const nlohmann::json& word = served[a.table][key];
      ASSERT_TRUE(word.is_object()) << a.table << " has no " << key;
      for (const char* language : {"zh", "en"}) {
        EXPECT_FALSE(word.value(language, "").empty()) << a.table << " " << key << " " << language;
      }
    }
  }
  EXPECT_EQ(served["mosaic_fields"].size(), 8U);
  EXPECT_EQ(served["mosaic_sums"].size(), 4U);
}

TEST(WebTextsTest, EveryHolderTheStateNamesIsNamedAsTheWindowNamesIt) {
  const nlohmann::json holders = PageTextsJson()["holders"];
  const LineHolder all[] = {LineHolder::Timer,      LineHolder::Program, LineHolder::MosaicSetup,
                            LineHolder::FastMosaic, LineHolder::Tray,    LineHolder::WallLayouts,
                            LineHolder::Link};
  EXPECT_EQ(holders.size(), std::size(all));
  for (LineHolder holder : all) {
    const Bilingual text = LineHolderText(holder);
    EXPECT_EQ(holders[std::string(HolderName(holder))], BothLanguages(text)) << text.english;
  }
}

// Each rule as the panel refuses a press for it, in the state that makes it refuse: what the
// page shows for the rule is what the panel said.
TEST(WebTextsTest, TheRefusalsAreThePanelsOwn) {
  PendingCommand pending;
  PanelState state;
  std::atomic<bool> link_up{true};
  std::atomic<std::uint8_t> device_id{1};
  std::atomic<bool> port_opened{false};
  const LanguageFlag language{Language::Chinese};
  testing::FakeView view;
  ControlPanel panel(PanelLinks{pending, state, link_up, device_id, port_opened}, view, language);
  const auto modes = [&state](bool pip, bool pop, bool text) {
    state.cut_active = false;
    state.fade_active = false;
    state.pip_active = pip;
    state.pop_active = pop;
    state.text_active = text;
  };

  std::vector<PanelPress> presses;
  presses.push_back(panel.OnSetIdConfirmed());
  modes(true, false, false);
  state.main_source = 0;  // V1 and V2: one group
  state.second_source = 1;
  presses.push_back(panel.OnSourceButton(ids::kHdmiButton));
  modes(false, false, true);
  presses.push_back(panel.OnPip());
  modes(false, false, false);
  presses.push_back(panel.OnPop());
  modes(true, false, false);
  state.pop_offered = false;
  presses.push_back(panel.OnPop());
  presses.push_back(panel.OnText());
  modes(false, true, false);
  presses.push_back(panel.OnText());

  const nlohmann::json rules = PageTextsJson()["rules"];
  std::set<std::string> refused;
  for (const PanelPress& press : presses) {
    ASSERT_EQ(press.kind, PanelPress::Kind::Refused) << presses.size();
    EXPECT_EQ(rules[std::string(press.rule)]["zh"], press.text) << press.rule;
    refused.insert(std::string(press.rule));
  }
  // And no rule is served that the panel never refuses by.
  EXPECT_EQ(rules.size(), refused.size());
}

}  // namespace
}  // namespace tarvik
