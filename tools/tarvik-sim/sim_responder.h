#pragma once

#include <cstdint>
#include <vector>

#include "link/device_frame.h"
#include "tools/tarvik-sim/sim_device.h"

namespace tarvik::sim {

// Line faults that change what the device sends. Counts are of the frames the
// device accepts (its own id, a good check byte); 0 turns a fault off.
struct ReplyFaults {
  bool silent = false;      // at start; ToggleSilence flips it
  bool stray_byte = false;  // a 0x00 before every reply
  bool bad_check = false;   // every reply carries a wrong check byte
  int busy_every = 0;       // every Nth accepted frame gets the busy reply
  int drop_every = 0;       // every Nth accepted frame goes unanswered
  int twice_every = 0;      // every Nth accepted frame is answered twice in a row
};

// The device as the client sees it on the line: SimDevice behind the faults.
class SimResponder {
 public:
  SimResponder(const DeviceSettings& settings, const ReplyFaults& faults);

  // The bytes to send for the request; empty when the device sends nothing.
  // A silent device, a dropped frame and a busy reply leave the state alone:
  // the device did not take the command.
  std::vector<std::uint8_t> Respond(const DeviceFrame& request);

  void ToggleSilence() { silent_ = !silent_; }
  bool silent() const { return silent_; }

 private:
  static bool IsNth(long count, int every) { return every > 0 && count % every == 0; }

  SimDevice device_;
  ReplyFaults faults_;
  bool silent_;
  long accepted_ = 0;
};

}  // namespace tarvik::sim
