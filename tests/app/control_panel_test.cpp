/*
 * Presses the buttons and lists of ControlPanel by calling its handlers directly, with no window,
 * device or worker thread. The fixture owns what the panel works on: the pending command, the
 * decoded panel state, the link flag, the device id and the language. A test sets these, calls a
 * handler, then looks at the stored command and at what the fake view recorded. As the panel is
 * linked to these members, a change made after it was built counts for the next press. Loops over
 * cases therefore clear the command and the view before a press whose outcome they check as new.
 */
#include "app/control_panel.h"

#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <string>

#include "app/main_window_ids.h"
#include "tests/support/fake_view.h"

namespace tarvik {
namespace {

namespace ids = main_window;

constexpr std::int8_t kNoSource = -1;
// The source rule sorts these codes into groups: V1 and V2 are A, VGA is B, DP, DVI and HDMI are
// C, SDI is D. Code 3 has neither a group nor a button.
constexpr std::int8_t kV1 = 0, kV2 = 1, kDp = 2, kNone = 3, kVga = 4, kDvi = 5, kHdmi = 6, kSdi = 7;

// A source button with the command byte its press stores when the rule allows it. The name only
// labels a failure.
struct SourceButton {
  ControlId id;
  const char* name;
  std::uint8_t command_byte;
};
// The bytes follow the source codes as 11 + 2 * code: DP is code 2 and gives 15, VGA is code 4 and
// gives 19. 17 would belong to code 3 and is left out.
constexpr SourceButton kSourceButtons[] = {
    {ids::kV1Button, "V1", 11},   {ids::kV2Button, "V2", 13},   {ids::kVgaButton, "VGA", 19},
    {ids::kDpButton, "DP", 15},   {ids::kDviButton, "DVI", 21}, {ids::kHdmiButton, "HDMI", 23},
    {ids::kSdiButton, "SDI", 25},
};

class ControlPanelTest : public ::testing::Test {
 protected:
  ControlPanel MakePanel() {
    return ControlPanel(PanelLinks{pending_, state_, link_up_, device_id_, port_opened_}, view_,
                        language_);
  }
  // Writes the mode flags straight into the state, in place of a status from the device. It
  // overwrites pop_offered too, so a test that wants another value there must set it after this
  // call.
  void SetModes(bool cut, bool fade, bool pip, bool pop, bool text) {
    state_.cut_active = cut;
    state_.fade_active = fade;
    state_.pip_active = pip;
    state_.pop_active = pop;
    state_.text_active = text;
    // As the interlock offers it once the PIP window has a source.
    state_.pop_offered = pip;
  }
  // Clears the stored command and the view's record only. The modes, sources and ids stay as the
  // last press left them.
  void Reset() {
    pending_.Clear();
    view_.Clear();
  }

