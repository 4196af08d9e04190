#pragma once

namespace tarvik::testing {

enum class PortKind { Tcp, Udp };

// A loopback port of that kind nothing listens on now; 0 when none could be had.
int FreePort(PortKind kind);

}  // namespace tarvik::testing
