#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace tarvik {

// The device file a port name opens: a name containing '/' is a path, taken as typed; "COMn"
// (n >= 1, no leading zero) is /dev/ttyS(n-1), as Windows emulation layers on Linux number them.
// Empty when the name names no device.
std::string SerialDevicePath(std::string_view name);
// The other way: the "COMn" name that opens `device`, a /dev/ttyS node (of `dev_root`) or a COM
// name itself (as Windows lists its ports); empty when no COM name opens it.
std::string ComPortName(const std::filesystem::path& device,
                        const std::filesystem::path& dev_root = "/dev");

// A serial device the kernel has, with what the system knows of the adapter behind it.
struct SerialPortEntry {
  std::string path;  // the device node, /dev/ttyUSB0; on Windows the port's name, COM5
  // A USB adapter's own maker, model and serial number strings; empty where it has none. Without
  // them the model is the adapter's USB id ("USB 0403:6001"), or the name udev gave its
  // /dev/serial/by-id link with spaces for underscores.
  std::string maker;
  std::string model;
  std::string serial_number;

  bool operator==(const SerialPortEntry&) const = default;
};

// The serial ports the system has (link/linux/, link/windows/). Linux: the devices the kernel
// has, each once: the /dev/serial/by-id entries resolved, then the ports in /sys/class/tty with a
// line behind them, both in natural name order, a device seen twice at its later place. Windows:
// the COM ports (their names as paths), as link/com_port_records.h makes sense of them.
std::vector<SerialPortEntry> ListSerialPorts();
// Linux's under other roots than /dev and /sys.
std::vector<SerialPortEntry> ListSerialPortsIn(const std::filesystem::path& dev_root,
                                               const std::filesystem::path& sys_root);

// The port the port list shows at start-up: the last of `ports` (of ListSerialPorts), so a
// plugged USB adapter is the answer; empty when there is none.
std::string FindSerialPort(const std::vector<SerialPortEntry>& ports);

// The order of the names in the search: "ttyUSB2" before "ttyUSB10", as runs of digits compare
// by value ("ttyS01" and "ttyS1" are equivalent).
bool NaturalLess(std::string_view a, std::string_view b);

}  // namespace tarvik
