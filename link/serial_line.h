#pragma once

#include <string_view>

#include "link/frame_port.h"
#include "link/open_failure.h"

namespace tarvik {

// The line the connection manager opens and closes: a FramePort that can be opened by name.
// SerialPort is the real one; tests use a scripted one.
class SerialLine : public FramePort {
 public:
  // 1 on success, 0 on failure.
  virtual int Open(std::string_view name) = 0;
  // Opens again, after a hang-up, the device the last successful Open opened, by the same name:
  // 1 on success, 0 on failure, also when the name leads to another device now.
  virtual int Reopen() = 0;
  // Why the last Open failed; kNone after one that succeeded.
  virtual OpenFailure open_failure() const = 0;
  // 1 on success; 0 on failure, and then the line is closed.
  virtual int Configure() = 0;
  virtual void Close() = 0;
  virtual bool IsOpen() const = 0;
};

}  // namespace tarvik
