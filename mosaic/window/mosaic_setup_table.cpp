/*
 * Lays out the Mosaic Setup dialog as compile-time data: one row per control with its id, kind,
 * English text and rectangle, plus a colour or a disabled state where needed. Small constexpr
 * builders fill in what similar rows share, so a row states just what differs. The table itself is
 * constant; texts, colours and enabled states that vary while the dialog is open are set on the
 * widgets, found by the ids given here.
 */
#include "mosaic/window/mosaic_setup_table.h"

#include "mosaic/mosaic_setup_ids.h"

namespace tarvik {

namespace {

namespace ids = mosaic_setup;
using K = ControlKind;

// Frames and corner marks that nothing addresses.
constexpr ControlId kNoId = -1;

// Takes the control by value and colours that copy, so it can wrap a braced row or another
// builder's result, as SumLimit does with Label.
constexpr ControlSpec Coloured(ControlSpec control, Rgb colour) {
  control.background = colour;
  return control;
}
// For the title bar strip and the four resolution radios. Out5 to Out12 start enabled here, as
// their use depends on the processor, which the dialog deals with at run time.
constexpr ControlSpec Disabled(ControlSpec control) {
  control.disabled = true;
  return control;
}
// A plain box filled with a colour: preview frames, window rectangles, swatches.
constexpr ControlSpec Box(ControlId id, int x, int y, int width, int height, Rgb colour) {
  return Coloured({id, K::Label, "", x, y, width, height}, colour);
}
// The legend rows pass the same colour constants as the edit boxes and preview boxes, so changing
// a constant changes both and the legend stays true.
constexpr ControlSpec Swatch(ControlId id, int x, int y, Rgb colour) {
  return Box(id, x, y, 15, 13, colour);
}

// Each row of the input and output groups: label, edit box, lower bound, Saving button.
constexpr int kLabelWidth = 70;
// A bound starts at x = 120 and ends at 146, just left of the Saving buttons at 147 and 148. Its
// text is for display; no row enforces it.
constexpr int kBoundWidth = 26;
constexpr ControlSpec Label(ControlId id, std::string_view text, int x, int y, int width) {
  return {id, K::Label, text, x, y, width, 8};
}
// Spans x = 83 to 117, between a label ending at 81 or 82 and a bound starting at 120. The applied
// colour matches the dialog's pending flags, which start false.
constexpr ControlSpec EditBox(ControlId id, int y) {
  return Coloured({id, K::Edit, "", 83, y, 34, 12}, kAppliedColour);
}
constexpr ControlSpec Saving(ControlId id, int x, int y) {
  return {id, K::Button, "Saving", x, y, 28, 12};
}
// The text starts empty because the limit follows from the device's resolution, which the table
// does not know. It spans x = 131 to 179, between the rule's label ending at 129 and the frame's
// edge at 183.
constexpr ControlSpec SumLimit(ControlId id, int y) {
  return Coloured(Label(id, "", 131, y, 48), kAppliedColour);
}

// Coordinates count from the dialog's corner, not the enclosing group: the input group starts at
// (5, 92) and its first edit box at (83, 110), so moving a group means moving each row in it.
// Array positions carry meaning: channel radio 0 is Out1 and 11 is Out12, but mode radio 0 is
// Mode0; resolution radios follow kResolutions. An edit box and its Saving button share an index,
// 0 to 3 for input, 4 to 7 for output, ordered width, height, horizontal start, vertical start: 6
// is Out_Hori_Start.
constexpr ControlSpec kControls[] = {
    {ids::kTitle, K::CenteredLabel, "Mosaic setup", 68, 6, 190, 24},
    {ids::kFileSourceBox, K::CheckBox, "Get mosaic data(file)", 262, 16, 106, 13},
    Disabled({ids::kTitleBar, K::Button, "", 5, 30, 366, 6}),

    // Out channel
    {ids::kChannelGroup, K::GroupBox, "Out Channel", 6, 39, 179, 51},
    {ids::kChannelRadios[0], K::RadioButton, "Out1", 10, 47, 32, 10},
    {ids::kChannelRadios[1], K::RadioButton, "Out2", 55, 47, 32, 10},
    {ids::kChannelRadios[2], K::RadioButton, "Out3", 104, 47, 32, 10},
    {ids::kChannelRadios[3], K::RadioButton, "Out4", 148, 47, 32, 10},
    {ids::kChannelRadios[4], K::RadioButton, "Out5", 10, 62, 32, 10},
    {ids::kChannelRadios[5], K::RadioButton, "Out6", 55, 62, 32, 10},
    {ids::kChannelRadios[6], K::RadioButton, "Out7", 104, 62, 32, 10},
    {ids::kChannelRadios[7], K::RadioButton, "Out8", 148, 62, 32, 10},
    {ids::kChannelRadios[8], K::RadioButton, "Out9", 10, 77, 32, 10},
    {ids::kChannelRadios[9], K::RadioButton, "Out10", 55, 77, 36, 10},
    {ids::kChannelRadios[10], K::RadioButton, "Out11", 104, 77, 36, 10},
    {ids::kChannelRadios[11], K::RadioButton, "Out12", 148, 77, 32, 10},

    // Mosaic mode
    {ids::kModeGroup, K::GroupBox, "Mosaic", 192, 39, 87, 51},
    {ids::kModeRadios[0], K::RadioButton, "Mode0", 200, 47, 37, 10},
    {ids::kModeRadios[1], K::RadioButton, "Mode1", 200, 62, 37, 10},
    {ids::kModeRadios[2], K::RadioButton, "Mode2", 200, 77, 37, 10},

    // Resolution: shown, never chosen.
    {ids::kResolutionGroup, K::GroupBox, "In_Out_Resolution", 285, 39, 86, 51},
    Disabled({ids::kResolutionRadios[0], K::RadioButton, "1024X768", 292, 47, 61, 10}),
    Disabled({ids::kResolutionRadios[1], K::RadioButton, "1280X1024", 292, 57, 61, 10}),
    Disabled({ids::kResolutionRadios[2], K::RadioButton, "1600X1200", 292, 68, 61, 10}),
    Disabled({ids::kResolutionRadios[3], K::RadioButton, "1920X1080", 292, 79, 61, 10}),

    // Input window
    {ids::kInputGroup, K::GroupBox, "Input", 5, 92, 366, 102},
    Label(ids::kInputWidthLabel, "In_Hori_Width:", 11, 113, kLabelWidth),
    Label(ids::kInputHeightLabel, "In_Vert_Height:", 11, 132, kLabelWidth),
    Label(ids::kInputHStartLabel, "In_Hori_Start:", 11, 150, kLabelWidth),
    Label(ids::kInputVStartLabel, "In_Vert_Start:", 11, 168, kLabelWidth),
    EditBox(ids::kEditBoxes[0], 110),
    EditBox(ids::kEditBoxes[1], 129),
    EditBox(ids::kEditBoxes[2], 148),
    EditBox(ids::kEditBoxes[3], 166),
    Label(ids::kInputWidthBound, ">=128", 120, 112, kBoundWidth),
    Label(ids::kInputHeightBound, ">=128", 120, 131, kBoundWidth),
    Label(ids::kInputHStartBound, ">= 0", 120, 149, kBoundWidth),
    Label(ids::kInputVStartBound, ">= 0", 120, 168, kBoundWidth),
    Saving(ids::kSavingButtons[0], 148, 110),
    Saving(ids::kSavingButtons[1], 148, 129),
    Saving(ids::kSavingButtons[2], 148, 148),
    Saving(ids::kSavingButtons[3], 148, 166),
    Box(ids::kInputFrame, 220, 104, 141, 76, kBackgroundColour),
    Box(ids::kInputRect, 231, 109, 50, 34, kInputColour),
    Label(ids::kInputOrigin, "(0,0)", 195, 98, 17),
    Label(kNoId, "__l", 212, 97, 8),
    Label(ids::kInputCorner, "", 324, 184, 45),

    // Output window
    {ids::kOutputGroup, K::GroupBox, "Output", 5, 197, 366, 102},
    Label(ids::kOutputWidthLabel, "Out_Hori_Width:", 12, 218, kLabelWidth),
    Label(ids::kOutputHeightLabel, "Out_Vert_Height:", 12, 237, kLabelWidth),
    Label(ids::kOutputHStartLabel, "Out_Hori_Start:", 12, 255, kLabelWidth),
    Label(ids::kOutputVStartLabel, "Out_Vert_Start:", 12, 272, kLabelWidth),
    EditBox(ids::kEditBoxes[4], 215),
    EditBox(ids::kEditBoxes[5], 234),
    EditBox(ids::kEditBoxes[6], 253),
    EditBox(ids::kEditBoxes[7], 271),
    Label(ids::kOutputWidthBound, ">=128", 120, 216, kBoundWidth),
    Label(ids::kOutputHeightBound, ">=128", 120, 236, kBoundWidth),
    Label(ids::kOutputHStartBound, ">= -32", 120, 253, kBoundWidth),
    Label(ids::kOutputVStartBound, ">= -8", 120, 272, kBoundWidth),
    Saving(ids::kSavingButtons[4], 147, 215),
    Saving(ids::kSavingButtons[5], 147, 234),
    Saving(ids::kSavingButtons[6], 147, 253),
    Saving(ids::kSavingButtons[7], 147, 271),
    Box(ids::kOutputFrame, 219, 209, 141, 76, kBackgroundColour),
    Box(ids::kOutputRect, 231, 208, 47, 34, kOutputColour),
    Label(ids::kOutputOrigin, "(0,0)", 194, 202, 17),
    Label(kNoId, "__l", 211, 202, 8),
    Label(ids::kOutputCorner, "", 325, 288, 45),

    // Colour explanation: the sum rules and the legend.
    {ids::kColourGroup, K::GroupBox, "Color Explain", 5, 302, 367, 68},
    {kNoId, K::GroupBox, "", 11, 308, 172, 59},
    Label(ids::kInputWidthSumRule, "In_Hori_Width+In_Hori_Start", 17, 316, 112),
    SumLimit(ids::kInputWidthSumLimit, 316),
    Label(ids::kInputHeightSumRule, "In_Vert_Height+In_Vert_Start", 17, 330, 112),
    SumLimit(ids::kInputHeightSumLimit, 330),
    Label(ids::kOutputWidthSumRule, "Out_Hori_Width+Out_Hori_Start", 16, 343, 113),
    SumLimit(ids::kOutputWidthSumLimit, 343),
    Label(ids::kOutputHeightSumRule, "Out_Vert_Height+Out_Vert_Start", 16, 356, 113),
    SumLimit(ids::kOutputHeightSumLimit, 356),
    {kNoId, K::GroupBox, "", 193, 308, 172, 59},
    Swatch(ids::kPendingSwatch, 242, 315, kPendingColour),
    Label(ids::kPendingLegend, "Not Saved", 206, 318, 35),
    Swatch(ids::kAppliedSwatch, 334, 315, kAppliedColour),
    Label(ids::kAppliedLegend, "Saved", 297, 318, 36),
    Swatch(ids::kInputSwatch, 242, 330, kInputColour),
    Label(ids::kInputLegend, "Input_Area", 199, 332, 42),
    Swatch(ids::kOutputSwatch, 334, 330, kOutputColour),
    Label(ids::kOutputLegend, "Output_Area", 288, 332, 45),
    Swatch(ids::kBackgroundSwatch, 242, 344, kBackgroundColour),
    Label(ids::kBackgroundLegend, "Bg_Area", 206, 346, 35),

    // Information line and the buttons of the whole dialog.
    Label(ids::kInfoLabel, "Info", 7, 377, 15),
    {ids::kInfoLine, K::ReadOnlyEdit, "", 23, 374, 233, 15},
    {ids::kRefreshButton, K::Button, "Refresh", 267, 374, 34, 15},
    {ids::kSaveButton, K::Button, "Save", 303, 374, 34, 15},
    {ids::kExitButton, K::Button, "Exit", 339, 374, 34, 15},
};

}  // namespace

// The description has static lifetime, so the returned reference stays valid for the whole run.
const DialogSpec& MosaicSetupSpec() {
  // The size 379 by 391 leaves a small margin: the Exit button ends at x = 373 and the bottom row
  // at y = 389.
  static constexpr DialogSpec kSpec{"Mosaic setup", 379, 391, kControls};
  return kSpec;
}

}  // namespace tarvik
