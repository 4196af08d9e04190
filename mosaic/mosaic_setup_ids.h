#pragma once

#include <array>

#include "mosaic/geometry_field.h"
#include "platform/control_view.h"

// Control ids of the Mosaic Setup dialog, grouped as its control table is.
namespace tarvik::mosaic_setup {

// The window's caption is addressed like a control.
inline constexpr ControlId kCaption = 0;

// Title, file check box and the bar under them.
inline constexpr ControlId kTitle = 1294;
inline constexpr ControlId kFileSourceBox = 1293;
inline constexpr ControlId kTitleBar = 1292;

// Output channel, mosaic mode and resolution.
inline constexpr ControlId kChannelGroup = 1206;
// Out1 to Out12.
inline constexpr std::array<ControlId, 12> kChannelRadios{1185, 1191, 1193, 1194, 1192, 1187,
                                                          1190, 1195, 1196, 1199, 1201, 1202};
inline constexpr ControlId kModeGroup = 1205;
// Mode0 to Mode2.
inline constexpr std::array<ControlId, 3> kModeRadios{1204, 1077, 1078};
inline constexpr ControlId kResolutionGroup = 1197;
// By ResolutionIndex; always disabled, they only show the resolution.
inline constexpr std::array<ControlId, 4> kResolutionRadios{1198, 1200, 1203, 1207};

// The input window.
inline constexpr ControlId kInputGroup = 1180;
inline constexpr ControlId kInputWidthLabel = 1068;
inline constexpr ControlId kInputHeightLabel = 1069;
inline constexpr ControlId kInputHStartLabel = 1070;
inline constexpr ControlId kInputVStartLabel = 1071;
inline constexpr ControlId kInputWidthBound = 1215;
inline constexpr ControlId kInputHeightBound = 1218;
inline constexpr ControlId kInputHStartBound = 1213;
inline constexpr ControlId kInputVStartBound = 1219;
inline constexpr ControlId kInputFrame = 1163;
inline constexpr ControlId kInputRect = 1164;
inline constexpr ControlId kInputOrigin = 1150;
inline constexpr ControlId kInputCorner = 1152;

// The output window.
inline constexpr ControlId kOutputGroup = 1181;
inline constexpr ControlId kOutputWidthLabel = 1072;
inline constexpr ControlId kOutputHeightLabel = 1073;
inline constexpr ControlId kOutputHStartLabel = 1075;
inline constexpr ControlId kOutputVStartLabel = 1091;
inline constexpr ControlId kOutputWidthBound = 1239;
inline constexpr ControlId kOutputHeightBound = 1241;
inline constexpr ControlId kOutputHStartBound = 1240;
inline constexpr ControlId kOutputVStartBound = 1242;
inline constexpr ControlId kOutputFrame = 1177;
inline constexpr ControlId kOutputRect = 1165;
inline constexpr ControlId kOutputOrigin = 1151;
inline constexpr ControlId kOutputCorner = 1153;

// The edit box and the Saving button of each GeometryField, in the order of GeometryField.
inline constexpr std::array<ControlId, kGeometryFields> kEditBoxes{1161, 1169, 1171, 1172,
                                                                   1176, 1174, 1178, 1179};
inline constexpr std::array<ControlId, kGeometryFields> kSavingButtons{1146, 1157, 1158, 1159,
                                                                       1147, 1154, 1155, 1156};

// The colour explanation: the sum rules and the legend.
inline constexpr ControlId kColourGroup = 1182;
inline constexpr ControlId kInputWidthSumRule = 1217;
inline constexpr ControlId kInputHeightSumRule = 1220;
inline constexpr ControlId kOutputWidthSumRule = 1232;
inline constexpr ControlId kOutputHeightSumRule = 1236;
inline constexpr ControlId kInputWidthSumLimit = 1216;
inline constexpr ControlId kInputHeightSumLimit = 1243;
inline constexpr ControlId kOutputWidthSumLimit = 1244;
inline constexpr ControlId kOutputHeightSumLimit = 1245;
inline constexpr ControlId kPendingSwatch = 1170;
inline constexpr ControlId kPendingLegend = 1093;
inline constexpr ControlId kAppliedSwatch = 1173;
inline constexpr ControlId kAppliedLegend = 1094;
inline constexpr ControlId kInputSwatch = 1166;
inline constexpr ControlId kInputLegend = 1092;
inline constexpr ControlId kOutputSwatch = 1167;
inline constexpr ControlId kOutputLegend = 1148;
inline constexpr ControlId kBackgroundSwatch = 1168;
inline constexpr ControlId kBackgroundLegend = 1149;

// The bottom row.
inline constexpr ControlId kInfoLabel = 1212;
inline constexpr ControlId kInfoLine = 1088;
inline constexpr ControlId kRefreshButton = 1160;
inline constexpr ControlId kSaveButton = 1175;
inline constexpr ControlId kExitButton = 2;

}  // namespace tarvik::mosaic_setup
