/*
 * Builds the tray's two texts for remote control: where it listens, and the link to its page,
 * whose address passes through LocalPageAddress first.
 */
#include "programs/windows_tray/panel_address.h"

#include "remote/page_url.h"

namespace tarvik::tray {

std::string ListeningOn(std::string_view listen_address, int http_port) {
  if (http_port == 0) return {};
  return std::string(listen_address) + ":" + std::to_string(http_port);
}

std::string PanelUrl(std::string_view listen_address, int http_port, std::string_view token) {
  return PageUrl(LocalPageAddress(listen_address), std::to_string(http_port), token);
}

}  // namespace tarvik::tray
