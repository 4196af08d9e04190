/*
 * Checks how PanelPresenter turns device replies into stored state, view calls, blinking
 * indicators, status texts and change counts. Small byte structs are packed into raw frames, run
 * through the reply parsers and handed to the presenter, which writes to a FakeView. The tests
 * then compare the view's record, the presenter's state and its blinking set. The view reads
 * nullopt for something not set since the last Clear, so nullopt means left alone while false
 * means hidden. Clear wipes the view but not the presenter's memory, so the order of replies
 * within a test matters.
 */
#include "app/panel_presenter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "app/link_texts.h"
#include "app/main_window_ids.h"
#include "link/commands.h"
#include "tests/support/fake_view.h"
#include "tests/support/virtual_clock.h"

namespace tarvik {
namespace {

namespace ids = main_window;

constexpr std::string_view kFullWidthColon = "\xEF\xBC\x9A";  // U+FF1A

// One entry for each source code that has an indicator: 0, 1, 2, 4, 5, 6 and 7. Tests loop over it
// to show that no source indicator was touched, so an indicator left out here would go unchecked.
constexpr std::array kSourceIndicatorIds{ids::kV1Indicator, ids::kV2Indicator,  ids::kVgaIndicator,
                                         ids::kDpIndicator, ids::kDviIndicator, ids::kHdmiIndicator,
                                         ids::kSdiIndicator};

// The defaults make a reply with a known model and version 1.00, so a test names just the byte it
// is about. Designated initializers must follow the declaration order.
struct IdentityBytes {
  std::uint8_t resolution = 0;
  // Twice the brightness level. Halving drops the odd bit, so 16 and 17 both mean level 8.
  std::uint8_t brightness_x2 = 0;
  std::uint8_t mosaic = 0;
  // Codes 1 to 4 become the letters A to D. The tests expect 0, 5 and 255 to leave out the model
  // line.
  std::uint8_t model = 1;
  // Hundredths of a version: 123 reads as 1.23 and 5 as 0.05, so one byte reaches 2.55 at most.
  std::uint8_t version_x100 = 100;
};

// Byte 2 is 1 here and 0 in a status frame. The fields sit at bytes 3 to 6, with the version at
// byte 9.
DeviceFrame Identity(const IdentityBytes& b) {
  return WithCheck({kFrameStart, 1, 1, b.resolution, b.brightness_x2, b.mosaic, b.model, 0, 0,
                    b.version_x100, 0, 0, 0});
}

// The defaults describe Cut on V1 with both signals present, a picture in which nothing blinks. A
// test that wants blinking has to clear a signal flag or set one of the open flags.
struct StatusBytes {
  std::uint8_t mode = 0;
  std::uint8_t main = 0;
  std::uint8_t second = 1;
  // Matters in mode 2: 1 means the PIP window has no source, so the info line says "PIP = ?" and
  // the PIP indicator blinks. With 0 the second source is named.
  std::uint8_t pip_open = 0;
  // The same flag for the text window, used in mode 4.
  std::uint8_t text_open = 0;
  // Byte 9 of the frame. Only the value 1 counts as a signal; a 2 leaves the indicator blinking.
  std::uint8_t main_signal = 1;
  // Byte 10. It belongs to the second source, but a VGA main picture in Cut or Fade takes its
  // signal from here too.
  std::uint8_t second_signal = 1;
};

// Mode, main, second, pip_open and text_open fill bytes 3 to 7 and the two signal flags bytes 9
// and 10, with byte 8 left at zero.
DeviceFrame Status(const StatusBytes& b) {
  return WithCheck({kFrameStart, 1, 0, b.mode, b.main, b.second, b.pip_open, b.text_open, 0,
                    b.main_signal, b.second_signal, 0, 0});
}

std::string Joined(std::initializer_list<std::string_view> parts) {
  std::string text;
  for (std::string_view part : parts)
    text += part;
  return text;
}

// Looks for one exact call in the view's history, such as "Show <id> 0". Unlike Visible or Text,
// this also finds a call that a later one has overridden.
bool Logged(const testing::FakeView& view, const std::string& call) {
  // Held in a local so that begin and end come from the same container.
  const auto log = view.Log();
  return std::find(log.begin(), log.end(), call) != log.end();
}

using Indicators = std::set<ControlId>;

// GoogleTest builds a new fixture for each test, so every TEST_F starts with a presenter that has
// seen no reply.
class PanelPresenterTest : public ::testing::Test {
 protected:
  void DecodeIdentity(const IdentityBytes& bytes, Language language = Language::English) {
    // Set before the reply is shown, because the presenter reads the flag at the moment it writes
    // the text.
    language_ = language;
    presenter_.ShowIdentity(ParseIdentityReply(Identity(bytes)));
  }
  void DecodeStatus(const StatusBytes& bytes, bool timer_running = false) {
    presenter_.ShowStatus(ParseStatusReply(Status(bytes)), timer_running);
  }
  // An earlier status that left these indicators blinking, and a view that forgot it.
  void BlinkingBefore(const StatusBytes& bytes, const Indicators& blinking) {
    DecodeStatus(bytes);
    // A failed ASSERT in a helper returns from the helper alone: the view then stays uncleared and
    // the calling test runs on.
    ASSERT_EQ(presenter_.Blinking(), blinking);
    view_.Clear();
  }
  // Comparing the optional with true makes both "hidden" and "not touched" count as not steady.
  bool Steady(ControlId id) const { return view_.Visible(id) == true; }
  bool Blinking(ControlId id) const { return presenter_.Blinking().contains(id); }
  // Neither made visible nor blinking.
  bool Unmarked(ControlId id) const { return !Blinking(id) && view_.Visible(id) != true; }

