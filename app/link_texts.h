#pragma once

#include <string_view>

#include "app/language.h"
#include "app/language_texts.h"

// What the connection and its workers write to the status line of the main window.
namespace tarvik::link_texts {

struct LinkText {
  std::string_view chinese;
  std::string_view english;
};

// The text in the language the flag holds at the moment of writing.
constexpr std::string_view InLanguage(Language language, const LinkText& text) {
  return ByLanguage(language, text.chinese, text.english);
}

inline constexpr LinkText kOpenPortFailed{"打开串口失败", "Open Com Port fail"};
inline constexpr LinkText kOpenPortSucceeded{"打开串口成功", "Open Com Port Success"};
inline constexpr LinkText kEquipmentFailed{"设备连接失败，请检查设备地址",
                                           "Equipment connection failed"};
inline constexpr LinkText kEquipmentNormal{"设备连接成功", "Communications equipment normal"};
// The status query of the connect sequence went unanswered.
inline constexpr LinkText kConnectStatusFailed{"通讯不畅", "Communication is not normal"};

inline constexpr LinkText kCommandSucceeded{"操作成功", "Successful "};
inline constexpr LinkText kCommandFailed{"通讯不畅，请检查通讯装置", "Communication is not normal"};
// Written by every failed poll once the link is lost.
inline constexpr LinkText kLinkLost{"请检查通讯 ", "Please check the communication"};
// The first answered poll after a lost link blanks the line with it, in both languages.
inline constexpr std::string_view kLinkBack = "  ";

}  // namespace tarvik::link_texts
