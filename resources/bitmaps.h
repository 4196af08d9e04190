#pragma once

#include <string_view>

// The window bitmaps and the application icon, as Qt resource paths. Drawn by draw_bitmaps.sh.
namespace tarvik::bitmaps {

inline constexpr std::string_view kChineseWord = ":/bitmaps/chinese.png";         // 183
inline constexpr std::string_view kEnglishWord = ":/bitmaps/english.png";         // 184
inline constexpr std::string_view kIndicator = ":/bitmaps/indicator.png";         // 186
inline constexpr std::string_view kPointingHand = ":/bitmaps/pointing_hand.png";  // 187
inline constexpr std::string_view kAppIcon = ":/bitmaps/app_icon.png";            // icon 128

// Makes the paths above available. The resources live in a static library, whose linker would
// otherwise drop them as unreferenced; every control table calls it, so a window has them.
void RegisterBitmaps();

}  // namespace tarvik::bitmaps
