#pragma once

#include "app/language.h"
#include "app/link_texts.h"
#include "app/main_window_texts.h"

// Texts of the Windows program's notification-area icon. The link's states say what the main
// window's status line says of them, so an operator reads the same words in both places.
namespace tarvik::tray::texts {

inline constexpr Bilingual kOpenPanel{"打开控制页面", "Open the panel"};
inline constexpr Bilingual kRemoteOn{"远程控制", "Remote control"};
inline constexpr Bilingual kCopyToken{"复制令牌", "Copy the token"};
inline constexpr Bilingual kStartWithWindows{"开机时启动", "Start with Windows"};
// The window's tray item says it in Chinese alone; here the menu has English items beside it.
inline constexpr Bilingual kExit{tarvik::texts::kTrayExitItem, "Exit"};

inline constexpr Bilingual kConnected = link_texts::kEquipmentNormal;
inline constexpr Bilingual kLinkLost = link_texts::kLinkLost;
inline constexpr Bilingual kNotConnected{"未连接设备", "Not connected"};
// Remote control off, or it could not listen: the item says why the panel cannot open.
inline constexpr Bilingual kRemoteOff{"远程控制未开启", "Remote control is off"};

}  // namespace tarvik::tray::texts
