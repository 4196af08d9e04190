#pragma once

#include <string_view>

#include "app/language.h"

// Texts of the main window and its small boxes that the language radios do not rewrite. Where a
// text exists in both languages, the caller picks one at the moment it shows it.
namespace tarvik::texts {

inline constexpr std::string_view kWindowCaption = "Solvane Tarvik Processor Controller(V2.63)";

// The questions' captions: the English ones differ by a trailing space.
inline constexpr Bilingual kExitQuestion{"确认退出? ", "Are you sure want to Exit? "};
inline constexpr Bilingual kExitCaption{"系统提示 ", "System Information"};

// Set ID before the port was ever opened: a notice, whatever the answer.
inline constexpr Bilingual kSetIdPortClosed{"串口未打开，无法设置设备编号 ",
                                            "The serial port is not open，Unable to set device id"};
inline constexpr Bilingual kSetIdQuestion{"确认要修改设备的编号吗? ",
                                          "Are you sure want to modify the device id? "};
inline constexpr Bilingual kSetIdCaption{"系统提示 ", "System Information "};

// The about item of the window's menu and the about box it opens.
inline constexpr std::string_view kAboutItem = "关于 Tarvik(&A)...";
inline constexpr std::string_view kAboutCaption = "关于 TarvikControl";
inline constexpr std::string_view kAboutVersion = "Tarvik  V2.63 ";
inline constexpr std::string_view kAboutDate = "2015/07/23";

// The notification-area icon; its one menu item is the same in both languages.
inline constexpr std::string_view kTrayTooltip = "Tarvik";
inline constexpr std::string_view kTrayExitItem = "退出";

// The caption of the program's plain notices.
inline constexpr std::string_view kApplicationName = "TarvikControl";
// Start with no plan kind ticked; the same in both languages.
inline constexpr std::string_view kNoTimerKindTicked = "请选定要启动的定时器";

// The connecting box, English in both languages.
inline constexpr std::string_view kConnectingText = "Connecting device，Please waiting.........";

}  // namespace tarvik::texts
