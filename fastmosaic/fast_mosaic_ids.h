#pragma once

#include <array>

#include "mosaic/geometry_field.h"
#include "platform/control_view.h"

// Control ids of the Fast Mosaic dialog, grouped as its control table is. The controls of the
// preview grid's cells are made at run time; their ids are in fastmosaic/preview_layout.h.
namespace tarvik::fast_mosaic {

// The window's caption is addressed like a control.
inline constexpr ControlId kCaption = 0;

// Mosaic mode: Mode0 to Mode2.
inline constexpr ControlId kModeGroup = 1279;
inline constexpr std::array<ControlId, 3> kModeRadios{1116, 1120, 1124};

// The device's output windows, by model code 1 to 4; always disabled, they only show it.
inline constexpr ControlId kOutWindowGroup = 1280;
inline constexpr std::array<ControlId, 4> kOutWindowRadios{1119, 1121, 1125, 1126};

// The grid: the presets in the order of kSplicePresets, and rows by columns typed.
inline constexpr ControlId kLayoutGroup = 1281;
inline constexpr std::array<ControlId, 8> kPresetRadios{1109, 1110, 1111, 1112,
                                                        1113, 1114, 1115, 1118};
inline constexpr ControlId kRowLabel = 1282;
inline constexpr ControlId kColumnLabel = 1283;
inline constexpr ControlId kRowBox = 1223;
inline constexpr ControlId kColumnBox = 1224;
inline constexpr ControlId kOkButton = 1225;
// Controls nobody addresses: the frames round the presets and round the two boxes, and the "X"
// between the boxes. Negative, so that they never meet a numbered control.
inline constexpr ControlId kPresetFrame = -1;
inline constexpr ControlId kGridBoxFrame = -2;
inline constexpr ControlId kTimesLabel = -3;

// The preview group holds the cells of the grid.
inline constexpr ControlId kPreviewGroup = 1273;

// The values of the selected screen.
inline constexpr ControlId kMosaicGroup = 1274;
inline constexpr ControlId kResolutionGroup = 1275;
inline constexpr ControlId kResolutionList = 1244;  // always disabled: it only shows it
inline constexpr ControlId kAutoCalculateButton = 1263;
inline constexpr ControlId kInputGroup = 1276;
inline constexpr ControlId kOutputGroup = 1277;
inline constexpr ControlId kInputSetButton = 1253;
inline constexpr ControlId kOutputSetButton = 1262;
inline constexpr std::array<ControlId, 4> kInputLabels{1068, 1069, 1070, 1071};
inline constexpr std::array<ControlId, 4> kOutputLabels{1149, 1150, 1151, 1152};
inline constexpr ControlId kInputCalculatedHead = 1072;
inline constexpr ControlId kInputAdjustedHead = 1073;
inline constexpr ControlId kOutputCalculatedHead = 1153;
inline constexpr ControlId kOutputAdjustedHead = 1180;
// The "+" between the two boxes of each field, input rows then output rows.
inline constexpr std::array<ControlId, 8> kPlusLabels{1075, 1091, 1092, 1148,
                                                      1181, 1182, 1183, 1197};
// The frames round the columns of boxes: input Calculated, input Adjusted, output Calculated,
// output Adjusted.
inline constexpr std::array<ControlId, 4> kColumnFrames{1205, 1206, 1212, 1284};

// Each field's Calculated box, its Adjusted box and the arrows that step the Adjusted box, in
// the order of GeometryField.
struct FieldBoxes {
  GeometryField field;
  ControlId calculated;
  ControlId adjusted;
  ControlId arrows;
};
inline constexpr std::array<FieldBoxes, kGeometryFields> kFieldBoxes{{
    {GeometryField::InputWidth, 1245, 1246, 1265},
    {GeometryField::InputHeight, 1247, 1248, 1266},
    {GeometryField::InputHStart, 1249, 1250, 1267},
    {GeometryField::InputVStart, 1251, 1252, 1268},
    {GeometryField::OutputWidth, 1254, 1255, 1269},
    {GeometryField::OutputHeight, 1256, 1257, 1270},
    {GeometryField::OutputHStart, 1258, 1259, 1271},
    {GeometryField::OutputVStart, 1260, 1261, 1272},
}};

inline constexpr ControlId kDetectButton = 1264;
inline constexpr ControlId kExitButton = 2;

// What Detect and a mode change disable while they run, and what stays disabled until a Detect
// has succeeded: the presets, the mode buttons and OK.
inline constexpr std::array<ControlId, 12> kLayoutControls{
    // the presets
    1109, 1110, 1111, 1112, 1113, 1114, 1115, 1118,
    // the mode buttons and OK
    1116, 1120, 1124, kOkButton};

// The controls that keep their distance from the window's bottom edge when the window grows,
// besides the boxes and arrows of kFieldBoxes.
inline constexpr std::array<ControlId, 34> kLowerControls{
    kExitButton, kDetectButton, kMosaicGroup, kResolutionGroup, kInputGroup, kOutputGroup,
    kResolutionList, kAutoCalculateButton,
    // labels, column heads and the "+" labels
    1068, 1069, 1070, 1071, 1072, 1073, 1075, 1091, 1092, 1148, 1149, 1150, 1151, 1152, 1153, 1180,
    1181, 1182, 1183, 1197,
    // the Set buttons and the frames round the columns of boxes
    kInputSetButton, kOutputSetButton, 1205, 1206, 1212, 1284};

}  // namespace tarvik::fast_mosaic