  PendingCommand pending_;
  PanelState state_;
  std::atomic<bool> link_up_{true};
  std::atomic<std::uint8_t> device_id_{1};
  std::atomic<bool> port_opened_{true};
  LanguageFlag language_{Language::English};
  testing::FakeView view_;
};

// A press is refused when Cut and Fade are both off, the two sources differ and their groups are
// the same. V1 with V2 is refused, as both are in A; DVI twice passes, as it is one source. Codes
// 3 and 9 differ but both have no group, which counts as the same group.
TEST_F(ControlPanelTest, SourceRuleRefusesDifferentSourcesOfOneGroupWhileNotInCutOrFade) {
  struct Case {
    const char* what;
    bool cut;
    bool fade;
    std::int8_t main_source;
    std::int8_t second_source;
    bool refused;
  };
  const Case cases[] = {
      {"Cut, V1 and V2", true, false, kV1, kV2, false},
      {"Fade, DP and HDMI", false, true, kDp, kHdmi, false},
      {"PIP, V1 and V2 (group A)", false, false, kV1, kV2, true},
      {"PIP, V2 and V1 (group A)", false, false, kV2, kV1, true},
      {"PIP, DP and DVI (group C)", false, false, kDp, kDvi, true},
      {"PIP, HDMI and DVI (group C)", false, false, kHdmi, kDvi, true},
      {"PIP, DVI twice", false, false, kDvi, kDvi, false},
      {"PIP, VGA and HDMI (B and C)", false, false, kVga, kHdmi, false},
      {"PIP, SDI and VGA (D and B)", false, false, kSdi, kVga, false},
      {"PIP, V1 and SDI (A and D)", false, false, kV1, kSdi, false},
      {"nothing decoded yet", false, false, kNoSource, kNoSource, false},
      {"code 3 and undecoded are both without a group", false, false, kNone, kNoSource, true},
      {"code 3 and an unknown code", false, false, kNone, 9, true},
      {"code 3 and V1", false, false, kNone, kV1, false},
  };
  ControlPanel panel = MakePanel();
  // The source buttons do not look at LinkUp.
  link_up_ = false;
  for (const Case& c : cases) {
    // The rows named PIP do not set the PIP flag either: for this rule it is enough that neither
    // Cut nor Fade is on.
    SetModes(c.cut, c.fade, false, false, false);
    state_.main_source = c.main_source;
    state_.second_source = c.second_source;
    // The outcome depends on the sources already showing and not on the one being asked for, so a
    // row expects the same answer from each of the seven buttons.
    for (const SourceButton& button : kSourceButtons) {
      Reset();
      panel.OnSourceButton(button.id);
      SCOPED_TRACE(std::string(c.what) + ", button " + button.name);
      if (c.refused) {
        EXPECT_EQ(pending_.Peek(), std::nullopt);
        // V1 reports its refusal on the status line, the other six on the info line. The line not
        // used must stay unwritten, not just empty.
        const bool is_v1 = button.id == ids::kV1Button;
        EXPECT_EQ(view_.Text(is_v1 ? ids::kStatusLine : ids::kInfoLine), "Not Workable");
        EXPECT_EQ(view_.Text(is_v1 ? ids::kInfoLine : ids::kStatusLine), std::nullopt);
      } else {
        EXPECT_EQ(pending_.Peek(), (PanelCommand{button.command_byte, 0}));
        EXPECT_TRUE(view_.Log().empty());
      }
    }
  }
}

// Each row runs twice, with the link up and then down. Without the link a press does nothing at
// all: no command, no hint and no change of the modes.
TEST_F(ControlPanelTest, DisplayModeButtonsFollowTheirHintsAndOnlyWhileLinkUp) {
  using Handler = PanelPress (ControlPanel::*)();
  // The three flags are the modes that are on before the press. An empty stored_mode means the
  // press is refused, and an empty info_line that the line is not written.
  struct Case {
    const char* what;
    Handler handler;
    bool pip;
    bool pop;
    bool text;
    std::optional<std::uint8_t> stored_mode;  // parameter of command 47
    std::optional<std::string> info_line;
  };
  // The order of the checks shows in the hints. Text asks for PIP to be left first, so with PIP
  // and POP both on the hint names PIP, and POP is named only when it is on alone. POP in Text
  // complains of the missing PIP, not of Text.
  const Case cases[] = {
      {"Cut", &ControlPanel::OnCut, false, false, false, 0, "Input = HDMI"},
      {"Cut in Text", &ControlPanel::OnCut, false, false, true, 0, "Input = HDMI"},
      {"Fade in POP", &ControlPanel::OnFade, true, true, false, 1, "Input = HDMI"},
      {"PIP", &ControlPanel::OnPip, false, false, false, 2, std::nullopt},
      {"PIP in Text", &ControlPanel::OnPip, false, false, true, std::nullopt,
       "Please Exit Text Firstly."},
      {"POP in PIP", &ControlPanel::OnPop, true, false, false, 3, std::nullopt},
      {"POP without PIP", &ControlPanel::OnPop, false, false, false, std::nullopt,
       "Please Enter  PIP Firstly."},
      {"POP in Text", &ControlPanel::OnPop, false, false, true, std::nullopt,
       "Please Enter  PIP Firstly."},
      {"Text", &ControlPanel::OnText, false, false, false, 4, std::nullopt},
      {"Text in PIP", &ControlPanel::OnText, true, false, false, std::nullopt,
       "Please Exit  PIP Firstly."},
      {"Text in POP", &ControlPanel::OnText, true, true, false, std::nullopt,
       "Please Exit  PIP Firstly."},
      {"Text with only POP", &ControlPanel::OnText, false, true, false, std::nullopt,
       "Please Exit  POP Firstly."},
  };
  ControlPanel panel = MakePanel();
  state_.main_source = kHdmi;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const bool link_up : {true, false}) {
      Reset();
      link_up_ = link_up;
      // The modes are set again before each press because Cut and Fade switch them off, which
      // would otherwise leak into the next run.
      SetModes(false, false, c.pip, c.pop, c.text);
      (panel.*c.handler)();
      if (!link_up) {
        EXPECT_EQ(pending_.Peek(), std::nullopt) << "link down";
        EXPECT_TRUE(view_.Log().empty()) << "link down";
        EXPECT_EQ(state_.pip_active.load(), c.pip) << "link down";
        continue;
      }
      const std::optional<PanelCommand> expected =
          c.stored_mode ? std::optional(PanelCommand{47, *c.stored_mode}) : std::nullopt;
      EXPECT_EQ(pending_.Peek(), expected);
      EXPECT_EQ(view_.Text(ids::kInfoLine), c.info_line);
      EXPECT_EQ(view_.Text(ids::kStatusLine), std::nullopt);
    }
  }
}

