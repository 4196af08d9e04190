#include "remote/window/remote_control_table.h"

#include "remote/window/remote_control_ids.h"

namespace tarvik {

namespace {

namespace ids = remote_control;
using K = ControlKind;

// The labels' column and the boxes' column.
constexpr int kLabelX = 7;
constexpr int kLabelWidth = 78;
constexpr int kBoxX = 88;
constexpr int kWideBox = 195;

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

    RowLabel(ids::kClientsLabel, "Clients:", 157),
    {ids::kClientsText, K::Label, "", kBoxX, 159, kWideBox, 8},
    {ids::kPlainWarning, K::Label, "", kLabelX, 173, 276, 16, /*hidden=*/true},
    {ids::kProblemText, K::Label, "", kLabelX, 191, 276, 16},

    {ids::kOkButton, K::Button, "OK", 179, 211, 50, 14},
    {ids::kCancelButton, K::Button, "Cancel", 233, 211, 50, 14},
};

}  // namespace

const DialogSpec& RemoteControlSpec() {
  static constexpr DialogSpec kSpec{"Remote control", 290, 232, kControls};
  return kSpec;
}

}  // namespace tarvik
