#pragma once

#include "platform/control_view.h"

// Control ids of the Program dialog, its plan pages and the plan editor.
namespace tarvik::plan_dialog {

// Every window's caption is addressed like a control.
inline constexpr ControlId kCaption = 0;

// The Program dialog.
inline constexpr ControlId kTabControl = 1099;
inline constexpr ControlId kExitButton = 2;

// The plan pages: each page has its own ids, given by its kind's page table.

// The plan editor.
inline constexpr ControlId kOkButton = 1;
inline constexpr ControlId kQuestionText = 1068;
inline constexpr ControlId kDatePicker = 1120;
inline constexpr ControlId kTimePicker = 1121;
inline constexpr ControlId kWeekdayLabel = 1069;
inline constexpr ControlId kWeekdayBox = 1105;
inline constexpr ControlId kMonthDayLabel = 1070;
inline constexpr ControlId kMonthDayBox = 1106;
inline constexpr ControlId kEffectGroup = 1071;
inline constexpr ControlId kCutRadio = 1109;
inline constexpr ControlId kFadeRadio = 1110;
inline constexpr ControlId kBrightnessRadio = 1111;
inline constexpr ControlId kSourceGroup = 1072;
inline constexpr ControlId kV1Radio = 1108;
inline constexpr ControlId kV2Radio = 1114;
inline constexpr ControlId kVgaRadio = 1115;
inline constexpr ControlId kDpRadio = 1116;
inline constexpr ControlId kDviRadio = 1117;
inline constexpr ControlId kHdmiRadio = 1118;
inline constexpr ControlId kSdiRadio = 1119;
inline constexpr ControlId kBrightnessGroup = 1074;
inline constexpr ControlId kBrightnessList = 1296;

// The effect radios in the order of the effect codes, the source radios in that of the source
// codes.
inline constexpr ControlId kEffectRadios[] = {kCutRadio, kFadeRadio, kBrightnessRadio};
inline constexpr ControlId kSourceRadios[] = {kV1Radio,  kV2Radio,   kVgaRadio, kDpRadio,
                                              kDviRadio, kHdmiRadio, kSdiRadio};

}  // namespace tarvik::plan_dialog
