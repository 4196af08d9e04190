/*
 * Turns the REMOTE section of the profile into Settings and back, and decides from the settings
 * whether OSC may open. Loading starts from the defaults and replaces only what the file gives in
 * usable form, while lists travel as comma-separated text. The address check is purely textual: no
 * name is looked up.
 */
#include "remote/remote_settings.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <string_view>

#include "platform/decimal_text.h"

namespace tarvik::remote {

namespace {

constexpr std::string_view kSection = "REMOTE";
constexpr std::string_view kEnabledKey = "Enabled";
constexpr std::string_view kAddressKey = "Address";
constexpr std::string_view kHttpPortKey = "HttpPort";
constexpr std::string_view kOscPortKey = "OscPort";
constexpr std::string_view kOscAllowedKey = "OscAllowed";
constexpr std::string_view kFeedbackHostKey = "FeedbackHost";
constexpr std::string_view kFeedbackPortKey = "FeedbackPort";
constexpr std::string_view kAllowedHostsKey = "AllowedHosts";
constexpr int kLastPort = 65535;

std::string_view Trimmed(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t'; };
  while (!text.empty() && blank(text.front()))
    text.remove_prefix(1);
  while (!text.empty() && blank(text.back()))
    text.remove_suffix(1);
  return text;
}

// Read as the operator's other numbers are (atoi); a value no port can have falls back, so a
// typing slip in the file never leaves remote control listening nowhere.
int PortOr(const std::optional<std::string>& value, int fallback) {
  // A missing key, 0, a negative number and 70000 all end in `fallback`.
  if (!value) return fallback;
  const int port = DecimalValue(*value);
  return port >= 1 && port <= kLastPort ? port : fallback;
}

// Blanks around items and empty items are dropped: "a, ,b," gives "a" and "b". The items are
// copies, so they outlive the text they were cut from.
std::vector<std::string> SplitList(std::string_view text) {
  std::vector<std::string> items;
  while (!text.empty()) {
    const std::size_t comma = text.find(',');
    const std::string_view item = Trimmed(text.substr(0, comma));
    if (!item.empty()) items.emplace_back(item);
    // Without a comma the item was the whole rest; going on would compute npos + 1, which is 0,
    // and loop forever.
    if (comma == std::string_view::npos) break;
    text.remove_prefix(comma + 1);
  }
  return items;
}

// Nothing is escaped, so an item must hold no comma if SplitList is to give the same list back.
std::string JoinList(const std::vector<std::string>& items) {
  std::string text;
  for (const std::string& item : items) {
    if (!text.empty()) text += ',';
    text += item;
  }
  return text;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) {
  // With both ends given, texts of different length compare unequal instead of being read past the
  // end. The casts matter because tolower is undefined for a negative char.
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) ==
           std::tolower(static_cast<unsigned char>(y));
  });
}

// The first number of a full dotted quad, read as the system's inet_pton reads one: four numbers
// of at most 255, no leading zeros, so that "127.1" is a host name, not a loopback address.
std::optional<int> FirstOfDottedQuad(std::string_view text) {
  std::optional<int> first;
  int parts = 0;
  while (true) {
    std::size_t digits = 0;
    int value = 0;
    // Stopping at four digits keeps `value` at 9999 or less, so a long run of digits can't
    // overflow. Four digits never pass the next check: they exceed 255 or start with a zero.
    while (digits < text.size() && text[digits] >= '0' && text[digits] <= '9' && digits < 4) {
      value = value * 10 + (text[digits] - '0');
      ++digits;
    }
    if (digits == 0 || value > 255 || (digits > 1 && text[0] == '0')) return std::nullopt;
    if (++parts == 1) first = value;
    text.remove_prefix(digits);
    if (parts == 4) return text.empty() ? first : std::nullopt;
    if (text.empty() || text.front() != '.') return std::nullopt;
    text.remove_prefix(1);
  }
}

}  // namespace

// All of 127.x.x.x counts, not just 127.0.0.1. Other names and IPv6 text such as "::1" do not.
bool IsLoopback(const std::string& address) {
  if (EqualsIgnoringCase(address, "localhost")) return true;
  const std::optional<int> first = FirstOfDottedQuad(address);
  return first && *first == 127;
}

bool OscOpens(const Settings& settings) {
  return IsLoopback(settings.address) || !settings.osc_allowed.empty();
}

LoadedSettings LoadSettings(const PrivateProfile& profile) {
  const ProfileRead file = profile.Load();
  // The load result goes along with the settings, so the caller can tell how the read went even
  // when defaults fill them.
  LoadedSettings loaded{{}, file.result};
  Settings& settings = loaded.settings;
  const ProfileDocument& document = file.document;
  const auto get = [&document](std::string_view key) { return document.Get(kSection, key); };

  if (const auto enabled = get(kEnabledKey)) settings.enabled = DecimalValue(*enabled) != 0;
  // An empty address keeps the default, unlike an empty feedback host, which is taken as it
  // stands.
  if (const auto address = get(kAddressKey); address && !address->empty())
    settings.address = *address;
  settings.http_port = PortOr(get(kHttpPortKey), kDefaultHttpPort);
  settings.osc_port = PortOr(get(kOscPortKey), kDefaultOscPort);
  if (const auto allowed = get(kOscAllowedKey)) settings.osc_allowed = SplitList(*allowed);
  if (const auto host = get(kFeedbackHostKey)) settings.feedback_host = *host;
  // Here 0 is the fallback, so a feedback port saved as 0 loads as 0, whereas 0 for the other two
  // ports loads as their default.
  settings.feedback_port = PortOr(get(kFeedbackPortKey), 0);
  if (const auto hosts = get(kAllowedHostsKey)) settings.allowed_hosts = SplitList(*hosts);
  return loaded;
}

// The changes are gathered in one batch and handed over in a single Apply, whose result is the
// caller's answer. An empty OSC list is written as an empty value, not deleted.
ProfileResult SaveSettings(const PrivateProfile& profile, const Settings& settings) {
  ProfileBatch batch;
  batch.Write(kSection, kEnabledKey, settings.enabled ? "1" : "0")
      .Write(kSection, kAddressKey, settings.address)
      .Write(kSection, kHttpPortKey, std::to_string(settings.http_port))
      .Write(kSection, kOscPortKey, std::to_string(settings.osc_port))
      .Write(kSection, kOscAllowedKey, JoinList(settings.osc_allowed))
      .Write(kSection, kFeedbackHostKey, settings.feedback_host)
      .Write(kSection, kFeedbackPortKey, std::to_string(settings.feedback_port));
  // The window has no field for it: a file that never listed a name stays as it was.
  if (settings.allowed_hosts.empty()) {
    batch.DeleteKey(kSection, kAllowedHostsKey);
  } else {
    batch.Write(kSection, kAllowedHostsKey, JoinList(settings.allowed_hosts));
  }
  return profile.Apply(batch);
}

}  // namespace tarvik::remote
