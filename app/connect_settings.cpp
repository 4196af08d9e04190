#include "app/connect_settings.h"

#include <cstddef>
#include <optional>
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

// The key's number as the Windows program read it, with atoi from a buffer of 260, so that "3x"
// is 3 and "x" is 0 in files edited by hand; nothing when the key is absent.
std::optional<int> StoredInt(const ProfileDocument& document, std::string_view key) {
  std::optional<std::string> value = document.Get(kSection, key);
  if (!value) return std::nullopt;
  if (value->size() > kValueBuffer - 1) value->resize(kValueBuffer - 1);
  return DecimalValue(*value);
}

int ReadInt(const ProfileDocument& document, std::string_view key) {
  return StoredInt(document, key).value_or(0);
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
  // A file that cannot be read says nothing, and the write tells why.
  const ProfileDocument document = profile.Load().document;
  const auto says = [&document](std::string_view key, auto setting) {
    const std::optional<int> stored = StoredInt(document, key);
    return stored && static_cast<decltype(setting)>(*stored) == setting;
  };
  ProfileBatch batch;
  bool changed = false;
  const auto write = [&](std::string_view key, bool already_said, std::string_view value) {
    if (already_said) return;
    batch.Write(kSection, key, value);
    changed = true;
  };
  write(kConnectFlagKey, says(kConnectFlagKey, settings.connect_flag),
        std::to_string(int{settings.connect_flag}));
  write(kStartTimerFlagKey, says(kStartTimerFlagKey, settings.start_timer_flag),
        std::to_string(int{settings.start_timer_flag}));
  // The Windows program takes the low byte as it stands, 0 included.
  write(kDeviceIdKey, says(kDeviceIdKey, settings.device_id),
        std::to_string(int{settings.device_id}));
  // Until a connect succeeds the section stays as the Windows program wrote it.
  if (!settings.port.empty()) {
    write(kPortKey, document.ReadString(kSection, kPortKey, "", kValueBuffer - 1) == settings.port,
          settings.port);
  }
  if (!changed) return ProfileFault::kNone;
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
