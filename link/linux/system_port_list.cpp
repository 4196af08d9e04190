/*
 * Points the port listing at the system's own /dev and /sys.
 */
#include "link/serial_port_list.h"

namespace tarvik {

std::vector<SerialPortEntry> ListSerialPorts() {
  return ListSerialPortsIn("/dev", "/sys");
}

}  // namespace tarvik
