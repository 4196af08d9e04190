#pragma once

#include <string>
#include <vector>

#include "link/serial_port_list.h"

namespace tarvik {

// What Windows keeps of a port: its name, and for a device of the ports class what the device
// manager shows of it. Read on Windows (link/windows/), made sense of here, on either system.
struct ComPortRecord {
  std::string port_name;      // "COM5": the PortName value of the device's key, or SERIALCOMM's
  std::string friendly_name;  // "USB Serial Port (COM5)"; empty where SERIALCOMM alone names it
  std::string maker;          // the driver's maker: "FTDI", "(Standard port types)"
  // "USB\VID_067B&PID_2303\0123", "FTDIBUS\VID_0403+PID_6001+A10K3YZA\0000", "ACPI\PNP0501\1"
  std::string instance_id;
};

// The port list of the records: the COM ports (no printer ports), each once (a device's record
// before SERIALCOMM's bare name), in natural name order, COM2 before COM10. The model is the
// friendly name without its " (COMn)"; the maker is the driver's, unless that names none (a
// generic one in parentheses, Microsoft's); a USB adapter without one is named by its USB id, as
// on Linux, and the
// instance id gives its serial number where the adapter has one.
std::vector<SerialPortEntry> PortsOfRecords(const std::vector<ComPortRecord>& records);

}  // namespace tarvik
