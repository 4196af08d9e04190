#pragma once

#include "platform/control_view.h"

// Control ids of the Remote control dialog, grouped as its control table is.
namespace tarvik::remote_control {

// Every window's caption is addressed like a control.
inline constexpr ControlId kCaption = 0;

inline constexpr ControlId kOkButton = 1;
inline constexpr ControlId kCancelButton = 2;

// What listens where.
inline constexpr ControlId kEnabledBox = 1000;
inline constexpr ControlId kAddressLabel = 1001;
inline constexpr ControlId kAddressBox = 1002;
inline constexpr ControlId kHttpPortLabel = 1003;
inline constexpr ControlId kHttpPortBox = 1004;
inline constexpr ControlId kOscPortLabel = 1005;
inline constexpr ControlId kOscPortBox = 1006;
inline constexpr ControlId kOscAllowedLabel = 1007;
inline constexpr ControlId kOscAllowedBox = 1008;
inline constexpr ControlId kOscAllowedNote = 1009;

// The token and what to give a tool.
inline constexpr ControlId kTokenLabel = 1010;
inline constexpr ControlId kTokenBox = 1011;
inline constexpr ControlId kShowButton = 1012;
inline constexpr ControlId kCopyButton = 1013;
inline constexpr ControlId kRenewButton = 1014;
inline constexpr ControlId kUrlLabel = 1015;
inline constexpr ControlId kUrlBox = 1016;

// The browser panel and, beyond loopback, a phone's way to it.
inline constexpr ControlId kPageLabel = 1021;
inline constexpr ControlId kPageBox = 1022;
inline constexpr ControlId kPageCopyButton = 1023;
inline constexpr ControlId kPhoneAddressList = 1024;
inline constexpr ControlId kQrNote = 1025;
// Not in the table: the dialog lays it over the note, which it replaces while it shows.
inline constexpr ControlId kQrCode = 1026;

// How it stands.
inline constexpr ControlId kClientsLabel = 1017;
inline constexpr ControlId kClientsText = 1018;
inline constexpr ControlId kPlainWarning = 1019;
inline constexpr ControlId kProblemText = 1020;

}  // namespace tarvik::remote_control
