#pragma once

#include <string_view>

#include "app/language.h"

// What the connection and its workers write to the status line of the main window.
namespace tarvik::link_texts {

inline constexpr Bilingual kOpenPortFailed{"打开串口失败", "Open Com Port fail"};
inline constexpr Bilingual kOpenPortSucceeded{"打开串口成功", "Open Com Port Success"};
inline constexpr Bilingual kEquipmentFailed{"设备连接失败，请检查设备地址",
                                            "Equipment connection failed"};
inline constexpr Bilingual kEquipmentNormal{"设备连接成功", "Communications equipment normal"};
// The status query of the connect sequence went unanswered.
inline constexpr Bilingual kConnectStatusFailed{"通讯不畅", "Communication is not normal"};

inline constexpr Bilingual kCommandSucceeded{"操作成功", "Successful "};
inline constexpr Bilingual kCommandFailed{"通讯不畅，请检查通讯装置",
                                          "Communication is not normal"};
// A command the device answered busy: it did not carry it out.
inline constexpr Bilingual kDeviceBusy{"当前设备繁忙，请稍后再发送",
                                       "The device is busy, please sent later"};
// Written by every failed poll once the link is lost.
inline constexpr Bilingual kLinkLost{"请检查通讯 ", "Please check the communication"};
// Fast Mosaic leaves the port closed when it ends: the panel comes back with Connect.
inline constexpr Bilingual kPortClosedByFastMosaic{"快速拼接已关闭串口，点击\"连接\"恢复控制面板",
                                                   "Fast Mosaic closed the port: Connect brings "
                                                   "the panel back"};
// The first answered poll after a lost link blanks the line with it, in both languages.
inline constexpr std::string_view kLinkBack = "  ";

}  // namespace tarvik::link_texts
