#pragma once

#include <stop_token>

namespace tarvik {

// Who brings back a line that hung up under whoever holds it for a while (the timer, a dialog):
// the connection manager, which opens it again by its name and greets the device as the workers'
// poller does. Called by the holder only, between its exchanges.
class LineRecovery {
 public:
  virtual ~LineRecovery() = default;

  // The line hung up, or was closed after a hang-up and is not open again: nothing passes.
  virtual bool LineDown() = 0;
  // Opens the line again once a second, and runs the connect sequence once it opens. True once
  // the device has answered it (at once when the line was not down); false when the wait ended
  // first, after about as long as a worker's longest exchange, or `stop` came.
  virtual bool BringBack(std::stop_token stop) = 0;
};

}  // namespace tarvik
