/*
 * Reads the machine's IPv4 addresses from the system's interface list, and picks from such a list
 * the ones a phone can use for a given listening address. A failed system call gives an empty
 * list, the same as no network.
 */
#include "remote/window/page_address.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <netinet/in.h>

#include <algorithm>

#include "remote/remote_settings.h"

namespace tarvik {

std::vector<NetworkAddress> MachineAddresses() {
  std::vector<NetworkAddress> found;
  ifaddrs* list = nullptr;
  if (::getifaddrs(&list) != 0) return found;
  for (const ifaddrs* entry = list; entry != nullptr; entry = entry->ifa_next) {
    // The system may list an interface without an address; IPv6 entries are passed over too.
    if (entry->ifa_addr == nullptr || entry->ifa_addr->sa_family != AF_INET) continue;
    if ((entry->ifa_flags & IFF_UP) == 0 || (entry->ifa_flags & IFF_LOOPBACK) != 0) continue;
    char text[INET_ADDRSTRLEN] = "";
    const auto* ipv4 = reinterpret_cast<const sockaddr_in*>(entry->ifa_addr);
    if (::inet_ntop(AF_INET, &ipv4->sin_addr, text, sizeof text) == nullptr) continue;
    NetworkAddress address{entry->ifa_name, text};
    // The same interface and address are listed once, in the system's order.
    if (std::find(found.begin(), found.end(), address) == found.end())
      found.push_back(std::move(address));
  }
  ::freeifaddrs(list);
  return found;
}

std::vector<NetworkAddress> PhoneAddresses(std::string_view listen_address,
                                           const std::vector<NetworkAddress>& machine) {
  const std::string address(listen_address);
  if (address.empty() || remote::IsLoopback(address)) return {};
  if (listen_address == kEveryAddress) return machine;
  const auto known = std::find_if(machine.begin(), machine.end(), [&](const NetworkAddress& own) {
    return own.address == address;
  });
  // An address the machine does not have at present is still offered, only without an interface
  // name.
  return {known != machine.end() ? *known : NetworkAddress{"", address}};
}

}  // namespace tarvik
