#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace tarvik::remote {

// Which Host a request may name and which Origin a browser page may come from. A page of
// another site that the operator's browser opens can reach the server (on loopback too, by a
// name of its own that resolves to our address): only the names the program listens as are
// taken, so that such a page never reads or drives it.
class HostRule {
 public:
  // `address`: the one listened on (0.0.0.0 for every address of the machine); `names`: more
  // names the operator lists (AllowedHosts).
  HostRule(std::string address, std::vector<std::string> names);

  // A Host header's value ("127.0.0.1:9600", "localhost", "[::1]:9600"): the listened address,
  // any address of the machine when it listens on all, localhost, or a listed name. An address
  // cannot be made to point elsewhere, so any address is taken when every one is listened on.
  bool Allows(std::string_view host) const;
  // No Origin (a tool, not a browser), or the page's own: "http://" and the request's Host.
  static bool SameOrigin(std::string_view origin, std::string_view host);

 private:
  std::string address_;
  std::vector<std::string> names_;  // in small letters
};

}  // namespace tarvik::remote
