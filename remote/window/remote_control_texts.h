#pragma once

#include "app/language.h"

// Texts of the Remote control dialog and of remote control on the main window. The dialog takes
// the main window's language when it opens and keeps it.
namespace tarvik::remote_control::texts {

// The main window's context menu, and the status line when remote control could not start.
inline constexpr Bilingual kMenuItem{"远程控制", "Remote control"};
inline constexpr Bilingual kStartUpFailed{"远程控制未能启动：", "Remote control could not start: "};

inline constexpr Bilingual kCaption{"远程控制", "Remote control"};
inline constexpr Bilingual kEnabledBox{"开启远程控制", "Remote control on"};
inline constexpr Bilingual kAddressLabel{"监听地址：", "Address:"};
inline constexpr Bilingual kHttpPortLabel{"HTTP 端口：", "HTTP port:"};
inline constexpr Bilingual kOscPortLabel{"OSC 端口：", "OSC port:"};
inline constexpr Bilingual kOscAllowedLabel{"允许的 OSC 发送方：", "OSC senders allowed:"};
inline constexpr Bilingual kOscAllowedNote{
    "监听地址不是本机（127.x.x.x）时使用，多个地址用英文逗号分隔。",
    "Used when the address is not loopback (127.x.x.x); separate addresses with commas."};
inline constexpr Bilingual kTokenLabel{"令牌：", "Token:"};
inline constexpr Bilingual kShowButton{"显示", "Show"};
inline constexpr Bilingual kHideButton{"隐藏", "Hide"};
inline constexpr Bilingual kCopyButton{"复制", "Copy"};
inline constexpr Bilingual kRenewButton{"重新生成", "Renew"};
inline constexpr Bilingual kUrlLabel{"接口网址：", "URL for a tool:"};
inline constexpr Bilingual kClientsLabel{"已连接：", "Clients:"};
// Followed by the counts of HTTP connections, event sockets and OSC senders.
inline constexpr Bilingual kClientCounts{"HTTP %1，WebSocket %2，OSC %3",
                                         "HTTP %1, WebSocket %2, OSC %3"};
inline constexpr Bilingual kNotListening{"未在监听", "Not listening"};
inline constexpr Bilingual kPlainWarning{
    "注意：HTTP 是明文传输，没有加密，场地网络上的任何人都能看到令牌和命令。",
    "HTTP is plain and unencrypted: anyone on the venue's network can read the token and the "
    "commands."};
inline constexpr Bilingual kOkButton{"确定", "OK"};
inline constexpr Bilingual kCancelButton{"取消", "Cancel"};

inline constexpr Bilingual kRenewQuestion{
    "重新生成令牌？用旧令牌的工具将无法再连接。",
    "Renew the token? Tools that use the old one can no longer connect."};

// Why OK did not close the dialog.
inline constexpr Bilingual kNoAddress{"请填写监听地址。", "Give the address to listen on."};
inline constexpr Bilingual kBadPort{"端口须为 1 到 65535 之间的数字。",
                                    "A port is a number from 1 to 65535."};
inline constexpr Bilingual kListenFailed{"无法监听：", "Could not listen: "};
// Between two problems on the dialog's last line.
inline constexpr Bilingual kProblemSeparator{"；", "; "};
inline constexpr Bilingual kTokenFailed{"令牌无法读取或生成：",
                                        "The token could not be read or made: "};

}  // namespace tarvik::remote_control::texts