  // Declaration order matters: the presenter is constructed from the view and the language flag,
  // and state_ refers into the presenter, so each must follow what it depends on.
  testing::FakeView view_;
  LanguageFlag language_{Language::English};
  PanelPresenter presenter_{view_, language_};
  PanelState& state_ = presenter_.state();
};

TEST(SourceHelpers, NamesAndIndicatorsOfEveryCode) {
  struct Case {
    int code;
    std::string_view name;
    std::optional<ControlId> indicator;
  };
  // Code 3 is a gap inside the range, while -1, 8 and 255 lie outside it. None of the four has an
  // indicator.
  const Case cases[] = {
      {-1, "", std::nullopt},         {0, "V1", ids::kV1Indicator},
      {1, "V2", ids::kV2Indicator},   {2, "DP", ids::kDpIndicator},
      {3, "", std::nullopt},          {4, "VGA", ids::kVgaIndicator},
      {5, "DVI", ids::kDviIndicator}, {6, "HDMI", ids::kHdmiIndicator},
      {7, "SDI", ids::kSdiIndicator}, {8, "", std::nullopt},
      {255, "", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(SourceName(c.code), c.name);
    EXPECT_EQ(SourceIndicator(c.code), c.indicator);
  }
}

TEST_F(PanelPresenterTest, ResolutionCodes) {
  struct Case {
    std::uint8_t code;
    std::int32_t width, height;
    std::uint8_t index;
  };
  // 111 x 222 stands for "whatever the previous reply left".
  const Case cases[] = {
      {0, 1024, 768, 0},  {1, 1024, 768, 0},    {2, 1280, 1024, 1}, {3, 1280, 1024, 1},
      {4, 1600, 1200, 2}, {5, 1920, 1080, 3},   {6, 1920, 1080, 3}, {7, 111, 222, 7},
      {9, 111, 222, 9},   {255, 111, 222, 255},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.code));
    // Set again for every case, since the presenter is shared and a known code would otherwise
    // leave its own size for the next one.
    state_.output_width = 111;
    state_.output_height = 222;
    DecodeIdentity({.resolution = c.code});
    EXPECT_EQ(state_.output_width, c.width);
    EXPECT_EQ(state_.output_height, c.height);
    EXPECT_EQ(state_.resolution_index, c.index);
  }
}

TEST_F(PanelPresenterTest, BrightnessTextWrittenOnlyWhenTheLevelChanges) {
  const std::string write_eight = "SetText " + std::to_string(ids::kBrightnessList) + " 8";
  DecodeIdentity({.brightness_x2 = 17});
  EXPECT_EQ(state_.brightness_level, 8);
  EXPECT_EQ(view_.Text(ids::kBrightnessList), "8");
  EXPECT_TRUE(Logged(view_, write_eight));

  // The presenter still remembers level 8 after this, so the missing text below shows that it
  // skipped the write, not that the old text was kept.
  view_.Clear();
  DecodeIdentity({.brightness_x2 = 16});  // same level, odd bit dropped
  EXPECT_FALSE(Logged(view_, write_eight));
  EXPECT_EQ(view_.Text(ids::kBrightnessList), std::nullopt);

  DecodeIdentity({.brightness_x2 = 32});
  EXPECT_EQ(state_.brightness_level, 16);
  EXPECT_EQ(view_.Text(ids::kBrightnessList), "16");
}

// Byte 1 halves to level 0. If the presenter merely compared against a stored level that started
// at 0, this first reply would look unchanged and the text would never appear.
TEST_F(PanelPresenterTest, FirstBrightnessIsWrittenEvenWhenZero) {
  DecodeIdentity({.brightness_x2 = 1});
  EXPECT_EQ(state_.brightness_level, 0);
  EXPECT_EQ(view_.Text(ids::kBrightnessList), "0");
}

TEST_F(PanelPresenterTest, MosaicIndicators) {
  struct Case {
    std::uint8_t mode;
    std::optional<bool> mode0, mode1, mode2;
  };
  // Modes 0 to 2 light one indicator and hide the other two. Any other mode is stored in the
  // state, yet shows and hides nothing.
  const Case cases[] = {
      {0, true, false, false},
      {1, false, true, false},
      {2, false, false, true},
      {3, std::nullopt, std::nullopt, std::nullopt},
      {200, std::nullopt, std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.mode));
    // Without this, modes 3 and 200 would still read the visibility left by mode 2 instead of
    // nullopt.
    view_.Clear();
    DecodeIdentity({.mosaic = c.mode});
    EXPECT_EQ(state_.mosaic_mode, c.mode);
    EXPECT_EQ(view_.Visible(ids::kMode0Indicator), c.mode0);
    EXPECT_EQ(view_.Visible(ids::kMode1Indicator), c.mode1);
    EXPECT_EQ(view_.Visible(ids::kMode2Indicator), c.mode2);
  }
}

