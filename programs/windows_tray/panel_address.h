#pragma once

#include <string>
#include <string_view>

namespace tarvik::tray {

// Where the menu says remote control listens, "127.0.0.1:9600"; empty while it does not
// (`http_port` 0).
std::string ListeningOn(std::string_view listen_address, int http_port);

// The panel on this machine, the token in the fragment where the page takes it from.
std::string PanelUrl(std::string_view listen_address, int http_port, std::string_view token);

}  // namespace tarvik::tray
