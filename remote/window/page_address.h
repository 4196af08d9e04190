#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "remote/page_url.h"

namespace tarvik {

// An IPv4 address of this machine and the interface that has it.
struct NetworkAddress {
  std::string interface;
  std::string address;
  bool operator==(const NetworkAddress&) const = default;
};

// The machine's IPv4 addresses that another device could reach: interfaces up, loopback left out.
std::vector<NetworkAddress> MachineAddresses();

// Where a phone reaches a server that listens on `listen_address`: each of `machine` for the
// address that means all of them, else that address (named by its interface when `machine`
// has it). None on loopback: a phone cannot reach it there.
std::vector<NetworkAddress> PhoneAddresses(std::string_view listen_address,
                                           const std::vector<NetworkAddress>& machine);

}  // namespace tarvik
