/*
 * Holds the layouts of the Program dialog, its plan pages and the plan editor as tables of id,
 * kind, text, position and size. Three functions hand them out by reference to static specs, so a
 * caller may keep the reference for the life of the program. The plan pages share one layout that
 * is filled in with each kind's ids.
 */
#include "schedule/window/program_dialog_table.h"

#include <array>

#include "schedule/plan_dialog_ids.h"
#include "schedule/plan_page.h"

namespace tarvik {

namespace {

namespace ids = plan_dialog;
using K = ControlKind;

// Each row ends with x, y, width and height: the tab control starts at 5 and is 231 wide, which
// leaves 5 free at the right of the 241 wide dialog.
constexpr ControlSpec kProgramControls[] = {
    {ids::kTabControl, K::TabControl, "", 5, 5, 231, 190},
    {ids::kExitButton, K::Button, "Exit", 184, 199, 50, 14},
};

// The list fills the page above its three buttons.
std::array<ControlSpec, 4> PageControls(PlanKind kind) {
  const PlanPageTraits& page = PageTraitsOf(kind);
  return {{
      {page.list, K::ReportList, "", 0, 0, 225, 152},
      {page.add_button, K::Button, "Add", 10, 156, 50, 14},
      {page.modify_button, K::Button, "Modify", 88, 156, 50, 14},
      {page.delete_button, K::Button, "Delete", 165, 156, 50, 14},
  }};
}

// Positions count from the dialog's corner, also for controls inside a group box: the Cut radio at
// 14, 67 lies in the group that starts at 7, 56 and ends at 77, 104.
constexpr ControlSpec kEditorControls[] = {
    {ids::kQuestionText, K::Label, "Add a plan item?", 7, 7, 150, 8},
    {ids::kDatePicker, K::DatePicker, "", 7, 19, 70, 13},
    {ids::kTimePicker, K::TimePicker, "", 83, 19, 55, 13},
    {ids::kWeekdayLabel, K::Label, "Day of week", 7, 40, 48, 8},
    {ids::kWeekdayBox, K::EditableList, "", 56, 38, 44, 90},
    {ids::kMonthDayLabel, K::Label, "Day of month", 108, 40, 52, 8},
    {ids::kMonthDayBox, K::EditableList, "", 161, 38, 38, 120},
    {ids::kOkButton, K::Button, "OK", 213, 7, 50, 14},
    {ids::kEffectGroup, K::GroupBox, "Cut/Fade", 7, 56, 70, 48},
    {ids::kCutRadio, K::RadioButton, "Cut", 14, 67, 55, 10},
    {ids::kFadeRadio, K::RadioButton, "Fade", 14, 79, 55, 10},
    {ids::kBrightnessRadio, K::RadioButton, "Brighness", 14, 91, 55, 10},
    {ids::kSourceGroup, K::GroupBox, "Source Select", 82, 56, 118, 48},
    {ids::kV1Radio, K::RadioButton, "V1", 89, 67, 33, 10},
    {ids::kV2Radio, K::RadioButton, "V2", 89, 79, 33, 10},
    {ids::kVgaRadio, K::RadioButton, "VGA", 89, 91, 33, 10},
    {ids::kDpRadio, K::RadioButton, "DP", 125, 67, 33, 10},
    {ids::kDviRadio, K::RadioButton, "DVI", 125, 79, 33, 10},
    {ids::kHdmiRadio, K::RadioButton, "HDMI", 125, 91, 36, 10},
    {ids::kSdiRadio, K::RadioButton, "SDI", 163, 67, 33, 10},
    {ids::kBrightnessGroup, K::GroupBox, "Brightness", 205, 56, 58, 48},
    {ids::kBrightnessList, K::EditableList, "", 212, 70, 44, 120},
};

}  // namespace

const DialogSpec& ProgramDialogSpec() {
  static constexpr DialogSpec kSpec{"Program", 241, 219, kProgramControls};
  return kSpec;
}

const DialogSpec& PlanPageSpec(PlanKind kind) {
  // The pages differ only in their ids.
  static const std::array<ControlSpec, 4> kControls[kPlanKinds] = {
      PageControls(PlanKind::Day), PageControls(PlanKind::Week), PageControls(PlanKind::Month),
      PageControls(PlanKind::Once)};
  // The specs refer to the rows in kControls, so those must be static as well and be built first.
  static const DialogSpec kSpecs[kPlanKinds] = {
      {"", 225, 173, kControls[0]},
      {"", 225, 173, kControls[1]},
      {"", 225, 173, kControls[2]},
      {"", 225, 173, kControls[3]},
  };
  // The kind's value is the index, so both arrays above must list the kinds in the order of
  // PlanKind.
  return kSpecs[static_cast<int>(kind)];
}

const DialogSpec& PlanEditorSpec() {
  static constexpr DialogSpec kSpec{"Add plan", 270, 110, kEditorControls};
  return kSpec;
}

}  // namespace tarvik
