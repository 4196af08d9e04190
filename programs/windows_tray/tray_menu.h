#pragma once

#include <optional>
#include <string>
#include <vector>

#include "app/language.h"
#include "programs/windows_tray/tray_look.h"

namespace tarvik::tray {

enum class Command { kOpenPanel, kRemote, kCopyToken, kStartWithWindows, kExit };

// What the menu shows at the moment it opens.
struct MenuFacts {
  Language language = Language::English;
  LinkState link = LinkState::kNotConnected;
  // Where remote control listens, as "127.0.0.1:9600"; empty while it does not.
  std::string listening_on;
  bool has_token = false;
  bool starts_with_windows = false;
};

struct MenuItem {
  std::optional<Command> command;  // none: a separator
  std::string text;
  bool checked = false;
  bool enabled = true;
  bool operator==(const MenuItem&) const = default;
};

// The pop-up menu of the icon, top to bottom; its first item is the default one (a double click).
std::vector<MenuItem> MenuOf(const MenuFacts& facts);

}  // namespace tarvik::tray
