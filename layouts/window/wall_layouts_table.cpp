#include "layouts/window/wall_layouts_table.h"

#include "layouts/wall_layouts_ids.h"

namespace tarvik {

namespace {

namespace ids = wall_layouts;
using K = ControlKind;

constexpr ControlSpec Disabled(ControlSpec control) {
  control.disabled = true;
  return control;
}

constexpr ControlSpec kControls[] = {
    // The saved layouts, and what can be done with the one selected.
    {ids::kListGroup, K::GroupBox, "Saved layouts", 5, 4, 390, 120},
    {ids::kLayoutList, K::ReportList, "", 11, 15, 300, 103},
    {ids::kRecallButton, K::Button, "Put back", 318, 15, 70, 15},
    {ids::kCompareButton, K::Button, "Compare", 318, 34, 70, 15},
    {ids::kOpenFileButton, K::Button, "Open file...", 318, 84, 70, 15},
    {ids::kSaveFileButton, K::Button, "Save to file...", 318, 103, 70, 15},

    // The wall, read into a new layout.
    {ids::kNameLabel, K::Label, "Name:", 7, 132, 30, 8},
    {ids::kNameBox, K::Edit, "", 38, 129, 200, 13},
    {ids::kReadSaveButton, K::Button, "Read wall and save", 244, 128, 90, 15},

    // What differs, what was sent.
    {ids::kDifferencesGroup, K::GroupBox, "Differences", 5, 148, 390, 110},
    {ids::kDifferenceList, K::ReportList, "", 11, 159, 378, 93},

    // The operation under way, the information line and the buttons of the whole dialog.
    {ids::kProgressText, K::Label, "", 7, 263, 318, 8},
    {ids::kProgressBar, K::ProgressBar, "", 7, 273, 318, 10},
    Disabled({ids::kCancelButton, K::Button, "Cancel", 332, 270, 62, 15}),
    {ids::kInfoLabel, K::Label, "Info", 7, 295, 18, 8},
    {ids::kInfoLine, K::ReadOnlyEdit, "", 27, 292, 298, 14},
    {ids::kExitButton, K::Button, "Exit", 332, 291, 62, 15},
};

}  // namespace

const DialogSpec& WallLayoutsSpec() {
  static constexpr DialogSpec kSpec{"Wall layouts", 400, 312, kControls};
  return kSpec;
}

}  // namespace tarvik
