#pragma once

#include <string>
#include <string_view>

namespace tarvik {

inline constexpr std::string_view kEveryAddress = "0.0.0.0";

// The address by which this machine reaches a server listening on `listen_address`: listening on
// every address takes loopback in too.
std::string LocalPageAddress(std::string_view listen_address);

// The browser panel's URL. The token rides in the fragment, which a browser never sends to the
// server, so it stays out of requests and whatever may log them on the way; none without a token.
std::string PageUrl(std::string_view address, std::string_view port, std::string_view token);
// The URL a tool reads the state from; it takes the token in a header, not in the URL.
std::string ToolUrl(std::string_view address, std::string_view port);

}  // namespace tarvik
