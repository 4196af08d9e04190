#pragma once

#include <cstdint>
#include <optional>
#include <stop_token>

#include "app/language.h"
#include "fastmosaic/detect_reply.h"
#include "link/transact.h"
#include "mosaic/geometry_field.h"
#include "mosaic/window_geometry.h"

namespace tarvik {

// What Fast Mosaic exchanges with the device. Each call owns the line for its exchange; the
// dialog runs them off the interface thread. Every exchange waits up to 10 s for its reply.

// The pause before Detect's identity query.
inline constexpr std::int64_t kDetectPauseMs = 1000;

// Waits kDetectPauseMs, then asks the device who it is. None when the reply was missing or not a
// good identity reply, and when `stop` ended the pause: then nothing was sent.
std::optional<DetectedDevice> DetectDevice(const Link& link, std::stop_token stop = {});

// How one field of a Set button ended.
enum class SpliceSetOutcome : std::uint8_t {
  OutOfRange,   // the value breaks a bound of its field: nothing sent
  NotDetected,  // in range, but no device was detected yet: nothing sent and nothing said
  Done,
  NotAnswered,
  Busy,
};

// Checks `field` of `values` (Calculated + Adjusted of every field) against its bounds at the
// device's resolution, the pair's other field taken from `values` too, and sends it to the
// channel of `selected_cell` in the device's mosaic mode once a device has been detected.
SpliceSetOutcome SetSpliceField(const Link& link, const SpliceDevice& device, int selected_cell,
                                GeometryField field, const ChannelGeometry& values);

// The message box a field's outcome shows; none for Done and NotDetected.
std::optional<Bilingual> MessageOf(SpliceSetOutcome outcome);

// Switches the device to mosaic mode `mode` (0 to 2): true for any reply.
bool SetSpliceMode(const Link& link, int mode);

}  // namespace tarvik
