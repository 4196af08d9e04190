/*
 * Puts the faults between a request and the device: the request passes silence, acceptance and
 * drops before the device answers, and the reply bytes are altered afterwards.
 */
#include "tools/tarvik-sim/sim_responder.h"

namespace tarvik::sim {

SimResponder::SimResponder(const DeviceSettings& settings, const ReplyFaults& faults)
    : device_(settings), faults_(faults), silent_(faults.silent) {}

std::vector<std::uint8_t> SimResponder::Respond(const DeviceFrame& request) {
  if (silent_ || !device_.Accepts(request)) return {};
  // Counted before the drop test, so a dropped frame still moves the other faults' counts on.
  ++accepted_;
  if (IsNth(accepted_, faults_.drop_every)) return {};

  DeviceFrame reply =
      IsNth(accepted_, faults_.busy_every) ? device_.BusyReply(request) : *device_.Answer(request);
  if (faults_.bad_check) reply[kCheckByte] = static_cast<std::uint8_t>(~FrameCheck(reply));

  std::vector<std::uint8_t> bytes;
  if (faults_.stray_byte) bytes.push_back(0x00);
  bytes.insert(bytes.end(), reply.begin(), reply.end());
  if (IsNth(accepted_, faults_.twice_every)) bytes.insert(bytes.end(), reply.begin(), reply.end());
  return bytes;
}

}  // namespace tarvik::sim
