#pragma once

#include "platform/qt/control_table.h"

namespace tarvik {

// The main window, dialog 102: every control at its place, with the template's English texts
// and the state the window opens with.
const DialogSpec& MainWindowSpec();

}  // namespace tarvik
