#pragma once

#include "platform/control_view.h"

// Control ids of the Wall layouts dialog, grouped as its control table is.
namespace tarvik::wall_layouts {

// The named layouts and what can be done with one.
inline constexpr ControlId kListGroup = 1501;
inline constexpr ControlId kLayoutList = 1502;
inline constexpr ControlId kRecallButton = 1503;
inline constexpr ControlId kCompareButton = 1504;
inline constexpr ControlId kOpenFileButton = 1505;
inline constexpr ControlId kSaveFileButton = 1506;

// Reading the wall into a new layout.
inline constexpr ControlId kNameLabel = 1510;
inline constexpr ControlId kNameBox = 1511;
inline constexpr ControlId kReadSaveButton = 1512;

// What differs, what was sent.
inline constexpr ControlId kDifferencesGroup = 1520;
inline constexpr ControlId kDifferenceList = 1521;

// The operation under way, the information line and the buttons of the whole dialog.
inline constexpr ControlId kProgressText = 1530;
inline constexpr ControlId kProgressBar = 1531;
inline constexpr ControlId kCancelButton = 1532;
inline constexpr ControlId kInfoLabel = 1533;
inline constexpr ControlId kInfoLine = 1534;
inline constexpr ControlId kExitButton = 1535;

}  // namespace tarvik::wall_layouts
