#pragma once

#include <vector>

#include <nlohmann/json.hpp>

#include "link/serial_port_list.h"

namespace tarvik::remote {

// The system's serial ports as the window's port list describes them:
// {"ports":[{"path":"/dev/ttyUSB0","com":"","maker":...,"model":...,"serial_number":...,
//            "description":{"zh":...,"en":...}},...]}. `com` is the COM name that opens the
// port, empty when none does. `texts` are the window's words for the connection group: `group`,
// `port`, `connect`, `disconnect`, each {"zh":...,"en":...}.
nlohmann::json PortsJson(const std::vector<SerialPortEntry>& ports);

}  // namespace tarvik::remote