TEST_F(ControlPanelTest, PopIsRefusedByTheInterlockWhileThePipWindowHasNoSource) {
  ControlPanel panel = MakePanel();
  SetModes(false, false, true, false, false);
  // This must follow SetModes, which has just set the flag to true along with PIP. PIP is now on
  // but POP is not offered, so the refusal can only come from the interlock.
  state_.pop_offered = false;
  const PanelPress press = panel.OnPop();
  EXPECT_EQ(press.kind, PanelPress::Kind::Refused);
  EXPECT_EQ(press.rule, "mode-interlock");
  EXPECT_EQ(pending_.Peek(), std::nullopt);
  state_.pop_offered = true;
  EXPECT_EQ(panel.OnPop().kind, PanelPress::Kind::Stored);
  EXPECT_EQ(pending_.Peek(), (PanelCommand{47, 3}));
}

TEST_F(ControlPanelTest, CutAndFadeEndThePictureModesSoTheNextHintIsJudgedAfresh) {
  ControlPanel panel = MakePanel();
  SetModes(false, false, true, true, true);
  panel.OnFade();
  EXPECT_FALSE(state_.pip_active);
  EXPECT_FALSE(state_.pop_active);
  EXPECT_FALSE(state_.text_active);

  // Without the status poll in between, Text is now allowed and POP is refused.
  panel.OnText();
  // Fade stored {47, 1} and nothing cleared it, so this also shows that a later press takes the
  // place of a command still waiting.
  EXPECT_EQ(pending_.Peek(), (PanelCommand{47, 4}));
  panel.OnPop();
  EXPECT_EQ(view_.Text(ids::kInfoLine), "Please Enter  PIP Firstly.");
}

// A code without a name, such as 3 or -1, leaves the text after the equals sign empty; the line is
// still written.
TEST_F(ControlPanelTest, CutNamesTheMainSourceAsTheLastStatusGaveIt) {
  const std::pair<std::int8_t, const char*> cases[] = {
      {kV1, "Input = V1"}, {kDp, "Input = DP"},     {kSdi, "Input = SDI"},
      {kNone, "Input = "}, {kNoSource, "Input = "},
  };
  ControlPanel panel = MakePanel();
  for (const auto& [source, expected] : cases) {
    state_.main_source = source;
    panel.OnCut();
    EXPECT_EQ(view_.Text(ids::kInfoLine), expected) << int{source};
  }
}

// The parameter is twice the list index, so 12 is sent as 24. Indexes 0 to 16 are valid; -1, which
// is no selection, and 17, one past the end, store nothing. The link is down throughout, as
// brightness does not depend on it.
TEST_F(ControlPanelTest, BrightnessStoresTheLevelDoubledAndIgnoresNoSelection) {
  const std::pair<int, std::optional<PanelCommand>> cases[] = {
      {0, PanelCommand{65, 0}},   {1, PanelCommand{65, 2}}, {12, PanelCommand{65, 24}},
      {16, PanelCommand{65, 32}}, {-1, std::nullopt},       {17, std::nullopt},
  };
  ControlPanel panel = MakePanel();
  link_up_ = false;
  for (const auto& [index, expected] : cases) {
    Reset();
    panel.OnBrightnessSelected(index);
    EXPECT_EQ(pending_.Peek(), expected) << index;
  }
}

TEST_F(ControlPanelTest, MosaicButtonsStoreTheirModeWhateverTheLink) {
  const std::pair<ControlId, std::uint8_t> cases[] = {
      {ids::kMode0Button, 37}, {ids::kMode1Button, 39}, {ids::kMode2Button, 41}};
  ControlPanel panel = MakePanel();
  link_up_ = false;
  for (const auto& [button, command_byte] : cases) {
    Reset();
    panel.OnMosaicButton(button);
    EXPECT_EQ(pending_.Peek(), (PanelCommand{command_byte, 0})) << button;
  }
  Reset();
  // An id that is not one of the three mode buttons is ignored, even when it belongs to the same
  // group of controls.
  panel.OnMosaicButton(ids::kMode0Indicator);
  EXPECT_EQ(pending_.Peek(), std::nullopt);
}

TEST_F(ControlPanelTest, DeviceIdRadioSetsBothIdsAndSelectsItsListItem) {
  ControlPanel panel = MakePanel();
  panel.OnDeviceIdRadio(3);
  EXPECT_EQ(device_id_.load(), 3);
  EXPECT_EQ(panel.chosen_id(), 3);
  EXPECT_EQ(view_.Get(ids::kDeviceIdList).selected, 2);
  // Choosing an id only changes what this program uses. Nothing goes to the device until
  // ConfirmSetId.
  EXPECT_EQ(pending_.Peek(), std::nullopt);
}

