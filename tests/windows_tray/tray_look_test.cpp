/*
 * Checks the rules that turn the link's condition into what the tray icon shows. NextLinkState
 * derives a state from the previous one and two flags, LookOf gives that state a colour and a
 * tooltip, and BalloonFor compares two states to decide whether a message is due. The tables pass
 * their inputs in directly, so no icon or device takes part.
 */
#include "programs/windows_tray/tray_look.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace tarvik::tray {
namespace {

using S = LinkState;

// The previous state matters: down but wanted stays kNotConnected before a first connection, yet
// becomes kLinkLost after kConnected. Once the link is no longer wanted, a down link is
// kNotConnected whatever came before.
TEST(TrayLinkStateTest, ADownLinkIsLostOnlyAfterItWasUpAndWhileItIsWanted) {
  struct Case {
    S previous;
    bool up, wanted;
    S next;
  } const cases[] = {
      {S::kNotConnected, false, true, S::kNotConnected},  // the first connect fails
      {S::kNotConnected, true, true, S::kConnected},
      {S::kConnected, true, true, S::kConnected},
      {S::kConnected, false, true, S::kLinkLost},
      {S::kLinkLost, false, true, S::kLinkLost},  // still being brought back
      {S::kLinkLost, true, true, S::kConnected},
      {S::kConnected, false, false, S::kNotConnected},  // the operator disconnected
      {S::kLinkLost, false, false, S::kNotConnected},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.previous) << " up " << c.up << " wanted " << c.wanted);
    EXPECT_EQ(NextLinkState(c.previous, c.up, c.wanted), c.next);
  }
}

TEST(TrayLookTest, EachStateHasItsOwnColourAndTheStatusLineWordsInEitherLanguage) {
  struct Case {
    S state;
    Language language;
    std::string tooltip;
  } const cases[] = {
      {S::kConnected, Language::English, "Tarvik: Communications equipment normal"},
      {S::kConnected, Language::Chinese, "Tarvik: 设备连接成功"},
      {S::kLinkLost, Language::English, "Tarvik: Please check the communication"},
      {S::kLinkLost, Language::Chinese, "Tarvik: 请检查通讯 "},
      {S::kNotConnected, Language::English, "Tarvik: Not connected"},
      {S::kNotConnected, Language::Chinese, "Tarvik: 未连接设备"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tooltip);
    const Look look = LookOf(c.state, c.language);
    EXPECT_EQ(look.tooltip, c.tooltip);
    // Windows gives a tray tooltip 128 characters with the closing null. size() counts bytes,
    // which are never fewer than the characters, so the bound holds for the Chinese texts too.
    EXPECT_LT(look.tooltip.size(), 128u);
    // The language changes the words only, so the colours are compared pair by pair in English
    // alone.
    EXPECT_EQ(look.colour, LookOf(c.state, Language::English).colour);
  }
  EXPECT_NE(LookOf(S::kConnected, Language::English).colour,
            LookOf(S::kLinkLost, Language::English).colour);
  EXPECT_NE(LookOf(S::kConnected, Language::English).colour,
            LookOf(S::kNotConnected, Language::English).colour);
  EXPECT_NE(LookOf(S::kLinkLost, Language::English).colour,
            LookOf(S::kNotConnected, Language::English).colour);
}

// Coming up from kNotConnected is no return after a loss and stays silent, as do a disconnection
// and an unchanged state. The flag in the balloon is true for the loss and false for the return.
TEST(TrayBalloonTest, OnlyALossAndTheReturnAfterItAreTold) {
  struct Case {
    S before, now;
    Language language;
    std::optional<Balloon> balloon;
  } const cases[] = {
      {S::kConnected, S::kLinkLost, Language::English,
       Balloon{"Tarvik", "Please check the communication", true}},
      {S::kLinkLost, S::kConnected, Language::English,
       Balloon{"Tarvik", "Communications equipment normal", false}},
      {S::kLinkLost, S::kConnected, Language::Chinese, Balloon{"Tarvik", "设备连接成功", false}},
      {S::kNotConnected, S::kConnected, Language::English, std::nullopt},
      {S::kConnected, S::kNotConnected, Language::English, std::nullopt},
      {S::kLinkLost, S::kNotConnected, Language::English, std::nullopt},
      {S::kConnected, S::kConnected, Language::English, std::nullopt},
      {S::kLinkLost, S::kLinkLost, Language::English, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.before) << " -> " << int(c.now));
    EXPECT_EQ(BalloonFor(c.before, c.now, c.language), c.balloon);
  }
}

}  // namespace
}  // namespace tarvik::tray
