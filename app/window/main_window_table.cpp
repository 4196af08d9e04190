/*
 * Lays out the main window as a compile-time table of control rows, which MainWindowSpec hands out
 * together with the caption and the window size. The small constexpr helpers fill in what groups
 * of rows share, such as the indicators' size and hidden state, or the positions in evenly spaced
 * rows. Nothing here creates a widget or reacts to the operator: the rows only say where each
 * control is, what it shows and how it opens. The helpers and the literal coordinates depend on
 * each other, so moving a button usually means moving its indicator and group frame too.
 */
#include "app/window/main_window_table.h"

#include "app/main_window_ids.h"
#include "resources/bitmaps.h"

namespace tarvik {

namespace {

namespace ids = main_window;
using K = ControlKind;

// Background of the timer panel's value cells, which sets them apart from the plain labels beside
// them.
constexpr Rgb kCyan{0, 255, 255};

// Indicators are hidden until the device's state shows them.
constexpr ControlSpec Indicator(ControlId id, int x, int y) {
  // Size and bitmap are the same for each indicator. The centring offsets in SourceIndicatorX and
  // IndicatorBeside are worked out for this 5 by 5 size and must change with it.
  return {id, K::Picture, bitmaps::kIndicator, x, y, 5, 5, /*hidden=*/true};
}
// The panel controls, Disconnect and Stop open disabled.
constexpr ControlSpec Disabled(ControlSpec control) {
  // The parameter is a copy, so a row can be written in place as a braced list and come back with
  // just this flag changed.
  control.disabled = true;
  return control;
}

// Source buttons sit evenly across the Source group, their indicators centred above them.
constexpr int SourceX(int k) {
  // Buttons are 24 wide at a step of 32, which leaves gaps of 8. The seventh, k = 6, starts at 204
  // and ends at 228, inside the group's right edge at 237.
  return 12 + 32 * k;
}
constexpr int SourceIndicatorX(int k) {
  // Centres a width of 5 over a button of 24: (24 - 5) / 2 is 9.5, rounded up to 10. For k = 1 the
  // button starts at 44 and its indicator at 54.
  return SourceX(k) + 10;
}
constexpr int kSourceButtonY = 107;
// Eight above the buttons: the indicator covers 99 to 104, so 3 stay free before the button's top
// at 107.
constexpr int kSourceIndicatorY = 99;
// Mode and mosaic indicators sit left of their buttons, level with the button's middle.
constexpr int kModeIndicatorX = 246;
// The mosaic buttons start at 321, so an indicator 5 wide ends at 319 and leaves a gap of 2. The
// mode column keeps the same gap: 246 + 5 is 251, and its buttons start at 253.
constexpr int kMosaicIndicatorX = 314;
constexpr int IndicatorBeside(int button_y) {
  // Half the difference between a button's height of 12 and the indicator's 5 is 3.5, rounded up
  // to 4. A button at 43 gets its indicator at 47. The argument has to be the same y as in the
  // button's own row, as nothing ties the two together.
  return button_y + 4;
}
// The timer panel: five label and value rows in each half of the side panel.
constexpr int kCurrentRowY = 20;
// First row of the lower half. It lies 66 below the upper one, just as the group frames do (8 and
// 74), so both halves keep their rows 12 below the frame's top.
constexpr int kNextRowY = 86;
// Rows are 8 high, so a step of 10 leaves 2 between them.
constexpr int kRowStep = 10;
constexpr int Row(int first_y, int row) {
  // Rows count from 0. In the upper half row 4 is at 20 + 10 * 4 = 60 and ends at 68, inside the
  // frame that ends at 72; in the lower half it is at 126 and ends at 134, with the frame's end at
  // 138.
  return first_y + kRowStep * row;
}
constexpr ControlSpec TimerValue(ControlId id, int y) {
  // The value column starts 2 to the right of the label column, which ends at 464 + 55 = 519. It
  // opens empty. Label and value share a line only because both rows pass the same Row() result.
  ControlSpec value{id, K::CenteredLabel, "", 521, y, 84, 8};
  value.background = kCyan;
  return value;
}

// The numbers in a row are x, y, width and height; a group's children are separate rows placed in
// window coordinates, not relative to the frame. Row order counts, because keyboard focus follows
// it. The radio buttons 1 to 5 take consecutive ids from kDeviceIdRadio1, so those ids must stay
// together. An EditableList's height is not that of its closed field: the port list spans 14 to 93
// although its group ends at 87. The language radio buttons have no text, as the pictures beside
// them show the words.
constexpr ControlSpec kControls[] = {
    // Connection
    {ids::kConnectGroup, K::GroupBox, "Com_Connect", 4, 1, 233, 86},
    {ids::kPortLabel, K::Label, "Rs232_Com_Port:", 8, 16, 57, 8},
    {ids::kPortList, K::EditableList, "", 65, 14, 44, 79},
    {ids::kAutoGroup, K::GroupBox, "Auto", 113, 8, 120, 21},
    {ids::kAutoConnectBox, K::CheckBox, "AutoConnect", 116, 17, 60, 10},
    {ids::kStartTimerBox, K::CheckBox, "StartTimer", 172, 17, 61, 10},
    {ids::kDeviceIdGroup, K::GroupBox, "Device_ID", 7, 30, 226, 23},
    {ids::kDeviceIdRadio1, K::RadioButton, "1", 15, 40, 20, 10},
    {ids::kDeviceIdRadio1 + 1, K::RadioButton, "2", 38, 40, 20, 10},
    {ids::kDeviceIdRadio1 + 2, K::RadioButton, "3", 61, 40, 20, 10},
    {ids::kDeviceIdRadio1 + 3, K::RadioButton, "4", 84, 40, 20, 10},
    {ids::kDeviceIdRadio1 + 4, K::RadioButton, "5", 107, 40, 20, 10},
    {ids::kDeviceIdRadio6, K::RadioButton, "6", 130, 40, 20, 10},
    {ids::kDeviceIdList, K::EditableList, "", 155, 37, 35, 116},
    Disabled({ids::kSetIdButton, K::Button, "Set ID", 194, 37, 36, 12}),
    {ids::kConnectButton, K::Button, "Connect", 7, 55, 49, 14},
    Disabled({ids::kDisconnectButton, K::Button, "Disconnect", 7, 70, 49, 14}),
    {ids::kModelText, K::Label, "", 68, 63, 136, 19},

    // Source
    {ids::kSourceGroup, K::GroupBox, "Source", 4, 88, 233, 33},
    Indicator(ids::kV1Indicator, SourceIndicatorX(0), kSourceIndicatorY),
    Indicator(ids::kV2Indicator, SourceIndicatorX(1), kSourceIndicatorY),
    Indicator(ids::kVgaIndicator, SourceIndicatorX(2), kSourceIndicatorY),
    Indicator(ids::kDpIndicator, SourceIndicatorX(3), kSourceIndicatorY),
    Indicator(ids::kDviIndicator, SourceIndicatorX(4), kSourceIndicatorY),
    Indicator(ids::kHdmiIndicator, SourceIndicatorX(5), kSourceIndicatorY),
    Indicator(ids::kSdiIndicator, SourceIndicatorX(6), kSourceIndicatorY),
    Disabled({ids::kV1Button, K::Button, "V1", SourceX(0), kSourceButtonY, 24, 12}),
    Disabled({ids::kV2Button, K::Button, "V2", SourceX(1), kSourceButtonY, 24, 12}),
    Disabled({ids::kVgaButton, K::Button, "VGA", SourceX(2), kSourceButtonY, 24, 12}),
    Disabled({ids::kDpButton, K::Button, "DP", SourceX(3), kSourceButtonY, 24, 12}),
    Disabled({ids::kDviButton, K::Button, "DVI", SourceX(4), kSourceButtonY, 24, 12}),
    Disabled({ids::kHdmiButton, K::Button, "HDMI", SourceX(5), kSourceButtonY, 24, 12}),
    Disabled({ids::kSdiButton, K::Button, "SDI", SourceX(6), kSourceButtonY, 24, 12}),

    // Display mode
    {ids::kDisplayModeGroup, K::GroupBox, "Display_Mode", 241, 33, 63, 88},
    Disabled({ids::kCutButton, K::Button, "Cut", 253, 43, 48, 12}),
    Disabled({ids::kFadeButton, K::Button, "Fade", 253, 59, 48, 12}),
    Disabled({ids::kPipButton, K::Button, "PIP", 253, 75, 48, 12}),
    Disabled({ids::kPopButton, K::Button, "POP", 253, 91, 48, 12}),
    Disabled({ids::kTextButton, K::Button, "Text", 253, 107, 48, 12}),
    Indicator(ids::kCutIndicator, kModeIndicatorX, IndicatorBeside(43)),
    Indicator(ids::kFadeIndicator, kModeIndicatorX, IndicatorBeside(59)),
    Indicator(ids::kPipIndicator, kModeIndicatorX, IndicatorBeside(75)),
    Indicator(ids::kPopIndicator, kModeIndicatorX, IndicatorBeside(91)),
    Indicator(ids::kTextIndicator, kModeIndicatorX, IndicatorBeside(107)),

    // Language
    {ids::kLanguageGroup, K::GroupBox, "CH/EN", 241, 1, 64, 32},
    {ids::kChineseRadio, K::RadioButton, "", 244, 9, 11, 10},
    {ids::kChinesePicture, K::Picture, bitmaps::kChineseWord, 256, 11, 31, 10},
    {ids::kEnglishRadio, K::RadioButton, "", 244, 21, 11, 10},
    {ids::kEnglishPicture, K::Picture, bitmaps::kEnglishWord, 255, 21, 31, 10},

    // Mosaic
    {ids::kMosaicGroup, K::GroupBox, "Mosaic", 309, 1, 64, 58},
    Disabled({ids::kMode0Button, K::Button, "Mode0", 321, 11, 48, 12}),
    Disabled({ids::kMode1Button, K::Button, "Mode1", 321, 27, 48, 12}),
    Disabled({ids::kMode2Button, K::Button, "Mode2", 321, 43, 48, 12}),
    Indicator(ids::kMode0Indicator, kMosaicIndicatorX, IndicatorBeside(11)),
    Indicator(ids::kMode1Indicator, kMosaicIndicatorX, IndicatorBeside(27)),
    Indicator(ids::kMode2Indicator, kMosaicIndicatorX, IndicatorBeside(43)),

    // Brightness and the dialogs' buttons
    {ids::kBrightnessGroup, K::GroupBox, "Brightness", 309, 60, 64, 27},
    Disabled({ids::kBrightnessList, K::EditableList, "", 315, 70, 53, 81}),
    Disabled({ids::kMosaicSetupButton, K::Button, "Mosaic Setup", 314, 91, 55, 12}),
    Disabled({ids::kFastMosaicButton, K::Button, "FastMosaic", 314, 107, 55, 12}),

    // Timer
    {ids::kTimerGroup, K::GroupBox, "Timer", 377, 1, 64, 120},
    {ids::kDayBox, K::CheckBox, "Day", 386, 10, 45, 10},
    {ids::kWeekBox, K::CheckBox, "Week", 386, 22, 45, 10},
    {ids::kMonthBox, K::CheckBox, "Month", 386, 34, 45, 10},
    {ids::kOnceBox, K::CheckBox, "Once", 386, 46, 45, 10},
    {ids::kAllBox, K::CheckBox, "All", 386, 57, 45, 10},
    Disabled({ids::kStartButton, K::Button, "Start", 385, 75, 48, 12}),
    Disabled({ids::kStopButton, K::Button, "Stop", 385, 91, 48, 12}),
    Disabled({ids::kProgramButton, K::Button, "Program", 385, 107, 48, 12}),

    // Status and info lines
    {ids::kNoteLabel, K::Label, "Note:", 5, 128, 21, 8},
    {ids::kStatusLine, K::ReadOnlyEdit, "", 27, 125, 177, 16},
    {ids::kInfoLine, K::ReadOnlyEdit, "", 203, 125, 170, 16},
    {ids::kExitButton, K::Button, "Exit", 382, 127, 55, 12},
    {ids::kWidenButton, K::Button, ">>", 444, 4, 11, 137},

    // Side panel: the current timer in the upper half, the next timer in the lower
    {ids::kSidePanelGroup, K::GroupBox, "", 458, 1, 157, 140},
    {ids::kCurrentTimerGroup, K::GroupBox, "Current Timer", 462, 8, 149, 64},
    {ids::kCurrentTimeLabel, K::CenteredLabel, "Time:", 464, Row(kCurrentRowY, 0), 55, 8},
    {ids::kCurrentModeLabel, K::CenteredLabel, "C/F/Brt:", 464, Row(kCurrentRowY, 1), 55, 8},
    {ids::kCurrentSignalLabel, K::CenteredLabel, "Signal/Brt:", 464, Row(kCurrentRowY, 2), 55, 8},
    {ids::kCurrentStatusLabel, K::CenteredLabel, "Status:", 464, Row(kCurrentRowY, 3), 55, 8},
    {ids::kCurrentResultLabel, K::CenteredLabel, "Result:", 464, Row(kCurrentRowY, 4), 55, 8},
    TimerValue(ids::kCurrentTimeValue, Row(kCurrentRowY, 0)),
    TimerValue(ids::kCurrentModeValue, Row(kCurrentRowY, 1)),
    TimerValue(ids::kCurrentSignalValue, Row(kCurrentRowY, 2)),
    TimerValue(ids::kCurrentStatusValue, Row(kCurrentRowY, 3)),
    TimerValue(ids::kCurrentResultValue, Row(kCurrentRowY, 4)),
    {ids::kNextTimerGroup, K::GroupBox, "Next Timer", 462, 74, 149, 64},
    {ids::kNextTimeLabel, K::CenteredLabel, "Time:", 464, Row(kNextRowY, 0), 55, 8},
    {ids::kNextModeLabel, K::CenteredLabel, "C/F/Brt:", 464, Row(kNextRowY, 1), 55, 8},
    {ids::kNextSignalLabel, K::CenteredLabel, "Signal/Brt:", 464, Row(kNextRowY, 2), 55, 8},
    {ids::kNextStatusLabel, K::CenteredLabel, "Status:", 464, Row(kNextRowY, 3), 55, 8},
    {ids::kNextResultLabel, K::CenteredLabel, "Result:", 464, Row(kNextRowY, 4), 55, 8},
    TimerValue(ids::kNextTimeValue, Row(kNextRowY, 0)),
    TimerValue(ids::kNextModeValue, Row(kNextRowY, 1)),
    TimerValue(ids::kNextSignalValue, Row(kNextRowY, 2)),
    TimerValue(ids::kNextStatusValue, Row(kNextRowY, 3)),
    TimerValue(ids::kNextResultValue, Row(kNextRowY, 4)),
};

}  // namespace

const DialogSpec& MainWindowSpec() {
  // Picture rows name their bitmaps by constants only, so the bitmaps are registered before any
  // caller can get the table and build from it. This runs on each call, not just the first.
  bitmaps::RegisterBitmaps();
  // The size takes in the side panel, whose frame ends at 458 + 157 = 615. The spec and the rows
  // both have static storage, so the returned reference stays valid for the whole run.
  static constexpr DialogSpec kSpec{"Solvane Tarvik Processor Controller(V2.63)", 620, 144,
                                    kControls};
  return kSpec;
}

}  // namespace tarvik
