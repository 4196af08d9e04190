#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace tarvik {

// The device file a port name opens: a name containing '/' is a path, taken as typed; "COMn"
// (n >= 1, no leading zero) is /dev/ttyS(n-1), as Windows emulation layers on Linux number them.
// Empty when the name names no device.
std::string SerialDevicePath(std::string_view name);

// The serial device the kernel has, found at start-up for the port list: a /dev path, or empty
// when there is none. Of several the last wins: the /dev/serial/by-id entries first, then the
// ports in /sys/class/tty, both in natural name order, so a plugged USB adapter is the answer.
std::string FindSerialPort();
// The same search under other roots than /dev and /sys.
std::string FindSerialPortIn(const std::filesystem::path& dev_root,
                             const std::filesystem::path& sys_root);

}  // namespace tarvik
