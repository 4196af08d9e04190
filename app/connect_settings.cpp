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
// Not a key of the Windows program, which ignores keys it does not know.
constexpr std::string_view kPortKey = "Port";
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
  const auto device_id = static_cast<std::uint8_t>(ReadInt(file.document, kDeviceIdKey));
  // With 0 a first Connect would go to an id no device answers, while the window shows 1.
  settings.device_id = device_id == 0 ? 1 : device_id;
  settings.port = file.document.ReadString(kSection, kPortKey, "", kValueBuffer - 1);
  return loaded;
}

ProfileResult SaveConnectSettings(const PrivateProfile& profile, const ConnectSettings& settings) {
  ProfileBatch batch;
  batch.Write(kSection, kConnectFlagKey, std::to_string(int{settings.connect_flag}))
      .Write(kSection, kStartTimerFlagKey, std::to_string(int{settings.start_timer_flag}))
      .Write(kSection, kDeviceIdKey, std::to_string(int{settings.device_id}));
  // Until a connect succeeds the section stays as the Windows program wrote it.
  if (!settings.port.empty()) batch.Write(kSection, kPortKey, settings.port);
  return profile.Apply(batch);
}

DeviceIdSelection SelectionForDeviceId(std::uint8_t device_id) {
  DeviceIdSelection selection;
  selection.list_index = device_id - 1;  // item 0 is "1"; id 0 selects nothing
  if (device_id >= 1 && device_id <= kDeviceIdRadios) selection.radio = device_id;
  return selection;
}

std::string StartPort(const std::string& given, const std::string& remembered,
                      const std::string& system_port) {
  if (!given.empty()) return given;
  if (!remembered.empty()) return remembered;
  return system_port;
}

}  // namespace tarvik