TEST_F(ControlPanelTest, DeviceIdListSetsBothIdsAndShowsTheMatchingRadioOnly) {
  struct Case {
    const char* item;
    std::uint8_t id;
    // Radios have consecutive control ids, so id 4 is the first radio plus 3. Ids above 6 have no
    // radio.
    std::optional<ControlId> radio;
  };
  const Case cases[] = {
      {"1", 1, ids::kDeviceIdRadio1}, {"4", 4, ids::kDeviceIdRadio1 + 3},
      {"6", 6, ids::kDeviceIdRadio6}, {"7", 7, std::nullopt},
      {"200", 200, std::nullopt},     {"255", 255, std::nullopt},
  };
  ControlPanel panel = MakePanel();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.item);
    // A radio checked earlier must not stay checked.
    view_.SetCheck(ids::kDeviceIdRadio1 + 1, true);
    panel.OnDeviceIdListSelected(c.item);
    EXPECT_EQ(device_id_.load(), c.id);
    EXPECT_EQ(panel.chosen_id(), c.id);
    for (ControlId radio = ids::kDeviceIdRadio1; radio <= ids::kDeviceIdRadio6; ++radio) {
      // An empty optional equals no radio, so for id 7 or more this expects all six to be
      // unchecked.
      EXPECT_EQ(view_.IsChecked(radio), c.radio == radio) << radio;
    }
  }
}

TEST_F(ControlPanelTest, DeviceIdListIgnoresTextsThatNameNoDeviceId) {
  ControlPanel panel = MakePanel();
  panel.OnDeviceIdListSelected("5");
  // Only a whole number from 1 to 255 counts. 256 is just past what the one-byte id can hold, and
  // `3x` is refused although it begins with a digit. The id 5 chosen before the loop would show
  // any change.
  for (const char* text : {"", "0", "256", "-1", "3x", "x"}) {
    view_.Clear();
    panel.OnDeviceIdListSelected(text);
    EXPECT_EQ(device_id_.load(), 5) << text;
    EXPECT_EQ(panel.chosen_id(), 5) << text;
    EXPECT_TRUE(view_.Log().empty()) << text;
  }
}

TEST_F(ControlPanelTest, SetIdBeforeThePortWasEverOpenedIsOnlyANotice) {
  port_opened_ = false;
  ControlPanel panel = MakePanel();
  // The same SetIdQuestion serves both cases: when this is false its text is the notice, otherwise
  // it is the question.
  EXPECT_FALSE(panel.SetIdCanProceed());

  const YesNoQuestion english = panel.SetIdQuestion();
  EXPECT_EQ(english.text, "The serial port is not open，Unable to set device id");
  EXPECT_EQ(english.caption, "System Information ");
  // The language is read at each call, so the panel need not be built again after a switch.
  language_ = Language::Chinese;
  const YesNoQuestion chinese = panel.SetIdQuestion();
  EXPECT_EQ(chinese.text, "串口未打开，无法设置设备编号 ");
  EXPECT_EQ(chinese.caption, "系统提示 ");
}

TEST_F(ControlPanelTest, SetIdAnsweredYesSendsTheChosenIdToDeviceZero) {
  ControlPanel panel = MakePanel();
  ASSERT_TRUE(panel.SetIdCanProceed());
  language_ = Language::Chinese;
  const YesNoQuestion chinese = panel.SetIdQuestion();
  EXPECT_EQ(chinese.text, "确认要修改设备的编号吗? ");
  EXPECT_EQ(chinese.caption, "系统提示 ");
  language_ = Language::English;
  const YesNoQuestion english = panel.SetIdQuestion();
  EXPECT_EQ(english.text, "Are you sure want to modify the device id? ");
  EXPECT_EQ(english.caption, "System Information ");

  panel.OnDeviceIdRadio(4);
  // The chosen id travels as the parameter while the address becomes 0, so the two ids part here:
  // {35, 4} is stored, device_id_ is 0 and chosen_id stays 4 for later.
  panel.ConfirmSetId();
  EXPECT_EQ(pending_.Peek(), (PanelCommand{35, 4}));
  EXPECT_EQ(device_id_.load(), 0);
  EXPECT_EQ(panel.chosen_id(), 4);
}

TEST_F(ControlPanelTest, SetIdCarriesIdOneUntilTheOperatorChoosesAnother) {
  device_id_ = 0;  // as a settings file without DeviceID leaves it
  ControlPanel panel = MakePanel();
  panel.ConfirmSetId();
  // The chosen id starts at 1 and is not taken from device_id_, which was already 0 when the panel
  // was built.
  EXPECT_EQ(pending_.Peek(), (PanelCommand{35, 1}));
}

}  // namespace
}  // namespace tarvik
