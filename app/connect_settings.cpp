#include "app/connect_settings.h"

#include <cstddef>
#include <string>
#include <string_view>

#include "platform/decimal_text.h"

namespace tarvik {

namespace {

constexpr std::string_view kSection = "CONNECT";
constexpr std::string_view kConnectFlagKey = "ConnectFlag";
constexpr std::string_view kStartTimerFlagKey = "StartTimerFlag";
constexpr std::string_view kDeviceIdKey = "DeviceID";
// The Windows program read into a buffer of 260, which holds one character less.
constexpr std::size_t kValueBuffer = 260;
constexpr int kDeviceIdRadios = 6;

// Files edited by hand on Windows were read with atoi, so "3x" is 3 and "x" is 0.
int ReadInt(const ProfileDocument& document, std::string_view key) {
  return DecimalValue(document.ReadString(kSection, key, "", kValueBuffer - 1));
}

}  // namespace

LoadedConnectSettings LoadConnectSettings(const PrivateProfile& profile) {
  const ProfileRead file = profile.Load();
  LoadedConnectSettings loaded{{}, file.result};
  ConnectSettings& settings = loaded.settings;
  settings.connect_flag = ReadInt(file.document, kConnectFlagKey) != 0;
  settings.start_timer_flag = ReadInt(file.document, kStartTimerFlagKey) != 0;
  settings.device_id = static_cast<std::uint8_t>(ReadInt(file.document, kDeviceIdKey));
  return loaded;
}

ProfileResult SaveConnectSettings(const PrivateProfile& profile, const ConnectSettings& settings) {
  return profile.Apply(
      ProfileBatch()
          .Write(kSection, kConnectFlagKey, std::to_string(int{settings.connect_flag}))
          .Write(kSection, kStartTimerFlagKey, std::to_string(int{settings.start_timer_flag}))
          .Write(kSection, kDeviceIdKey, std::to_string(int{settings.device_id})));
}

DeviceIdSelection SelectionForDeviceId(std::uint8_t device_id) {
  DeviceIdSelection selection;
  selection.list_index = device_id - 1;  // item 0 is "1"; id 0 selects nothing
  if (device_id >= 1 && device_id <= kDeviceIdRadios) selection.radio = device_id;
  return selection;
}

}  // namespace tarvik
