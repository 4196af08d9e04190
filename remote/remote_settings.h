#pragma once

#include <string>
#include <vector>

#include "platform/private_profile.h"

namespace tarvik::remote {

inline constexpr int kDefaultHttpPort = 9600;
inline constexpr int kDefaultOscPort = 9601;
inline constexpr const char* kLoopback = "127.0.0.1";

// Section REMOTE of the settings file. Off until the operator turns it on; on loopback unless
// another address is set.
struct Settings {
  bool enabled = false;
  std::string address = kLoopback;  // HTTP, WebSocket and OSC listen here
  int http_port = kDefaultHttpPort;
  int osc_port = kDefaultOscPort;
  // OSC senders taken beyond loopback (addresses, comma-separated in the file); with an address
  // other than loopback and none listed, no OSC endpoint is opened.
  std::vector<std::string> osc_allowed;
  // Names besides its addresses and localhost that a request's Host header may give (a name the
  // venue's DNS gives this machine); comma-separated in the file, written only when it lists one.
  std::vector<std::string> allowed_hosts;
  // Where OSC feedback (every change, as OSC) goes; off while the host is empty.
  std::string feedback_host;
  int feedback_port = 0;
  bool operator==(const Settings&) const = default;
};

bool IsLoopback(const std::string& address);
// Whether the OSC endpoint opens with `settings`: beyond loopback OSC has no token, so only for
// the senders the operator named.
bool OscOpens(const Settings& settings);

struct LoadedSettings {
  Settings settings;
  ProfileResult read;
};
// Missing keys keep their defaults; a port outside 1..65535 is the default.
LoadedSettings LoadSettings(const PrivateProfile& profile);
// Every key of the section, as one replacement of the file.
ProfileResult SaveSettings(const PrivateProfile& profile, const Settings& settings);

}  // namespace tarvik::remote
