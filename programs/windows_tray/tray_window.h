#pragma once

#include <optional>
#include <string>

#include "app/language.h"
#include "programs/windows_tray/tray_host.h"

namespace tarvik::tray {

struct TrayStart {
  Language language = Language::English;
  std::string program;                        // this program's file, for the Run entry
  std::optional<std::string> settings_given;  // --settings, kept in the Run entry
};

// The window class a second copy looks for, to have the first open its panel.
inline constexpr wchar_t kWindowClass[] = L"TarvikControlTray";

// The icon and its hidden window until Exit is chosen or the session ends. Returns the exit code.
int RunTray(TrayHost& host, const TrayStart& start);

// A second start: asks the copy already running to open its panel. False when none answers.
bool OpenPanelOfRunningCopy();

}  // namespace tarvik::tray
