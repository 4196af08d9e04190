#pragma once

#include "platform/qt/control_table.h"

namespace tarvik {

// The Remote control dialog in English; the dialog sets the texts of its language when it opens.
const DialogSpec& RemoteControlSpec();

}  // namespace tarvik
