/*
 * Checks the tray menu as data: MenuOf turns a set of facts into a list of items with a command, a
 * text, a check mark and whether they can be chosen. An entry without a command is a separator.
 */
#include "programs/windows_tray/tray_menu.h"

#include <gtest/gtest.h>

#include <vector>

namespace tarvik::tray {
namespace {

using C = Command;

// Leaves the separators out, so the expected lists do not depend on the grouping, which has a test
// of its own.
std::vector<MenuItem> Items(const MenuFacts& facts) {
  std::vector<MenuItem> items;
  for (const MenuItem& item : MenuOf(facts))
    if (item.command) items.push_back(item);
  return items;
}

TEST(TrayMenuTest, ListeningTheItemsSayWhereAndEveryOneCanBeChosen) {
  const MenuFacts facts{Language::English, LinkState::kConnected, "127.0.0.1:9600", true, true};
  const std::vector<MenuItem> expected = {
      {C::kOpenPanel, "Open the panel", false, true},
      {C::kRemote, "Remote control (127.0.0.1:9600)", true, true},
      {C::kCopyToken, "Copy the token", false, true},
      {C::kStartWithWindows, "Start with Windows", true, true},
      {C::kExit, "Exit", false, true},
  };
  EXPECT_EQ(Items(facts), expected);
}

TEST(TrayMenuTest, RemoteControlOffTheMenuSaysSoAndThePanelCannotBeChosen) {
  // With no address the remote item drops its brackets. The panel and the token cannot be chosen,
  // but the remote item can, so it can be turned on again.
  const MenuFacts facts{Language::Chinese, LinkState::kNotConnected, "", false, false};
  const std::vector<MenuItem> expected = {
      {C::kOpenPanel, "远程控制未开启", false, false},
      {C::kRemote, "远程控制", false, true},
      {C::kCopyToken, "复制令牌", false, false},
      {C::kStartWithWindows, "开机时启动", false, true},
      {C::kExit, "退出", false, true},
  };
  EXPECT_EQ(Items(facts), expected);
}

TEST(TrayMenuTest, SeparatorsStandBetweenGroupsNeverAtAnEnd) {
  const std::vector<MenuItem> menu = MenuOf({});
  ASSERT_FALSE(menu.empty());
  EXPECT_EQ(menu.front().command, C::kOpenPanel);  // the default item, a double click's
  EXPECT_EQ(menu.back().command, C::kExit);
  // Starts at 1 because each entry is compared with the one before it.
  for (std::size_t i = 1; i < menu.size(); ++i) {
    EXPECT_FALSE(!menu[i].command && !menu[i - 1].command) << "two separators at " << i;
  }
}

}  // namespace
}  // namespace tarvik::tray
