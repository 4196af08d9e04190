/*
 * Names the numeric ids by which the main window's controls are addressed, as compile-time
 * constants with no state. The ids are distinct, but their numbers often break the order of the
 * groups, so a control is reached by its name and not by counting on from a neighbour; the device
 * id radios are the exception. Two arrays put some of the names in a fixed order for code that
 * walks them. Their lengths are written out: one entry too many does not compile, while one too
 * few compiles and leaves a value-initialized id at the end.
 */
#pragma once

#include <array>

#include "platform/control_view.h"

// Control ids of the main window, grouped as its control table is.
namespace tarvik::main_window {

// The window's caption is addressed like a control.
inline constexpr ControlId kCaption = 0;

// Connection
inline constexpr ControlId kConnectGroup = 1068;
inline constexpr ControlId kPortLabel = 1091;
inline constexpr ControlId kPortList = 1037;
inline constexpr ControlId kAutoGroup = 1153;
inline constexpr ControlId kAutoConnectBox = 1285;
inline constexpr ControlId kStartTimerBox = 1286;
inline constexpr ControlId kDeviceIdGroup = 1075;
inline constexpr ControlId kDeviceIdRadio1 = 1078;  // "1" .. "6" are 1078 .. 1083
// The four radios between have no names and are reached by counting from the first: "4" is 1078 +
// 3 = 1081.
inline constexpr ControlId kDeviceIdRadio6 = 1083;
inline constexpr ControlId kDeviceIdList = 1076;
// The one connection control that is also in kPanelControls, where it comes last.
inline constexpr ControlId kSetIdButton = 1217;
// Connect and Disconnect stay out of kPanelControls, so switching that list leaves both as they
// are.
inline constexpr ControlId kConnectButton = 1038;
inline constexpr ControlId kDisconnectButton = 1039;
inline constexpr ControlId kModelText = 1093;  // model and firmware version, two lines

// Source
inline constexpr ControlId kSourceGroup = 1071;
inline constexpr ControlId kV1Indicator = 1001;
inline constexpr ControlId kV2Indicator = 1002;
inline constexpr ControlId kVgaIndicator = 1003;
inline constexpr ControlId kDpIndicator = 1004;
inline constexpr ControlId kDviIndicator = 1005;
inline constexpr ControlId kHdmiIndicator = 1006;
inline constexpr ControlId kSdiIndicator = 1007;
// No fixed distance leads from an indicator to its button: V1 goes from 1001 to 1008, V2 from 1002
// to 1015.
inline constexpr ControlId kV1Button = 1008;
inline constexpr ControlId kV2Button = 1015;
inline constexpr ControlId kVgaButton = 1016;
// DP stands before DVI as among the indicators, though its button has the higher id.
inline constexpr ControlId kDpButton = 1018;
inline constexpr ControlId kDviButton = 1017;
inline constexpr ControlId kHdmiButton = 1019;
inline constexpr ControlId kSdiButton = 1020;

// Display mode
inline constexpr ControlId kDisplayModeGroup = 1072;
inline constexpr ControlId kCutButton = 1031;
inline constexpr ControlId kFadeButton = 1030;
inline constexpr ControlId kPipButton = 1034;
inline constexpr ControlId kPopButton = 1033;
inline constexpr ControlId kTextButton = 1035;
inline constexpr ControlId kCutIndicator = 1012;
inline constexpr ControlId kFadeIndicator = 1013;
inline constexpr ControlId kPipIndicator = 1014;
inline constexpr ControlId kPopIndicator = 1026;
inline constexpr ControlId kTextIndicator = 1021;

// Language
inline constexpr ControlId kLanguageGroup = 1073;
inline constexpr ControlId kChineseRadio = 1089;
inline constexpr ControlId kChinesePicture = 1009;
inline constexpr ControlId kEnglishRadio = 1090;
inline constexpr ControlId kEnglishPicture = 1025;

// Mosaic
inline constexpr ControlId kMosaicGroup = 1070;
// Counting on from mode 0 goes wrong: 1010 + 1 is the brightness list, and 1022 + 1 is the button
// of mode 1, not its indicator.
inline constexpr ControlId kMode0Button = 1010;
inline constexpr ControlId kMode1Button = 1023;
inline constexpr ControlId kMode2Button = 1024;
inline constexpr ControlId kMode0Indicator = 1022;
inline constexpr ControlId kMode1Indicator = 1027;
inline constexpr ControlId kMode2Indicator = 1028;

// Brightness and the dialogs' buttons
inline constexpr ControlId kBrightnessGroup = 1069;
inline constexpr ControlId kBrightnessList = 1011;
inline constexpr ControlId kMosaicSetupButton = 1049;
inline constexpr ControlId kFastMosaicButton = 1053;

// Timer
inline constexpr ControlId kTimerGroup = 1152;
// Day is 1143 and Week 1142, so an id less 1142 would swap the two; kPlanKindBoxes gives the right
// order.
inline constexpr ControlId kDayBox = 1143;
inline constexpr ControlId kWeekBox = 1142;
inline constexpr ControlId kMonthBox = 1144;
inline constexpr ControlId kOnceBox = 1145;
// Not a plan kind: a walk over kPlanKindBoxes does not reach this box.
inline constexpr ControlId kAllBox = 1147;
// The Day, Week, Month and Once boxes, in the order of the plan kinds' codes.
inline constexpr std::array<ControlId, 4> kPlanKindBoxes{kDayBox, kWeekBox, kMonthBox, kOnceBox};
inline constexpr ControlId kStartButton = 1146;
// Unlike Start and Program, Stop is not in kPanelControls, so disabling the panel does not touch
// it.
inline constexpr ControlId kStopButton = 1148;
inline constexpr ControlId kProgramButton = 1048;

// Status and info lines
inline constexpr ControlId kNoteLabel = 1092;
inline constexpr ControlId kStatusLine = 1088;  // link results
inline constexpr ControlId kInfoLine = 1094;    // picture description and hints
inline constexpr ControlId kExitButton = 1047;
inline constexpr ControlId kWidenButton = 1287;

// Side panel with the current and the next timer, cut off while the window is narrow
inline constexpr ControlId kSidePanelGroup = 1289;
inline constexpr ControlId kCurrentTimerGroup = 1215;
inline constexpr ControlId kNextTimerGroup = 1291;
inline constexpr ControlId kCurrentTimeLabel = 1180;
inline constexpr ControlId kCurrentModeLabel = 1181;
inline constexpr ControlId kCurrentSignalLabel = 1182;
inline constexpr ControlId kCurrentStatusLabel = 1183;
// Out of sequence, because 1184 already belongs to kCurrentModeValue.
inline constexpr ControlId kCurrentResultLabel = 1197;
inline constexpr ControlId kNextTimeLabel = 1205;
inline constexpr ControlId kNextModeLabel = 1206;
inline constexpr ControlId kNextSignalLabel = 1212;
inline constexpr ControlId kNextStatusLabel = 1284;
inline constexpr ControlId kNextResultLabel = 1198;
// Timer values, drawn on cyan
inline constexpr ControlId kCurrentTimeValue = 1290;
inline constexpr ControlId kCurrentModeValue = 1184;
inline constexpr ControlId kCurrentSignalValue = 1186;
inline constexpr ControlId kCurrentStatusValue = 1187;
inline constexpr ControlId kCurrentResultValue = 1188;
// The next timer's values run from 1189 to 1193 without a gap; the current timer's do not, so
// neither set can be derived from the other.
inline constexpr ControlId kNextTimeValue = 1189;
inline constexpr ControlId kNextModeValue = 1190;
inline constexpr ControlId kNextSignalValue = 1191;
inline constexpr ControlId kNextStatusValue = 1192;
inline constexpr ControlId kNextResultValue = 1193;

// The 21 controls that are usable only while connected, in the order they are switched.
inline constexpr std::array<ControlId, 21> kPanelControls{
    kV1Button,    kV2Button,      kVgaButton,      kDpButton,         kDviButton,
    kHdmiButton,  kSdiButton,     kCutButton,      kFadeButton,       kPipButton,
    kPopButton,   kTextButton,    kBrightnessList, kFastMosaicButton, kMosaicSetupButton,
    kStartButton, kProgramButton, kMode0Button,    kMode1Button,      kMode2Button,
    kSetIdButton,
};

}  // namespace tarvik::main_window
