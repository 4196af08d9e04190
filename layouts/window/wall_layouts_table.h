#pragma once

#include "platform/qt/control_table.h"

namespace tarvik {

// The Wall layouts dialog, in English; the dialog sets the texts of its language when it opens.
const DialogSpec& WallLayoutsSpec();

}  // namespace tarvik
