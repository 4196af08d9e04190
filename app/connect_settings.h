#pragma once

#include <cstdint>
#include <optional>

#include "platform/private_profile.h"

namespace tarvik {

// Section CONNECT of the settings file.
struct ConnectSettings {
  bool connect_flag = false;      // connect at start-up
  bool start_timer_flag = false;  // start the timer after that connect
  std::uint8_t device_id = 0;
};

// The settings as read, and what reading the file came to.
struct LoadedConnectSettings {
  ConnectSettings settings;
  ProfileResult read;
};
// Missing file or keys read as 0, and so does a file that cannot be read; a DeviceID is cut to
// its low byte.
LoadedConnectSettings LoadConnectSettings(const PrivateProfile& profile);
// ConnectFlag, StartTimerFlag and DeviceID, in that order, as one replacement of the file. When
// it fails, the file is as it was.
ProfileResult SaveConnectSettings(const PrivateProfile& profile, const ConnectSettings& settings);

// How the device id list and radios show a device id from the settings file at start-up.
struct DeviceIdSelection {
  int list_index = -1;       // -1: no item (id 0)
  std::optional<int> radio;  // "1".."6", or none
};
DeviceIdSelection SelectionForDeviceId(std::uint8_t device_id);

}  // namespace tarvik