TEST(IdentityText, ModelAndVersionLines) {
  struct Case {
    Language language;
    std::uint8_t model;
    std::uint8_t version_x100;
    std::string text;
  };
  const std::string english_version = Joined({"\nSoftware Version", kFullWidthColon, "V"});
  const std::string chinese_version = Joined({"\n软件版本", kFullWidthColon, "V"});
  const std::string english_model = Joined({"Device Model", kFullWidthColon, "Tarvik-"});
  const std::string chinese_model = Joined({"设备型号", kFullWidthColon, "Tarvik-"});
  // The version keeps two decimals, so 5 gives 0.05 and 0 gives 0.00. When the model line is left
  // out, the version text still begins with its newline.
  const Case cases[] = {
      {Language::English, 1, 5, english_model + "A" + english_version + "0.05"},
      {Language::English, 2, 255, english_model + "B" + english_version + "2.55"},
      {Language::Chinese, 3, 123, chinese_model + "C" + chinese_version + "1.23"},
      {Language::Chinese, 4, 0, chinese_model + "D" + chinese_version + "0.00"},
      {Language::English, 0, 100, english_version + "1.00"},
      {Language::Chinese, 5, 100, chinese_version + "1.00"},
      {Language::English, 255, 7, english_version + "0.07"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // Each case needs its own view and presenter, because a presenter writes the identity text for
    // the first reply only.
    testing::FakeView view;
    const LanguageFlag language{c.language};
    PanelPresenter presenter(view, language);
    presenter.ShowIdentity(
        ParseIdentityReply(Identity({.model = c.model, .version_x100 = c.version_x100})));
    EXPECT_EQ(view.Text(ids::kModelText), c.text);
    EXPECT_EQ(presenter.state().model_code, c.model);
    EXPECT_TRUE(presenter.state().identity_shown);
  }
}

TEST_F(PanelPresenterTest, IdentityTextWrittenOnceInTheLanguageOfThatMoment) {
  DecodeIdentity({.model = 1, .version_x100 = 200}, Language::English);
  const auto first = view_.Text(ids::kModelText);
  ASSERT_TRUE(first.has_value());
  EXPECT_TRUE(first->starts_with("Device Model"));

  view_.Clear();
  // Model 2 and version 2.50 arrive too late to count: the text is not written again, even though
  // the language changed, and model_code stays 1. Resolution code 4 is still applied.
  DecodeIdentity({.resolution = 4, .model = 2, .version_x100 = 250}, Language::Chinese);
  EXPECT_EQ(view_.Text(ids::kModelText), std::nullopt);
  EXPECT_EQ(state_.model_code, 1);
  EXPECT_EQ(state_.output_width, 1600);  // the rest of the reply is still decoded
}

TEST_F(PanelPresenterTest, ModeInterlock) {
  struct Case {
    std::uint8_t mode;
    std::uint8_t pip_open;
    bool cut, fade, pip, pop, text;
    bool pip_button, pop_button, text_button;
  };
  // Mode 3 sets the PIP flag along with the POP flag. The PIP button is enabled throughout, and
  // the Text button in modes 0, 1 and 4. The POP button is enabled in mode 3, and in mode 2 only
  // while the PIP window has a source, so pip_open 1 disables it there but not in mode 3.
  const Case cases[] = {
      {0, 0, true, false, false, false, false, true, false, true},
      {1, 0, false, true, false, false, false, true, false, true},
      {2, 0, false, false, true, false, false, true, true, false},
      {2, 1, false, false, true, false, false, true, false, false},
      {3, 0, false, false, true, true, false, true, true, false},
      {3, 1, false, false, true, true, false, true, true, false},
      {4, 0, false, false, false, false, true, false, false, true},
  };
  for (const auto& c : cases) {
    // The casts make the values print as numbers; a uint8_t would be streamed as a character.
    SCOPED_TRACE(::testing::Message() << "mode " << int{c.mode} << " pip_open " << int{c.pip_open});
    // Start from the opposite of every expected flag so a flag left alone shows.
    state_.cut_active = !c.cut;
    state_.fade_active = !c.fade;
    state_.pip_active = !c.pip;
    state_.pop_active = !c.pop;
    state_.text_active = !c.text;
    DecodeStatus({.mode = c.mode, .pip_open = c.pip_open});
    EXPECT_EQ(state_.cut_active.load(), c.cut);
    EXPECT_EQ(state_.fade_active.load(), c.fade);
    EXPECT_EQ(state_.pip_active.load(), c.pip);
    EXPECT_EQ(state_.pop_active.load(), c.pop);
    EXPECT_EQ(state_.text_active.load(), c.text);
    EXPECT_EQ(view_.Enabled(ids::kPipButton), c.pip_button);
    EXPECT_EQ(view_.Enabled(ids::kPopButton), c.pop_button);
    EXPECT_EQ(view_.Enabled(ids::kTextButton), c.text_button);
  }
}

TEST_F(PanelPresenterTest, InterlockLeftAloneWhileTheTimerRuns) {
  // Mode 2 would normally clear this flag and set pip_active, so finding both unchanged shows that
  // the interlock was skipped.
  state_.cut_active = true;
  DecodeStatus({.mode = 2, .main = 0, .second = 1}, /*timer_running=*/true);
  EXPECT_TRUE(state_.cut_active.load());
  EXPECT_FALSE(state_.pip_active.load());
  for (ControlId button : {ids::kPipButton, ids::kPopButton, ids::kTextButton}) {
    EXPECT_EQ(view_.Enabled(button), std::nullopt) << button;
  }
  // The picture is still described.
  EXPECT_EQ(state_.display_mode_code, 2);
  EXPECT_TRUE(Steady(ids::kPipIndicator));
  EXPECT_EQ(view_.Text(ids::kInfoLine), "Background = V1\t     PIP = V2");
}

TEST_F(PanelPresenterTest, PipExampleFrame) {
  // Written out byte by byte, so this test does not depend on the layout in Status(). Byte 3 is
  // mode 2, byte 4 main source 0, byte 5 second source 1 and byte 6 a window with a source. Byte 9
  // gives the main source a signal and byte 10 gives the second none, so V1 is steady and V2
  // blinks.
  const DeviceFrame reply =
      WithCheck({0x7a, 0x01, 0x00, 0x02, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0});
  // HDMI blinks beforehand, to show that a new status replaces the blinking set instead of adding
  // to it.
  BlinkingBefore({.mode = 0, .main = 6, .main_signal = 0}, {ids::kHdmiIndicator});
  presenter_.ShowStatus(ParseStatusReply(reply), false);
  EXPECT_EQ(view_.Text(ids::kInfoLine), "Background = V1\t     PIP = V2");
  EXPECT_TRUE(Steady(ids::kPipIndicator));
  EXPECT_TRUE(Steady(ids::kV1Indicator));
  EXPECT_TRUE(Blinking(ids::kV2Indicator));
  // Starting to blink makes no Show call by itself; ShowStatus just records the indicator in the
  // set that Blink works from.
  EXPECT_EQ(view_.Visible(ids::kV2Indicator), std::nullopt);
  EXPECT_EQ(presenter_.Blinking(), (Indicators{ids::kV2Indicator}));
  for (ControlId hidden :
       {ids::kCutIndicator, ids::kFadeIndicator, ids::kPopIndicator, ids::kTextIndicator}) {
    EXPECT_EQ(view_.Visible(hidden), false) << hidden;
  }
  EXPECT_EQ(view_.Enabled(ids::kPopButton), true);
  EXPECT_EQ(view_.Enabled(ids::kTextButton), false);
  EXPECT_EQ(state_.main_source.load(), 0);
  EXPECT_EQ(state_.second_source.load(), 1);
}

TEST_F(PanelPresenterTest, PipWindowWithoutSourceBlinksPipAndSkipsTheSecondSource) {
  // SDI has no signal and would blink if it were looked at, but pip_open 1 means the window has no
  // source, so PIP blinks in its place.
  DecodeStatus({.mode = 2, .main = 6, .second = 7, .pip_open = 1, .second_signal = 0});
  EXPECT_EQ(view_.Text(ids::kInfoLine), "Background = HDMI\t     PIP = ?");
  EXPECT_TRUE(Blinking(ids::kPipIndicator));
  EXPECT_EQ(view_.Visible(ids::kPipIndicator), std::nullopt);
  EXPECT_TRUE(Steady(ids::kHdmiIndicator));
  EXPECT_TRUE(Unmarked(ids::kSdiIndicator));
}

TEST_F(PanelPresenterTest, TextMode) {
  struct Case {
    std::uint8_t text_open;
    std::string info;
    bool text_steady;
    bool second_blinks;
  };
  // An open text window without a source moves the blinking from DP to the Text indicator. The two
  // info lines also differ in spacing: five spaces after the tab in the first, six in the second.
  const Case cases[] = {
      {0, "Background = DVI\t     Text = DP", true, true},
      {1, "Background = DVI\t      Text = ?", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(int{c.text_open});
    view_.Clear();
    DecodeStatus({.mode = 4, .main = 5, .second = 2, .text_open = c.text_open, .second_signal = 0});
    EXPECT_EQ(view_.Text(ids::kInfoLine), c.info);
    EXPECT_EQ(Steady(ids::kTextIndicator), c.text_steady);
    EXPECT_EQ(Blinking(ids::kTextIndicator), !c.text_steady);
    EXPECT_TRUE(Steady(ids::kDviIndicator));
    EXPECT_EQ(Blinking(ids::kDpIndicator), c.second_blinks);
    EXPECT_FALSE(Steady(ids::kDpIndicator));
    for (ControlId hidden :
         {ids::kCutIndicator, ids::kFadeIndicator, ids::kPipIndicator, ids::kPopIndicator}) {
      EXPECT_EQ(view_.Visible(hidden), false) << hidden;
    }
  }
}

TEST_F(PanelPresenterTest, PopKeepsTheCutAndFadeIndicators) {
  // Main source 3 has no indicator and text_open skips the second source, which leaves Text as the
  // only one blinking.
  BlinkingBefore({.mode = 4, .main = 3, .text_open = 1}, {ids::kTextIndicator});
  // DVI as the left picture has no signal and blinks, while SDI on the right is steady. Text is
  // hidden explicitly, but Cut and Fade get no call at all, which is why they read nullopt below.
  DecodeStatus({.mode = 3, .main = 5, .second = 7, .main_signal = 0, .second_signal = 1});
  EXPECT_EQ(view_.Text(ids::kInfoLine), "Left = DVI\t     Right = SDI");
  EXPECT_TRUE(Steady(ids::kPopIndicator));
  EXPECT_TRUE(Steady(ids::kPipIndicator));
  EXPECT_EQ(view_.Visible(ids::kTextIndicator), false);
  EXPECT_EQ(view_.Visible(ids::kCutIndicator), std::nullopt);
  EXPECT_EQ(view_.Visible(ids::kFadeIndicator), std::nullopt);
  EXPECT_EQ(presenter_.Blinking(), (Indicators{ids::kDviIndicator}));
  EXPECT_TRUE(Steady(ids::kSdiIndicator));
}

TEST_F(PanelPresenterTest, CutAndFadeMainSignal) {
  struct Case {
    const char* name;
    std::uint8_t mode;
    std::uint8_t main;
    std::uint8_t main_signal, second_signal;
    bool steady;
  };
  // A VGA main picture takes its signal from byte 10, every other source from byte 9.
  const Case cases[] = {
      {"cut VGA, byte 9 only", 0, 4, 1, 0, false},
      {"cut VGA, byte 10", 0, 4, 0, 1, true},
      {"fade VGA, byte 9 only", 1, 4, 1, 0, false},
      {"cut HDMI, byte 9", 0, 6, 1, 0, true},
      {"fade V1, byte 10 only", 1, 0, 0, 1, false},
      {"cut DP, flag 2 is not a signal", 0, 2, 2, 2, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Every case starts with just PIP blinking and a cleared view, so the checks also prove that
    // Cut and Fade stop that blinking and hide PIP.
    BlinkingBefore({.mode = 2, .main = 3, .pip_open = 1}, {ids::kPipIndicator});
    DecodeStatus({.mode = c.mode,
                  .main = c.main,
                  .main_signal = c.main_signal,
                  .second_signal = c.second_signal});
    // Holds a value for each main code in the table: 0, 2, 4 and 6.
    const ControlId indicator = *SourceIndicator(c.main);
    EXPECT_EQ(Steady(indicator), c.steady);
    EXPECT_EQ(presenter_.Blinking(), c.steady ? Indicators{} : Indicators{indicator});
    EXPECT_EQ(view_.Text(ids::kInfoLine), "Input = " + std::string(SourceName(c.main)));
    const bool cut = c.mode == 0;
    EXPECT_EQ(view_.Visible(ids::kCutIndicator), cut);
    EXPECT_EQ(view_.Visible(ids::kFadeIndicator), !cut);
    for (ControlId hidden : {ids::kPipIndicator, ids::kPopIndicator, ids::kTextIndicator}) {
      EXPECT_EQ(view_.Visible(hidden), false) << hidden;
    }
  }
}

TEST_F(PanelPresenterTest, MainSourceWithoutNameOrIndicator) {
  // Code 3 is in range and therefore stored, but it has no indicator, so the lost signal has
  // nothing to blink.
  DecodeStatus({.mode = 0, .main = 3, .main_signal = 0, .second_signal = 0});
  EXPECT_EQ(state_.main_source.load(), 3);
  EXPECT_EQ(view_.Text(ids::kInfoLine), "Input = ");
  EXPECT_TRUE(presenter_.Blinking().empty());
  for (ControlId indicator : kSourceIndicatorIds)
    EXPECT_TRUE(Unmarked(indicator)) << indicator;
}

TEST_F(PanelPresenterTest, SourceCodesAboveSevenKeepTheStoredSources) {
  DecodeStatus({.mode = 0, .main = 1, .second = 6});
  view_.Clear();
  // Codes up to 7 are stored; 8 and 255 are dropped, so sources 1 and 6 from the first reply
  // remain.
  DecodeStatus({.mode = 0, .main = 8, .second = 255, .main_signal = 0});
  EXPECT_EQ(state_.main_source.load(), 1);
  EXPECT_EQ(state_.second_source.load(), 6);
  // The stored source names the picture, but byte 4 names no indicator.
  EXPECT_EQ(view_.Text(ids::kInfoLine), "Input = V2");
  EXPECT_TRUE(presenter_.Blinking().empty());
  EXPECT_EQ(view_.Visible(ids::kV2Indicator), std::nullopt);
}

TEST_F(PanelPresenterTest, UnknownModeOnlyStoresTheSources) {
  BlinkingBefore({.mode = 0, .main = 7, .main_signal = 0}, {ids::kSdiIndicator});
  // Set by hand because every known mode except 4 would clear it. If it is still true afterwards,
  // mode 7 never reached the interlock.
  state_.text_active = true;
  DecodeStatus({.mode = 7, .main = 4, .second = 2, .main_signal = 0});
  EXPECT_EQ(state_.display_mode_code, 7);
  EXPECT_EQ(state_.main_source.load(), 4);
  EXPECT_EQ(state_.second_source.load(), 2);
  EXPECT_TRUE(state_.text_active.load());
  EXPECT_EQ(presenter_.Blinking(), (Indicators{ids::kSdiIndicator}));
  EXPECT_TRUE(view_.Log().empty());
}

TEST_F(PanelPresenterTest, StatusNeverHidesASourceIndicator) {
  // Covers modes 0 to 4 with windows open and closed, signals present and missing, and the unknown
  // mode 9.
  const StatusBytes replies[] = {
      {.mode = 0, .main = 4, .second = 0}, {.mode = 1, .main = 2, .main_signal = 0},
      {.mode = 2, .main = 0, .second = 1}, {.mode = 2, .main = 5, .pip_open = 1},
      {.mode = 3, .main = 6, .second = 7}, {.mode = 4, .main = 1, .text_open = 1},
      {.mode = 4, .main = 2, .second = 4}, {.mode = 9, .main = 3, .second = 3},
  };
  for (const auto& reply : replies)
    DecodeStatus(reply);
  for (ControlId indicator : kSourceIndicatorIds) {
    // Searches the whole history, since a hide followed by a later show would not be seen through
    // Visible.
    EXPECT_FALSE(Logged(view_, "Show " + std::to_string(indicator) + " 0")) << indicator;
  }
}

// A report can come while the indicators are lit: what it shows steady stays, what it stops
// blinking otherwise goes dark with the others, and what it starts blinking goes dark too.
class ReportDuringFlash final : public Clock {
 public:
  explicit ReportDuringFlash(std::function<void()> report) : report_(std::move(report)) {}
  LocalDateTime Now() const override { return time_.Now(); }
  std::int64_t NowMilliseconds() const override { return time_.NowMilliseconds(); }
  bool SleepFor(std::int64_t ms, std::stop_token stop) override {
    // The 500 ms sleep is the moment inside Blink when the indicators are lit. Exchanging the
    // callback for null before calling it makes the report run once, even if Blink sleeps that
    // long again.
    if (ms == 500 && report_) std::exchange(report_, nullptr)();
    return time_.SleepFor(ms, stop);
  }

 private:
  testing::VirtualClock time_;
  std::function<void()> report_;
};

TEST_F(PanelPresenterTest, AReportDuringAFlashDecidesTheIndicatorsItChanged) {
  struct Case {
    const char* name;
    StatusBytes during;
    std::map<ControlId, bool> after;  // what the flash leaves each indicator at
  };
  // Before: PIP with no window source over V1 without signal: PIP and V1 blink.
  const StatusBytes before{.mode = 2, .main = 0, .second = 1, .pip_open = 1, .main_signal = 0};
  // With V1's signal back, V1 is steady and stays lit, while PIP still has no source and goes
  // dark. With Cut on V2, PIP and V1 are no longer part of the picture and V2 has just begun to
  // blink, so all three end dark.
  const Case cases[] = {
      {"both still blink", before, {{ids::kPipIndicator, false}, {ids::kV1Indicator, false}}},
      {"V1 has its signal back",
       {.mode = 2, .main = 0, .second = 1, .pip_open = 1, .main_signal = 1},
       {{ids::kPipIndicator, false}, {ids::kV1Indicator, true}}},
      {"Cut on V2 without signal",
       {.mode = 0, .main = 1, .main_signal = 0},
       {{ids::kPipIndicator, false}, {ids::kV1Indicator, false}, {ids::kV2Indicator, false}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    testing::FakeView view;
    const LanguageFlag language{Language::English};
    PanelPresenter presenter(view, language);
    presenter.ShowStatus(ParseStatusReply(Status(before)), false);
    // The report runs on the thread that is inside Blink, between lighting the indicators and
    // darkening them, so the outcome does not depend on thread timing.
    ReportDuringFlash clock([&] {
      EXPECT_EQ(view.Visible(ids::kPipIndicator), true);
      EXPECT_EQ(view.Visible(ids::kV1Indicator), true);
      presenter.ShowStatus(ParseStatusReply(Status(c.during)), false);
    });
    // A default stop_token can never signal a stop, so Blink has to come back on its own after the
    // flash.
    presenter.Blink(clock, {});
    for (const auto& [id, visible] : c.after)
      EXPECT_EQ(view.Visible(id), visible) << id;
  }
}

// The window shows its language; the page shows the line in its own, whatever the window's.
TEST_F(PanelPresenterTest, TheStatusLineIsKeptInBothLanguages) {
  struct Case {
    const char* what;
    std::function<void(PanelPresenter&)> write;
    StatusTexts both;
  };
  // Each pair holds the Chinese text first, then the English. A text handed in by the caller has
  // no translation, so it fills both.
  const Case cases[] = {
      {"a link text",
       [](PanelPresenter& p) { p.ShowLinkText(link_texts::kLinkLost); },
       {"请检查通讯 ", "Please check the communication"}},
      {"a command answered",
       [](PanelPresenter& p) { p.ShowLinkResult("", TransactResult::Replied); },
       {"操作成功", "Successful "}},
      {"a text as given",
       [](PanelPresenter& p) { p.ShowLinkResult("  ", TransactResult::Replied); },
       {"  ", "  "}},
      {"a port that could not be opened",
       [](PanelPresenter& p) { p.ShowOpenFailure(OpenFailure::kBusy); },
       {"打开串口失败：串口被其他程序占用", "Open Com Port fail: busy, held by another program"}},
  };
  for (const Language shown : {Language::Chinese, Language::English}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (shown == Language::Chinese ? " (Chinese)" : ""));
      // The presenter stays the same across all cases; it picks the window's text by the flag's
      // value at the time of the write.
      language_ = shown;
      c.write(presenter_);
      EXPECT_EQ(presenter_.StatusInBothLanguages(), c.both);
      const std::string& in_window = shown == Language::Chinese ? c.both.chinese : c.both.english;
      EXPECT_EQ(presenter_.StatusText(), in_window);
      EXPECT_EQ(view_.Text(ids::kStatusLine), in_window);
    }
  }
}

// Whoever waits for changes (remote control's events) wakes for a report only when it changed
// what the state says: an idle link's polls, the same reports again and again, wake nobody.
TEST_F(PanelPresenterTest, OnlyAReportThatChangesTheStateMovesTheChangeSignal) {
  struct Case {
    const char* name;
    std::function<void()> report;
    bool moves;
  };
  // The cases build on each other: each report is judged against the state the one before it left.
  // Reordering them, or adding one in between, changes which ones count as a change.
  const Case cases[] = {
      {"first identity", [this] { DecodeIdentity({.brightness_x2 = 8}); }, true},
      {"the same identity", [this] { DecodeIdentity({.brightness_x2 = 8}); }, false},
      {"another brightness", [this] { DecodeIdentity({.brightness_x2 = 10}); }, true},
      {"another mosaic mode", [this] { DecodeIdentity({.brightness_x2 = 10, .mosaic = 1}); }, true},
      {"first status", [this] { DecodeStatus({.mode = 0, .main = 6}); }, true},
      {"the same status", [this] { DecodeStatus({.mode = 0, .main = 6}); }, false},
      {"another source", [this] { DecodeStatus({.mode = 0, .main = 5}); }, true},
      {"another effect", [this] { DecodeStatus({.mode = 1, .main = 5}); }, true},
      {"PIP's window given its source",
       [this] { DecodeStatus({.mode = 2, .main = 5, .pip_open = 1}); }, true},
      {"the same PIP", [this] { DecodeStatus({.mode = 2, .main = 5, .pip_open = 1}); }, false},
      {"PIP with its source", [this] { DecodeStatus({.mode = 2, .main = 5}); }, true},
      // Remote control's state says each source's signal.
      {"a signal lost", [this] { DecodeStatus({.mode = 2, .main = 5, .main_signal = 0}); }, true},
      {"the same signal lost", [this] { DecodeStatus({.mode = 2, .main = 5, .main_signal = 0}); },
       false},
      {"the same status line text",
       [this] { presenter_.ShowLinkResult("", TransactResult::Replied); }, true},
  };
  for (const Case& c : cases) {
    const std::uint64_t before = presenter_.changes().Count();
    c.report();
    // Tests for inequality, not for one step, so a single report may raise the count more than
    // once.
    EXPECT_EQ(presenter_.changes().Count() != before, c.moves) << c.name;
  }
}

// The blinker sleeps while nothing blinks: a report that makes an indicator blink wakes it, and
// so does a stop.
TEST_F(PanelPresenterTest, TheBlinkerWaitsForABlinkingIndicatorOrTheStop) {
  // HDMI has its signal, so nothing blinks and the waiter has a reason to wait.
  DecodeStatus({.mode = 0, .main = 6});
  for (const bool by_report : {true, false}) {
    std::stop_source stop;
    std::optional<bool> blinks;
    // The report or the stop may come before this thread has begun to wait. WaitForBlinking must
    // therefore also notice a condition that already holds, or the join below would hang.
    std::thread waiter([&] { blinks = presenter_.WaitForBlinking(stop.get_token()); });
    if (by_report) {
      DecodeStatus({.mode = 0, .main = 6, .main_signal = 0});
    } else {
      stop.request_stop();
    }
    // Joining also makes the waiter's write to blinks visible here, so it needs no lock.
    waiter.join();
    EXPECT_EQ(blinks, by_report);
    // Stops the blinking again. Otherwise the second round would find HDMI still blinking and
    // return true without waiting for the stop.
    DecodeStatus({.mode = 0, .main = 6});
  }
}

// A command the device took shows what it set at once, before any report: the brightness and
// mosaic mode the identity would report, the selected source's indicator the status would light.
// A command that sets nothing of these shows nothing.
TEST_F(PanelPresenterTest, ACommandTakenShowsWhatItSetAtOnce) {
  struct Case {
    const char* name;
    std::uint8_t command_byte;
    std::uint8_t parameter;
    std::optional<int> brightness;
    std::optional<int> mosaic_mode;
    std::optional<ControlId> lit;
  };
  // Every case starts from byte 16, which is level 8, with mosaic mode 0. Parameter 18 is halved
  // like the reply byte and gives 9; the other commands must leave the level at 8.
  const Case cases[] = {
      {"brightness 9", command::kSetBrightness, 18, 9, 0, std::nullopt},
      {"Mode2", SetMosaicModeByte(2), 0, 8, 2, ids::kMode2Indicator},
      {"HDMI", SelectSourceByte(SourceCode::HDMI), 0, 8, 0, ids::kHdmiIndicator},
      {"SDI", SelectSourceByte(SourceCode::SDI), 0, 8, 0, ids::kSdiIndicator},
      {"Fade", command::kSetDisplayMode, 1, 8, 0, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::FakeView view;
    PanelPresenter presenter(view, language_);
    presenter.ShowIdentity(ParseIdentityReply(Identity({.brightness_x2 = 16})));
    // Drops the writes made by the identity reply, so whatever the view holds later came from the
    // command.
    view.Clear();
    const std::uint64_t changes = presenter.changes().Count();
    presenter.ShowCommandTaken(c.command_byte, c.parameter);
    EXPECT_EQ(presenter.Summary().brightness_level, c.brightness);
    EXPECT_EQ(presenter.Summary().mosaic_mode, c.mosaic_mode);
    // Selecting a source lights its indicator but does not move the change count; only a new
    // brightness or mosaic mode does.
    EXPECT_EQ(presenter.changes().Count() != changes, c.brightness != 8 || c.mosaic_mode != 0);
    EXPECT_EQ(Logged(view, "SetText 1011 9"), c.brightness == 9);
    if (c.lit) {
      EXPECT_EQ(view.Visible(*c.lit), true);
    } else if (c.brightness == 8) {
      // Reached by the Fade case alone. The brightness case lights no indicator either, but it
      // does write its text.
      EXPECT_TRUE(view.Log().empty());
    }
  }
}

}  // namespace
}  // namespace tarvik
