#pragma once

#include <cstdint>
#include <optional>

#include "app/language.h"
#include "link/commands.h"
#include "link/device_frame.h"
#include "link/transact.h"
#include "mosaic/geometry_field.h"
#include "mosaic/window_geometry.h"

namespace tarvik {

// The geometry commands of the device: one set command per GeometryField, and one read of each
// window per channel. Mosaic Setup and Fast Mosaic both send them. None of them keeps state; the
// caller owns the line for the exchange (Transact's rule).

// The channel and mosaic mode a geometry command addresses: channel 1 to 12 from Mosaic Setup, 1
// to 16 from Fast Mosaic; mode 0 to 2. Both travel as one byte each.
struct GeometryTarget {
  int channel = 1;
  int mode = 0;
};

// A set request: the field's command, channel in byte 3, mode in byte 4, and the value plus the
// field's line offset (+32 and +8 for the output starts) big-endian in bytes 6 and 7. `value`
// must keep the field's bounds (see geometry_bounds.h): then the value on the line is between 0
// and ResW + 96.
DeviceFrame GeometrySetFrame(std::uint8_t device_id, GeometryTarget target, GeometryField field,
                             std::int32_t value);

// A read request: 158 + channel (input window) or 222 + channel (output window) in byte 2, the
// mode in byte 3.
DeviceFrame WindowReadFrame(std::uint8_t device_id, WindowSide side, GeometryTarget target);

// How a geometry exchange ended, in the order the reply is judged.
enum class GeometryOutcome : std::uint8_t {
  Done,
  NotAnswered,  // no reply in time, or the request was not written
  Busy,         // a BusyReply
  WrongEcho,    // a read answered for another command or mode
  BadCheck,     // a read reply whose check byte is wrong
};

// A set reply: no reply, busy, or else done; nothing else of the reply is examined.
GeometryOutcome JudgeSetReply(TransactResult result, const DeviceFrame& reply);
// A read reply: no reply, busy, the echo of the request's byte 2 and mode, the check byte.
GeometryOutcome JudgeReadReply(TransactResult result, const DeviceFrame& request,
                               const DeviceFrame& reply);

// The window a read reply carries: little-endian unsigned 16-bit values, horizontal start in
// bytes 4 and 5, vertical start 6 and 7, width 8 and 9, height 10 and 11; the output window's
// starts come back less the line offsets (-32, -8).
WindowGeometry DecodeWindow(WindowSide side, const DeviceFrame& reply);

// What a failed exchange leaves on the information line: "Setup failed" for no reply, the busy
// text for a BusyReply, nothing for a reply that is dropped silently (or for Done).
std::optional<Bilingual> StatusTextOf(GeometryOutcome outcome);

// Sends `value` of `field` to the channel and mode and judges the reply. Fast Mosaic passes its
// own time-out.
GeometryOutcome SetGeometryValue(const Link& link, GeometryTarget target, GeometryField field,
                                 std::int32_t value,
                                 std::int32_t timeout_ms = timeout::kMosaicCommand);

struct WindowRead {
  GeometryOutcome outcome = GeometryOutcome::NotAnswered;
  WindowGeometry window;  // what the device holds; meaningful when the outcome is Done
};
// Reads one window of the channel in the mode (time-out 3000 ms) and judges the reply.
WindowRead ReadWindow(const Link& link, WindowSide side, GeometryTarget target);

// Switches the device to mosaic mode `mode`. Any reply counts as done, a busy one too: its check
// byte is not examined either.
bool SendMosaicMode(const Link& link, int mode, std::int32_t timeout_ms = timeout::kMosaicCommand);

}  // namespace tarvik
