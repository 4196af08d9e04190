#pragma once

#include "platform/control_view.h"
#include "platform/qt/control_table.h"

namespace tarvik {

namespace progress_box {
inline constexpr ControlId kHandPicture = 1000;
inline constexpr ControlId kConnectingText = 1001;
}  // namespace progress_box

// The connecting box, dialog 134: no caption, the same English text in both languages.
const DialogSpec& ProgressBoxSpec();

}  // namespace tarvik
