/*
 * Lays out the window's fixed controls as one compile-time table, which FastMosaicDialogSpec hands
 * out with the title and window size. Small helpers build the repeated rows of value boxes from a
 * field number, a set of column positions and a row number. The dialog finds each control again by
 * its id, so ids and control kinds must suit the code that uses them. The cells of the preview are
 * not in the table, as their number changes with the grid.
 */
#include "fastmosaic/window/fast_mosaic_dialog_table.h"

#include "fastmosaic/fast_mosaic_ids.h"

namespace tarvik {

namespace {

namespace ids = fast_mosaic;
using K = ControlKind;

// Works on its own copy of the entry, so an entry can be wrapped where it stands in the table.
constexpr ControlSpec Disabled(ControlSpec control) {
  control.disabled = true;
  return control;
}

// The four rows of value boxes, and the x of each column.
constexpr int kRowY[] = {213, 230, 248, 267};
// The labels have their own heights and do not follow kRowY by a fixed step: the offsets are 6, 5,
// 5 and 3. Moving a row means changing both arrays.
constexpr int kLabelY[] = {219, 235, 253, 270};
// Left edges of the five parts of a row. One set serves all four rows of a side, which keeps the
// columns straight.
struct SideColumns {
  int label, calculated, plus, adjusted, arrows;
};
// A row runs from the label at 10 to the arrows, which end at 138 + 10 = 148. The Adjusted box
// ends at 118 + 21 = 139, so the arrows overlap its edge by one unit.
constexpr SideColumns kInputColumns{10, 72, 107, 118, 138};
// Each value is the input one plus 186, the same shift as between the two group boxes at x 8 and
// 194. Moving one side means moving its group, frames, heads and Set button too.
constexpr SideColumns kOutputColumns{196, 258, 293, 304, 324};

// A field's row: its Calculated box, "+", its Adjusted box and the arrows; the boxes are
// disabled text boxes that the dialog fills.
constexpr ControlSpec CalculatedBox(int field, const SideColumns& x, int row) {
  // `field` picks the ids and `row` the height, and they differ on the output side: field 5 stands
  // in row 1, so its box is at x 258, y 230. The table is constexpr, so an index beyond an array
  // fails to compile.
  return Disabled(
      {ids::kFieldBoxes[field].calculated, K::Edit, "0", x.calculated, kRowY[row], 26, 14});
}
// Narrower than the Calculated box, 21 against 26, to leave room for the arrows beside it.
constexpr ControlSpec AdjustedBox(int field, const SideColumns& x, int row) {
  return Disabled({ids::kFieldBoxes[field].adjusted, K::Edit, "0", x.adjusted, kRowY[row], 21, 14});
}
// Not disabled, unlike the boxes: the arrows are how the operator changes an adjustment.
constexpr ControlSpec Arrows(int field, const SideColumns& x, int row) {
  return {ids::kFieldBoxes[field].arrows, K::UpDown, "", x.arrows, kRowY[row], 10, 14};
}
constexpr ControlSpec Plus(int field, const SideColumns& x, int row) {
  // The sign is 8 high and the boxes 14, so an offset of (14 - 8) / 2 = 3 centres it on its row.
  return {ids::kPlusLabels[field], K::Label, "+", x.plus, kRowY[row] + 3, 6, 8};
}

// All positions count from the window's corner, also for controls inside a group box, so moving a
// group means moving its contents by the same amount. The font decides how many pixels a unit
// becomes. Entries in Disabled wait for the dialog to enable or fill them. Fields 0 to 3 form the
// input side and 4 to 7 the output side, and this numbering must agree with kFieldBoxes.
constexpr ControlSpec kControls[] = {
    // Mosaic mode and the device's output windows
    {ids::kModeGroup, K::GroupBox, "Mode", 4, 2, 64, 44},
    Disabled({ids::kModeRadios[0], K::RadioButton, "Mode0", 10, 10, 42, 10}),
    Disabled({ids::kModeRadios[1], K::RadioButton, "Mode1", 10, 23, 42, 10}),
    Disabled({ids::kModeRadios[2], K::RadioButton, "Mode2", 10, 35, 42, 10}),
    {ids::kOutWindowGroup, K::GroupBox, "Out Window", 73, 2, 64, 44},
    Disabled({ids::kOutWindowRadios[0], K::RadioButton, "4", 79, 13, 25, 10}),
    Disabled({ids::kOutWindowRadios[1], K::RadioButton, "8", 108, 13, 25, 10}),
    Disabled({ids::kOutWindowRadios[2], K::RadioButton, "12", 79, 29, 25, 10}),
    Disabled({ids::kOutWindowRadios[3], K::RadioButton, "16", 108, 29, 25, 10}),

    // The grid: presets, or rows by columns typed and checked by OK
    {ids::kLayoutGroup, K::GroupBox, "Layout", 141, 2, 238, 44},
    {ids::kPresetFrame, K::GroupBox, "", 147, 8, 136, 36},
    Disabled({ids::kPresetRadios[0], K::RadioButton, "1X1", 150, 16, 28, 10}),
    Disabled({ids::kPresetRadios[1], K::RadioButton, "1X2", 184, 16, 28, 10}),
    Disabled({ids::kPresetRadios[2], K::RadioButton, "1X3", 218, 16, 28, 10}),
    Disabled({ids::kPresetRadios[3], K::RadioButton, "1X4", 254, 16, 28, 10}),
    Disabled({ids::kPresetRadios[4], K::RadioButton, "2X1", 150, 32, 28, 10}),
    Disabled({ids::kPresetRadios[5], K::RadioButton, "2X2", 184, 32, 28, 10}),
    Disabled({ids::kPresetRadios[6], K::RadioButton, "3X1", 218, 32, 28, 10}),
    Disabled({ids::kPresetRadios[7], K::RadioButton, "4X1", 254, 32, 28, 10}),
    {ids::kGridBoxFrame, K::GroupBox, "", 286, 8, 88, 36},
    {ids::kRowLabel, K::Label, "Row", 292, 16, 24, 8},
    {ids::kColumnLabel, K::Label, "Column", 319, 16, 30, 8},
    {ids::kRowBox, K::Edit, "", 292, 26, 20, 14},
    {ids::kTimesLabel, K::Label, "X", 314, 29, 6, 8},
    {ids::kColumnBox, K::Edit, "", 322, 26, 20, 14},
    Disabled({ids::kOkButton, K::Button, "OK", 343, 26, 29, 14}),

    // The preview: the dialog makes its cells
    {ids::kPreviewGroup, K::GroupBox, "", 4, 48, 375, 109},

    // The selected screen's windows
    {ids::kMosaicGroup, K::GroupBox, "Mosaic", 4, 158, 375, 134},
    {ids::kResolutionGroup, K::GroupBox, "Resolution", 8, 165, 181, 27},
    Disabled({ids::kResolutionList, K::DropDownList, "", 39, 176, 116, 60}),
    {ids::kAutoCalculateButton, K::Button, "Auto Calculate", 194, 173, 72, 17},

    {ids::kInputGroup, K::GroupBox, "Input（WindowID：OUT0）", 8, 192, 181, 95},
    {ids::kColumnFrames[0], K::GroupBox, "", 66, 197, 38, 86},
    {ids::kColumnFrames[1], K::GroupBox, "", 114, 197, 38, 86},
    {ids::kInputCalculatedHead, K::Label, "Calculated", 68, 203, 36, 8},
    {ids::kInputAdjustedHead, K::Label, "Adjusted", 119, 203, 32, 8},
    {ids::kInputLabels[0], K::Label, "InputWidth", kInputColumns.label, kLabelY[0], 56, 8},
    {ids::kInputLabels[1], K::Label, "InputHeight", kInputColumns.label, kLabelY[1], 56, 8},
    {ids::kInputLabels[2], K::Label, "HorizontalStart", kInputColumns.label, kLabelY[2], 56, 8},
    {ids::kInputLabels[3], K::Label, "VerticalStart", kInputColumns.label, kLabelY[3], 56, 8},
    CalculatedBox(0, kInputColumns, 0),
    Plus(0, kInputColumns, 0),
    AdjustedBox(0, kInputColumns, 0),
    Arrows(0, kInputColumns, 0),
    CalculatedBox(1, kInputColumns, 1),
    Plus(1, kInputColumns, 1),
    AdjustedBox(1, kInputColumns, 1),
    Arrows(1, kInputColumns, 1),
    CalculatedBox(2, kInputColumns, 2),
    Plus(2, kInputColumns, 2),
    AdjustedBox(2, kInputColumns, 2),
    Arrows(2, kInputColumns, 2),
    CalculatedBox(3, kInputColumns, 3),
    Plus(3, kInputColumns, 3),
    AdjustedBox(3, kInputColumns, 3),
    Arrows(3, kInputColumns, 3),
    Disabled({ids::kInputSetButton, K::Button, "Set", 157, 267, 29, 14}),

    {ids::kOutputGroup, K::GroupBox, "Output（WindowID：OUT0）", 194, 192, 181, 95},
    {ids::kColumnFrames[2], K::GroupBox, "", 252, 197, 38, 86},
    {ids::kColumnFrames[3], K::GroupBox, "", 300, 197, 38, 86},
    {ids::kOutputCalculatedHead, K::Label, "Calculated", 254, 203, 36, 8},
    {ids::kOutputAdjustedHead, K::Label, "Adjusted", 304, 203, 32, 8},
    {ids::kOutputLabels[0], K::Label, "OutputWidth", kOutputColumns.label, kLabelY[0], 56, 8},
    {ids::kOutputLabels[1], K::Label, "OutputHeight", kOutputColumns.label, kLabelY[1], 56, 8},
    {ids::kOutputLabels[2], K::Label, "HorizontalStart", kOutputColumns.label, kLabelY[2], 56, 8},
    {ids::kOutputLabels[3], K::Label, "VerticalStart", kOutputColumns.label, kLabelY[3], 56, 8},
    CalculatedBox(4, kOutputColumns, 0),
    Plus(4, kOutputColumns, 0),
    AdjustedBox(4, kOutputColumns, 0),
    Arrows(4, kOutputColumns, 0),
    CalculatedBox(5, kOutputColumns, 1),
    Plus(5, kOutputColumns, 1),
    AdjustedBox(5, kOutputColumns, 1),
    Arrows(5, kOutputColumns, 1),
    CalculatedBox(6, kOutputColumns, 2),
    Plus(6, kOutputColumns, 2),
    AdjustedBox(6, kOutputColumns, 2),
    Arrows(6, kOutputColumns, 2),
    CalculatedBox(7, kOutputColumns, 3),
    Plus(7, kOutputColumns, 3),
    AdjustedBox(7, kOutputColumns, 3),
    Arrows(7, kOutputColumns, 3),
    Disabled({ids::kOutputSetButton, K::Button, "Set", 342, 267, 29, 14}),

    {ids::kDetectButton, K::Button, "Detect", 273, 294, 50, 14},
    {ids::kExitButton, K::Button, "Exit", 329, 294, 50, 14},
};

}  // namespace

const DialogSpec& FastMosaicDialogSpec() {
  // Static, so the returned reference stays valid for the whole run. The lowest buttons end at 294
  // + 14 = 308 of the 310 units of height; a further row needs a taller window.
  static constexpr DialogSpec kSpec{"Fast Mosaic", 384, 310, kControls};
  return kSpec;
}

}  // namespace tarvik
