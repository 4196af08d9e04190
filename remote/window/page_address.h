#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tarvik {

// An IPv4 address of this machine and the interface that has it.
struct NetworkAddress {
  std::string interface;
  std::string address;
  bool operator==(const NetworkAddress&) const = default;
};

// The machine's IPv4 addresses that another device could reach: interfaces up, loopback left out.
std::vector<NetworkAddress> MachineAddresses();

inline constexpr std::string_view kEveryAddress = "0.0.0.0";

// Where a phone reaches a server that listens on `listen_address`: each of `machine` for the
// address that means all of them, else that address (named by its interface when `machine`
// has it). None on loopback: a phone cannot reach it there.
std::vector<NetworkAddress> PhoneAddresses(std::string_view listen_address,
                                           const std::vector<NetworkAddress>& machine);

// The browser panel's URL. The token rides in the fragment, which a browser never sends to the
// server, so it stays out of requests and whatever may log them on the way; none without a token.
std::string PageUrl(std::string_view address, std::string_view port, std::string_view token);
// The URL a tool reads the state from; it takes the token in a header, not in the URL.
std::string ToolUrl(std::string_view address, std::string_view port);

}  // namespace tarvik
