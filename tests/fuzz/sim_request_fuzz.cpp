// Any frames, for any device, to the simulator behind any faults: it answers only frames it
// takes as its own, each answer whole and, unless told to spoil it, with a right check byte, and
// its state stays that of a processor.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "link/commands.h"
#include "tools/tarvik-sim/sim_device.h"
#include "tools/tarvik-sim/sim_responder.h"

namespace {

using tarvik::DeviceFrame;
using tarvik::kFrameSize;

void Require(bool condition) {
  if (!condition) std::abort();
}

DeviceFrame FrameAt(const std::uint8_t* data, std::size_t size, std::size_t offset) {
  DeviceFrame frame{};
  for (std::size_t i = 0; i < kFrameSize && offset + i < size; ++i)
    frame[i] = data[offset + i];
  return frame;
}

}  // namespace

// Bytes 0 and 1 choose the device and the faults; then 13-byte requests, whose check byte is
// made right when the request's byte 12 is even, so that most of them reach the device.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const tarvik::sim::DeviceSettings settings{
      .id = static_cast<std::uint8_t>(1 + data[0] % 4),
      .model = static_cast<std::uint8_t>(1 + (data[0] >> 2) % 4),
      .resolution_code = static_cast<std::uint8_t>(data[0] >> 4),
  };
  const tarvik::sim::ReplyFaults faults{
      .stray_byte = (data[1] & 1) != 0,
      .bad_check = (data[1] & 2) != 0,
      .busy_every = (data[1] >> 2) & 3,
      .drop_every = (data[1] >> 4) & 3,
      .twice_every = (data[1] >> 6) & 3,
  };
  tarvik::sim::SimResponder responder(settings, faults);
  tarvik::sim::SimDevice mirror(settings);  // the same device without the faults
  for (std::size_t offset = 2; offset < size; offset += kFrameSize) {
    DeviceFrame request = FrameAt(data, size, offset);
    if (request[tarvik::kCheckByte] % 2 == 0) request = tarvik::WithCheck(request);
    const bool accepted = mirror.Accepts(request);
    const std::uint8_t id_before = mirror.id();
    const std::vector<std::uint8_t> bytes = responder.Respond(request);
    if (!accepted) {
      Require(bytes.empty());
      continue;
    }
    if (bytes.empty()) continue;  // dropped
    const std::size_t stray = faults.stray_byte ? 1 : 0;
    Require(bytes.size() == stray + kFrameSize || bytes.size() == stray + 2 * kFrameSize);
    Require(!faults.stray_byte || bytes[0] == 0x00);
    DeviceFrame reply{};
    std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(stray), kFrameSize, reply.begin());
    Require(reply[0] == tarvik::kFrameStart);
    Require(tarvik::HasValidCheck(reply) != faults.bad_check);
    Require(reply[2] == request[2]);
    // The '#' reply carries the new id; every other reply the id the device had.
    const bool id_change =
        request[2] == tarvik::command::kSetDeviceId && !tarvik::IsBusyReply(reply);
    Require(reply[1] == (id_change ? request[3] : id_before));
    if (!tarvik::IsBusyReply(reply)) mirror.Answer(request);
  }
  return 0;
}
