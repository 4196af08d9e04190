// The page's copies of the window's texts (remote/web/texts.js) say what the window says: a text
// changed on one face and not on the other fails here.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "app/control_panel.h"
#include "app/line_holder_texts.h"
#include "app/main_window_ids.h"
#include "remote/remote_state.h"
#include "tests/support/fake_view.h"

namespace tarvik::remote {
namespace {

namespace ids = main_window;

std::string PageTexts() {
  std::ifstream file(TARVIK_WEB_TEXTS);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

// The lines of `export const NAME = {` up to its closing `};`.
std::string Table(const std::string& texts, const std::string& name) {
  const std::string opening = "export const " + name + " = {\n";
  const std::size_t start = texts.find(opening);
  if (start == std::string::npos) return "(no table " + name + ")";
  const std::size_t body = start + opening.size();
  return texts.substr(body, texts.find("};\n", body) - body);
}

std::string Quoted(std::string_view text) {
  return "'" + std::string(text) + "'";
}

TEST(WebTextsTest, TheHoldersAreNamedAsTheWindowNamesThem) {
  std::string expected;
  for (LineHolder holder :
       {LineHolder::Timer, LineHolder::Program, LineHolder::MosaicSetup, LineHolder::FastMosaic,
        LineHolder::Tray, LineHolder::WallLayouts, LineHolder::Link}) {
    const Bilingual text = LineHolderText(holder);
    expected += "  " + Quoted(HolderName(holder)) + ": [" + Quoted(text.chinese) + ", " +
                Quoted(text.english) + "],\n";
  }
  EXPECT_EQ(Table(PageTexts(), "HOLDERS"), expected);
}

// Each rule as the panel refuses a press for it, in the state that makes it refuse.
TEST(WebTextsTest, TheRefusalsAreThePanelsOwn) {
  PendingCommand pending;
  PanelState state;
  std::atomic<bool> link_up{true};
  std::atomic<std::uint8_t> device_id{1};
  std::atomic<bool> port_opened{true};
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
  modes(true, false, false);
  state.main_source = 0;  // V1 and V2: one group
  state.second_source = 1;
  presses.push_back(panel.OnSourceButton(ids::kHdmiButton));
  modes(false, false, true);
  presses.push_back(panel.OnPip());
  modes(false, false, false);
  presses.push_back(panel.OnPop());
  modes(true, false, false);
  presses.push_back(panel.OnText());
  modes(false, true, false);
  presses.push_back(panel.OnText());

  std::string expected;
  for (const PanelPress& press : presses) {
    ASSERT_EQ(press.kind, PanelPress::Kind::Refused) << expected;
    expected += "  " + Quoted(press.rule) + ": " + Quoted(press.text) + ",\n";
  }
  EXPECT_EQ(Table(PageTexts(), "RULES"), expected);
}

}  // namespace
}  // namespace tarvik::remote
