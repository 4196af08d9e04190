#pragma once

#include <array>
#include <string>
#include <string_view>

#include "mosaic/window_geometry.h"
#include "platform/private_profile.h"

namespace tarvik {

// Channel geometry in the settings file:
//   [OUTFORMAT] OutFormat=<ResolutionIndex at the last save>           default "1"
//   [MODE<m>]   In<n>=<width>,<height>,<hstart>,<vstart>                default "128,128,0,0"
//   [MODE<m>]   Out<n>=<width>,<height>,<hstart>,<vstart>               default "1024,768,0,0"
// for mosaic mode m and output channel n.

// The names of those entries, and a window written as the file holds it, for whatever else keeps
// windows in this form (wall layouts).
inline constexpr std::string_view kResolutionSection = "OUTFORMAT";
inline constexpr std::string_view kResolutionKey = "OutFormat";
std::string ModeSection(int mode);
std::string InputKey(int channel);
std::string OutputKey(int channel);
// "width,height,hstart,vstart", signed decimals without spaces.
std::string WindowValue(const WindowGeometry& window);

// One window as the file holds it: width, height, horizontal start, vertical start, each the
// text between two commas as it stands (inner spaces kept, possibly empty).
using WindowTexts = std::array<std::string, 4>;
struct ChannelTexts {
  WindowTexts input;
  WindowTexts output;
};

// The "In%d" and "Out%d" entries of the channel in the "MODE%d" section of the mode, with their
// defaults. Each value is trimmed, split at every comma and handed on unconverted: a missing
// piece is empty, pieces after the fourth are dropped. A malformed entry is never rejected here.
ChannelTexts LoadChannelTexts(const PrivateProfile& profile, int mode, int channel);

// "OutFormat" of "OUTFORMAT", converted as the edit boxes are (text without digits is 0).
int SavedResolutionIndex(const PrivateProfile& profile);

// Writes "OutFormat", then the channel's "In%d" and "Out%d", as one replacement of the file, so
// that a crash never leaves the resolution saved without the channel. No bounds apply: the values
// are written as given, signed decimals with commas and no spaces. When the file could not be
// written, the result says why and the file is as it was.
ProfileResult SaveChannel(const PrivateProfile& profile, int mode, int channel,
                          int resolution_index, const ChannelGeometry& geometry);

}  // namespace tarvik
