#include "app/connect_settings.h"

#include <algorithm>
#include <climits>
#include <cstddef>
#include <string>
#include <string_view>

namespace tarvik {

namespace {

constexpr std::string_view kSection = "CONNECT";
constexpr std::string_view kConnectFlagKey = "ConnectFlag";
constexpr std::string_view kStartTimerFlagKey = "StartTimerFlag";
constexpr std::string_view kDeviceIdKey = "DeviceID";
// The Windows program read into a buffer of 260, which holds one character less.
constexpr std::size_t kValueBuffer = 260;
constexpr int kDeviceIdRadios = 6;

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}
bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// Files edited by hand on Windows were read with atoi, so "3x" is 3, "x" is 0 and an overflow
// clamps to the int range.
int ParseAsAtoi(std::string_view text) {
  std::size_t at = 0;
  while (at < text.size() && IsBlank(text[at]))
    ++at;
  bool negative = false;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
    negative = text[at] == '-';
    ++at;
  }
  constexpr long long kMagnitudeLimit = static_cast<long long>(INT_MAX) + 1;
  long long magnitude = 0;
  for (; at < text.size() && IsDigit(text[at]); ++at) {
    magnitude = std::min(magnitude * 10 + (text[at] - '0'), kMagnitudeLimit);
  }
  return static_cast<int>(negative ? -magnitude : std::min(magnitude, kMagnitudeLimit - 1));
}

int ReadInt(const ProfileDocument& document, std::string_view key) {
  return ParseAsAtoi(document.ReadString(kSection, key, "", kValueBuffer - 1));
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
