#pragma once

#include "platform/qt/control_table.h"

namespace tarvik {

// The Fast Mosaic dialog, 384 x 310 dialog units, with its texts in English. The preview group's
// cells are not in it: the dialog makes them for each grid.
const DialogSpec& FastMosaicDialogSpec();

}  // namespace tarvik
