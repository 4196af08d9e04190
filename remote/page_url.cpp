/*
 * Builds the page's and a tool's URLs by joining the parts as given, neither checked nor escaped.
 */
#include "remote/page_url.h"

#include "remote/remote_settings.h"

namespace tarvik {

std::string LocalPageAddress(std::string_view listen_address) {
  return listen_address == kEveryAddress ? std::string(remote::kLoopback)
                                         : std::string(listen_address);
}

std::string PageUrl(std::string_view address, std::string_view port, std::string_view token) {
  std::string url = "http://";
  url.append(address).append(":").append(port).append("/");
  if (!token.empty()) url.append("#token=").append(token);
  return url;
}

// Without a token PageUrl ends in "/", so the path added here must start without one.
std::string ToolUrl(std::string_view address, std::string_view port) {
  return PageUrl(address, port, {}) + "api/v1/state";
}

}  // namespace tarvik
