#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "link/device_frame.h"

namespace tarvik {

// The port operations an exchange needs. SerialPort is the real one; tests script one in
// virtual time.
class FramePort {
 public:
  virtual ~FramePort() = default;

  // Writes the 13 bytes; returns the number written, 0 on failure or when
  // the port is not usable.
  virtual int WriteFrame(const DeviceFrame& frame) = 0;
  // Copies at most 13 bytes that have already arrived into `buffer` and
  // returns their number; 0 when none have arrived or on failure. Never waits.
  virtual int ReadAvailable(DeviceFrame& buffer) = 0;
  // Throws away every byte that has arrived and not been read, and returns them. A byte waiting
  // before a request is written can never be that request's reply.
  virtual std::vector<std::uint8_t> DiscardInput() = 0;
  // The exchange of the last request written was given up (a stop request) with `missing` bytes
  // of its reply not yet read. Those bytes, when they come, are expected: the next DiscardInput
  // says so, and only what comes beyond them is stray.
  virtual void AbandonReply(std::size_t missing) = 0;
  // The line hung up under the open port (the adapter was unplugged, the device's end of a
  // pseudo-terminal closed): nothing passes any more until it is opened again.
  virtual bool HungUp() const = 0;
  // A note in the port's trace on what became of bytes that passed it.
  virtual void Note(std::string_view text) = 0;
};

}  // namespace tarvik
