#pragma once

#include <string>
#include <string_view>

#include "app/language.h"
#include "platform/private_profile.h"

namespace tarvik {

// What the operator is told when the settings file could not be read or changed, naming the
// file as `file_name` (for example "Planinfo.ini"); empty for ProfileFault::kNone.
std::string SettingsFaultText(ProfileFault fault, Language language, std::string_view file_name);

// The caption of the dialogs' settings notices.
inline constexpr Bilingual kSettingsCaption{"系统信息", "System Information"};

}  // namespace tarvik
