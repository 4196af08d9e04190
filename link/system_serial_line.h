#pragma once

#include <cstdio>
#include <memory>
#include <string>

#include "link/serial_line.h"
#include "platform/clock.h"

namespace tarvik {

// The serial line of this system (link/linux/, link/windows/), as SerialPort describes it.
// `proc` is where a Linux system's process table is mounted; Windows has none.
std::unique_ptr<SerialLine> MakeSystemSerialLine(const Clock& clock, std::FILE* out,
                                                 std::string proc);

}  // namespace tarvik
