/*
 * Turns geometry values into device frames and device replies back into outcomes and windows. An
 * exchange builds its request from the link's current device id, passes it to Transact, and has
 * the result judged before anything in the reply is used. Set and read replies are judged by
 * different rules, as only a read is checked for its echo and check byte. Nothing is retried or
 * remembered here, so the caller acts on the outcome.
 */
#include "mosaic/geometry_commands.h"

#include <array>

#include "mosaic/geometry_texts.h"

namespace tarvik {
namespace {

// Set and read requests lay out their bytes differently: a set has the channel in byte 3 and the
// mode in byte 4, while a read has the mode in byte 3, its channel being part of the command byte.
constexpr std::size_t kChannelByte = 3;
constexpr std::size_t kSetModeByte = 4;
constexpr std::size_t kValueHighByte = 6;
constexpr std::size_t kValueLowByte = 7;
constexpr std::size_t kReadModeByte = 3;

std::uint8_t Byte(int value) {
  return static_cast<std::uint8_t>(value);
}

std::int32_t LittleEndianAt(const DeviceFrame& frame, std::size_t at) {
  // Both bytes become int before the shift, so the result is 0 to 65535 and never negative.
  return frame[at] | frame[at + 1] << 8;
}

DeviceFrame RequestFrame(std::uint8_t device_id, std::uint8_t command_byte) {
  DeviceFrame frame{};
  frame[0] = kFrameStart;
  frame[1] = device_id;
  frame[2] = command_byte;
  return frame;
}

}  // namespace

DeviceFrame GeometrySetFrame(std::uint8_t device_id, GeometryTarget target, GeometryField field,
                             std::int32_t value) {
  const GeometryFieldTraits& traits = TraitsOf(field);
  DeviceFrame frame = RequestFrame(device_id, traits.set_command);
  frame[kChannelByte] = Byte(target.channel);
  frame[kSetModeByte] = Byte(target.mode);
  // Output start 1000 goes out as 1032, bytes 4 and 8, and -32 goes out as 0. A sum below 0 would
  // not survive the split into two bytes, so the value must have passed its bounds.
  const std::int32_t on_line = value + traits.line_offset;
  frame[kValueHighByte] = Byte(on_line / 256);
  frame[kValueLowByte] = Byte(on_line % 256);
  return WithCheck(frame);
}

DeviceFrame WindowReadFrame(std::uint8_t device_id, WindowSide side, GeometryTarget target) {
  const int base =
      side == WindowSide::Input ? command::kReadInputWindowBase : command::kReadOutputWindowBase;
  DeviceFrame frame = RequestFrame(device_id, Byte(base + target.channel));
  frame[kReadModeByte] = Byte(target.mode);
  return WithCheck(frame);
}

GeometryOutcome JudgeSetReply(TransactResult result, const DeviceFrame& reply) {
  if (result != TransactResult::Replied) return GeometryOutcome::NotAnswered;
  if (IsBusyReply(reply)) return GeometryOutcome::Busy;
  return GeometryOutcome::Done;
}

GeometryOutcome JudgeReadReply(TransactResult result, const DeviceFrame& request,
                               const DeviceFrame& reply) {
  if (result != TransactResult::Replied) return GeometryOutcome::NotAnswered;
  if (IsBusyReply(reply)) return GeometryOutcome::Busy;
  if (reply[2] != request[2] || reply[kReadModeByte] != request[kReadModeByte]) {
    return GeometryOutcome::WrongEcho;
  }
  if (!HasValidCheck(reply)) return GeometryOutcome::BadCheck;
  return GeometryOutcome::Done;
}

WindowGeometry DecodeWindow(WindowSide side, const DeviceFrame& reply) {
  // The starts come back as they were sent, with their line offsets.
  const std::array fields = FieldsOf(side);
  // Replies hold the low byte first, the reverse of a set request: 8 and 4 in bytes 4 and 5 are
  // 1032, less 32 for an output start of 1000.
  return {
      .width = LittleEndianAt(reply, 8),
      .height = LittleEndianAt(reply, 10),
      .hstart = LittleEndianAt(reply, 4) - TraitsOf(fields[2]).line_offset,
      .vstart = LittleEndianAt(reply, 6) - TraitsOf(fields[3]).line_offset,
  };
}

std::optional<Bilingual> StatusTextOf(GeometryOutcome outcome) {
  switch (outcome) {
    case GeometryOutcome::NotAnswered:
      return geometry_texts::kNotAnswered;
    case GeometryOutcome::Busy:
      return geometry_texts::kDeviceBusy;
    case GeometryOutcome::Done:
    case GeometryOutcome::WrongEcho:
    case GeometryOutcome::BadCheck:
      break;
  }
  return std::nullopt;
}

GeometryOutcome SetGeometryValue(const Link& link, GeometryTarget target, GeometryField field,
                                 std::int32_t value, std::int32_t timeout_ms) {
  // Stays all zero unless Transact returns Replied, so the result has to be judged before the
  // bytes.
  DeviceFrame reply{};
  const TransactResult result =
      Transact(link, GeometrySetFrame(link.device_id, target, field, value), reply, timeout_ms);
  return JudgeSetReply(result, reply);
}

WindowRead ReadWindow(const Link& link, WindowSide side, GeometryTarget target) {
  const DeviceFrame request = WindowReadFrame(link.device_id, side, target);
  DeviceFrame reply{};
  // 3000 ms allow 15 polls, each followed by 200 ms, after the 300 ms pause that follows the
  // write.
  const TransactResult result = Transact(link, request, reply, timeout::kMosaicRead);
  WindowRead read{JudgeReadReply(result, request, reply), {}};
  if (read.outcome == GeometryOutcome::Done) read.window = DecodeWindow(side, reply);
  return read;
}

bool SendMosaicMode(const Link& link, int mode, std::int32_t timeout_ms) {
  DeviceFrame reply{};
  return Transact(link, SetMosaicMode(link.device_id, mode), reply, timeout_ms) ==
         TransactResult::Replied;
}

}  // namespace tarvik
