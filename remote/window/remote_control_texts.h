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
// In the note's place while the boxes would leave OSC closed.
inline constexpr Bilingual kOscClosedNote{
    "OSC 不会开启：OSC 没有令牌，监听地址不是本机时只接受这里列出的发送方。",
    "OSC stays closed: it has no token, so beyond loopback it opens only for the senders "
    "named here."};
inline constexpr Bilingual kTokenLabel{"令牌：", "Token:"};
inline constexpr Bilingual kShowButton{"显示", "Show"};
inline constexpr Bilingual kHideButton{"隐藏", "Hide"};
inline constexpr Bilingual kCopyButton{"复制", "Copy"};
inline constexpr Bilingual kRenewButton{"重新生成", "Renew"};
inline constexpr Bilingual kUrlLabel{"接口网址：", "URL for a tool:"};
inline constexpr Bilingual kPageLabel{"浏览器或手机页面：", "Page for a browser / phone:"};
// Where the QR code goes while it does not show.
inline constexpr Bilingual kQrHidden{"按“显示”后这里显示二维码，供手机扫描；二维码中含有令牌。",
                                     "Press Show for a QR code a phone scans here: it holds the "
                                     "token."};
inline constexpr Bilingual kQrLoopback{
    "手机只能通过网络访问页面：监听地址设为本机在场地网络上的地址（或 "
    "0.0.0.0）后，这里显示二维码。",
    "A phone reaches the page over the network only: with the address set to this computer's "
    "on the venue's network (or 0.0.0.0), a QR code shows here."};
inline constexpr Bilingual kQrNoNetwork{"本机没有已连接的网络，手机无法访问页面。",
                                        "No network of this computer is up: a phone cannot "
                                        "reach the page."};
inline constexpr Bilingual kClientsLabel{"已连接：", "Clients:"};
// Followed by the counts of HTTP connections, event sockets and OSC senders.
inline constexpr Bilingual kClientCounts{"HTTP %1，WebSocket %2，OSC %3",
                                         "HTTP %1, WebSocket %2, OSC %3"};
// The same while OSC is closed, as no sender is allowed.
inline constexpr Bilingual kClientCountsOscClosed{
    "HTTP %1，WebSocket %2，OSC 未开启（没有允许的发送方）",
    "HTTP %1, WebSocket %2, OSC closed (no sender "
    "allowed)"};
inline constexpr Bilingual kNotListening{"未在监听", "Not listening"};
inline constexpr Bilingual kPlainWarning{
    "注意：页面和接口都是明文 "
    "HTTP，没有加密，场地网络上的任何人都能看到令牌和命令。本程序不会把令牌写入任何日志。",
    "The page and the API are plain, unencrypted HTTP: anyone on the venue's network can read "
    "the token and the commands. The program writes the token to no log."};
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
