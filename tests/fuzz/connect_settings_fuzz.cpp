// Arbitrary bytes as Planinfo.ini on disk and arbitrary CONNECT values: the settings read back are
// the ones saved, every other key reads as before, the file keeps its encoding, and saving the
// same values again does not rewrite it.

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "app/connect_settings.h"
#include "platform/private_profile.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

using tarvik::fuzz::Require;

bool IsConnectSection(std::string_view name) {
  const std::size_t first = name.find_first_not_of(" \t");
  if (first == std::string_view::npos) return false;
  name = name.substr(first, name.find_last_not_of(" \t") - first + 1);
  constexpr std::string_view kConnect = "connect";
  if (name.size() != kConnect.size()) return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    const char c = name[i] >= 'A' && name[i] <= 'Z' ? static_cast<char>(name[i] + 32) : name[i];
    if (c != kConnect[i]) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  tarvik::ConnectSettings saved;
  saved.connect_flag = input.ConsumeBool();
  saved.start_timer_flag = input.ConsumeBool();
  saved.device_id = input.ConsumeIntegral<std::uint8_t>();
  const std::string other_section = input.ConsumeRandomLengthString(12);
  const std::string other_key = input.ConsumeRandomLengthString(12);
  const std::string file = input.ConsumeRemainingBytesAsString();

  const std::filesystem::path path = tarvik::fuzz::Folder() / "Planinfo.ini";
  const tarvik::PrivateProfile profile(path);
  tarvik::fuzz::WriteBytes(path, file);
  const tarvik::LoadedConnectSettings loaded = tarvik::LoadConnectSettings(profile);
  Require(static_cast<bool>(loaded.read));
  const tarvik::ProfileRead before = profile.Load();

  Require(static_cast<bool>(tarvik::SaveConnectSettings(profile, saved)));
  const tarvik::ConnectSettings read = tarvik::LoadConnectSettings(profile).settings;
  Require(read.connect_flag == saved.connect_flag);
  Require(read.start_timer_flag == saved.start_timer_flag);
  // 0 is no id of a device: it reads as 1, the id the window shows.
  Require(read.device_id == (saved.device_id == 0 ? 1 : saved.device_id));
  if (!IsConnectSection(other_section)) {
    Require(profile.Load().document.Get(other_section, other_key) ==
            before.document.Get(other_section, other_key));
  }
  const std::string bytes = tarvik::fuzz::ReadBytes(path);
  for (const std::string_view mark : {"\xFF\xFE", "\xFE\xFF"}) {
    if (file.starts_with(mark)) Require(bytes.starts_with(mark));
  }

  Require(static_cast<bool>(tarvik::SaveConnectSettings(profile, saved)));
  Require(tarvik::fuzz::ReadBytes(path) == bytes);
  return 0;
}
