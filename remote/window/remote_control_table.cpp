#include "remote/window/remote_control_table.h"

#include "remote/window/remote_control_ids.h"

namespace tarvik {

namespace {

namespace ids = remote_control;
using K = ControlKind;

// The labels' column, the boxes' column and, right of them, a phone's way to the page.
constexpr int kLabelX = 7;
constexpr int kLabelWidth = 94;
constexpr int kBoxX = 104;
constexpr int kWideBox = 195;
constexpr int kPhoneX = 308;
constexpr int kPhoneWidth = 114;
// The page's URL with the token in it: an address of the venue's network, a port of five digits
// and 32 hex digits.
constexpr int kPageBox = 264;
constexpr int kRight = kPhoneX + kPhoneWidth;
constexpr int kFullWidth = kRight - kLabelX;

constexpr ControlSpec RowLabel(ControlId id, std::string_view text, int y) {
  return {id, K::Label, text, kLabelX, y + 2, kLabelWidth, 8};
}

constexpr ControlSpec kControls[] = {
    {ids::kEnabledBox, K::CheckBox, "Remote control on", kLabelX, 7, 150, 10},

    RowLabel(ids::kAddressLabel, "Address:", 23),
    {ids::kAddressBox, K::Edit, "", kBoxX, 23, 90, 12},
    RowLabel(ids::kHttpPortLabel, "HTTP port:", 39),
    {ids::kHttpPortBox, K::Edit, "", kBoxX, 39, 40, 12},
    RowLabel(ids::kOscPortLabel, "OSC port:", 55),
    {ids::kOscPortBox, K::Edit, "", kBoxX, 55, 40, 12},
    RowLabel(ids::kOscAllowedLabel, "OSC senders allowed:", 71),
    {ids::kOscAllowedBox, K::Edit, "", kBoxX, 71, kWideBox, 12},
    {ids::kOscAllowedNote, K::Label, "", kBoxX, 85, kWideBox, 16},

    RowLabel(ids::kTokenLabel, "Token:", 105),
    {ids::kTokenBox, K::ReadOnlyEdit, "", kBoxX, 105, 144, 12},
    {ids::kShowButton, K::Button, "Show", kBoxX, 121, 50, 14},
    {ids::kCopyButton, K::Button, "Copy", kBoxX + 54, 121, 50, 14},
    {ids::kRenewButton, K::Button, "Renew", kBoxX + 108, 121, 50, 14},
    RowLabel(ids::kUrlLabel, "URL for a tool:", 141),
    {ids::kUrlBox, K::ReadOnlyEdit, "", kBoxX, 141, kWideBox, 12},
    RowLabel(ids::kPageLabel, "Page for a browser / phone:", 157),
    {ids::kPageBox, K::ReadOnlyEdit, "", kBoxX, 157, kPageBox, 12},
    {ids::kPageCopyButton, K::Button, "Copy", kRight - 50, 156, 50, 14},

    // Which of the machine's addresses the QR code holds, when it has several.
    {ids::kPhoneAddressList, K::DropDownList, "", kPhoneX, 7, kPhoneWidth, 80, /*hidden=*/true},
    {ids::kQrNote, K::CenteredLabel, "", kPhoneX, 23, kPhoneWidth, 128},

    RowLabel(ids::kClientsLabel, "Clients:", 173),
    {ids::kClientsText, K::Label, "", kBoxX, 175, kWideBox, 8},
    {ids::kPlainWarning, K::Label, "", kLabelX, 189, kFullWidth, 16, /*hidden=*/true},
    {ids::kProblemText, K::Label, "", kLabelX, 207, kFullWidth, 16},

    {ids::kOkButton, K::Button, "OK", kRight - 104, 227, 50, 14},
    {ids::kCancelButton, K::Button, "Cancel", kRight - 50, 227, 50, 14},
};

}  // namespace

const DialogSpec& RemoteControlSpec() {
  static constexpr DialogSpec kSpec{"Remote control", kRight + 7, 248, kControls};
  return kSpec;
}

}  // namespace tarvik
