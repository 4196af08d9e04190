#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/private_profile.h"

namespace tarvik {

// Section CONNECT of the settings file.
struct ConnectSettings {
  bool connect_flag = false;      // connect at start-up
  bool start_timer_flag = false;  // start the timer after that connect
  // Frames go to this id; 0 is only the address of a device id change, never a setting.
  std::uint8_t device_id = 1;
  // The port of the last successful connect, as it stood in the port list (a by-id path stays
  // one); empty: none yet, and the key is not written.
  std::string port;
};

// The settings as read, and what reading the file came to.
struct LoadedConnectSettings {
  ConnectSettings settings;
  ProfileResult read;
};
// Missing file or keys read as 0 and an empty port, and so does a file that cannot be read; a
// DeviceID is cut to its low byte, and one that comes to 0 (or is missing) reads as 1, the id
// the window shows.
LoadedConnectSettings LoadConnectSettings(const PrivateProfile& profile);
// ConnectFlag, StartTimerFlag, DeviceID and Port (when there is one), in that order, as one
// replacement of the file. A key whose line already says its setting, as the Windows program
// reads it ("ConnectFlag \t= \t1", "DeviceID=03"), keeps its line; when every key does, nothing
// is written. When it fails, the file is as it was.
ProfileResult SaveConnectSettings(const PrivateProfile& profile, const ConnectSettings& settings);

// The port a start opens: the PORT of the command line, else the port of the last successful
// connect as the settings file keeps it (a by-id path stays one, and a path that is gone is kept:
// the adapter may come back, and another port would be the wrong device), else the system's.
std::string StartPort(const std::string& given, const std::string& remembered,
                      const std::string& system_port);

// How the device id list and radios show a device id from the settings file at start-up.
struct DeviceIdSelection {
  int list_index = -1;       // -1: no item (id 0)
  std::optional<int> radio;  // "1".."6", or none
};
DeviceIdSelection SelectionForDeviceId(std::uint8_t device_id);

}  // namespace tarvik
