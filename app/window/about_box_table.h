#pragma once

#include "platform/control_view.h"
#include "platform/qt/control_table.h"

namespace tarvik {

namespace about_box {
inline constexpr ControlId kVersionText = 1000;
inline constexpr ControlId kDateText = 1001;
}  // namespace about_box

// The about box, dialog 100.
const DialogSpec& AboutBoxSpec();

}  // namespace tarvik
