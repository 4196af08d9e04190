#pragma once

#include "platform/qt/control_table.h"

namespace tarvik {

// Mosaic Setup, dialog 151, in English; the dialog sets the texts of its language when it opens.
const DialogSpec& MosaicSetupSpec();

// The colours of the dialog.
inline constexpr Rgb kPendingColour{0, 255, 255};    // an edit box changed and not yet applied
inline constexpr Rgb kAppliedColour{205, 205, 180};  // an applied edit box, the sum limits
inline constexpr Rgb kInputColour{255, 0, 0};
inline constexpr Rgb kOutputColour{0, 255, 0};
inline constexpr Rgb kBackgroundColour{0, 0, 0};

}  // namespace tarvik
