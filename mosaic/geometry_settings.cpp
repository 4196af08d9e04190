/*
 * Keeps each channel's two windows as comma-separated text in the settings file, beside one
 * resolution index. Loading hands the pieces back as text, so judging them is left to the caller,
 * while saving takes numbers and writes all three entries in one batch. Both directions use the
 * same section and key builders, so a saved channel is found again.
 */
#include "mosaic/geometry_settings.h"

#include <cstddef>

#include "mosaic/geometry_bounds.h"

namespace tarvik {
namespace {

constexpr std::string_view kDefaultResolution = "1";
constexpr std::string_view kDefaultInput = "128,128,0,0";
constexpr std::string_view kDefaultOutput = "1024,768,0,0";
// The Windows program read each entry into a buffer of 260, which holds one character less.
constexpr std::size_t kEntryMaxChars = 259;

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && IsBlank(text.front()))
    text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back()))
    text.remove_suffix(1);
  return text;
}

// A value of "128, 64" gives "128", " 64" and two empty pieces; only the ends of the whole value
// are trimmed.
WindowTexts SplitWindow(std::string_view value) {
  WindowTexts pieces;
  std::string_view rest = Trimmed(value);
  for (std::string& piece : pieces) {
    const std::size_t comma = rest.find(',');
    piece = std::string(rest.substr(0, comma));
    // Without this break npos + 1 would wrap to 0, nothing would be removed, and the last piece
    // would be repeated in the places left.
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
  return pieces;
}

}  // namespace

std::string ModeSection(int mode) {
  return "MODE" + std::to_string(mode);
}
std::string InputKey(int channel) {
  return "In" + std::to_string(channel);
}
std::string OutputKey(int channel) {
  return "Out" + std::to_string(channel);
}

std::string WindowValue(const WindowGeometry& window) {
  return std::to_string(window.width) + ',' + std::to_string(window.height) + ',' +
         std::to_string(window.hstart) + ',' + std::to_string(window.vstart);
}

ChannelTexts LoadChannelTexts(const PrivateProfile& profile, int mode, int channel) {
  // Loaded once for both entries, so the two windows come from the same state of the file.
  const ProfileDocument document = profile.Load().document;
  const std::string section = ModeSection(mode);
  return {
      SplitWindow(document.ReadString(section, InputKey(channel), kDefaultInput, kEntryMaxChars)),
      SplitWindow(document.ReadString(section, OutputKey(channel), kDefaultOutput, kEntryMaxChars)),
  };
}

int SavedResolutionIndex(const PrivateProfile& profile) {
  // The number is not checked against any range here, so a caller must do that before indexing
  // with it.
  return DecimalValue(
      profile.ReadString(kResolutionSection, kResolutionKey, kDefaultResolution, kEntryMaxChars));
}

ProfileResult SaveChannel(const PrivateProfile& profile, int mode, int channel,
                          int resolution_index, const ChannelGeometry& geometry) {
  const std::string section = ModeSection(mode);
  // The resolution entry is shared by every mode and channel, so saving one channel replaces it
  // for all.
  return profile.Apply(
      ProfileBatch()
          .Write(kResolutionSection, kResolutionKey, std::to_string(resolution_index))
          .Write(section, InputKey(channel), WindowValue(geometry.input))
          .Write(section, OutputKey(channel), WindowValue(geometry.output)));
}

}  // namespace tarvik
