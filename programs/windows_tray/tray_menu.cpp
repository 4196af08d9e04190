/*
 * Builds the icon's menu as plain data from the facts handed in, calling no system function; the
 * window code makes native items of it and maps the choice back to a Command.
 */
#include "programs/windows_tray/tray_menu.h"

#include "programs/windows_tray/tray_texts.h"

namespace tarvik::tray {

std::vector<MenuItem> MenuOf(const MenuFacts& facts) {
  const Language language = facts.language;
  const bool listening = !facts.listening_on.empty();
  std::string remote(texts::kRemoteOn.In(language));
  if (listening) remote.append(" (").append(facts.listening_on).append(")");
  // The panel is the page remote control serves: off, the item says so instead of failing.
  const Bilingual& open = listening ? texts::kOpenPanel : texts::kRemoteOff;
  return {
      {Command::kOpenPanel, std::string(open.In(language)), false, listening},
      {std::nullopt, {}},
      {Command::kRemote, remote, listening, true},
      {Command::kCopyToken, std::string(texts::kCopyToken.In(language)), false, facts.has_token},
      {std::nullopt, {}},
      {Command::kStartWithWindows, std::string(texts::kStartWithWindows.In(language)),
       facts.starts_with_windows, true},
      {std::nullopt, {}},
      {Command::kExit, std::string(texts::kExit.In(language)), false, true},
  };
}

}  // namespace tarvik::tray
