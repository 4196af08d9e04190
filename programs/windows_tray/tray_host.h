#pragma once

#include <string>

namespace tarvik::tray {

// What the icon reads of the program it belongs to, and asks of it. Called on the icon's thread;
// an implementation answers at once, never waiting for the line.
class TrayHost {
 public:
  struct Status {
    bool link_up = false;
    bool link_wanted = true;     // false once the operator disconnected
    std::string listen_address;  // remote control's, while it listens
    int http_port = 0;           // 0: remote control does not listen
  };

  virtual ~TrayHost() = default;
  virtual Status CurrentStatus() = 0;
  // Remote control's token; empty when there is none to give.
  virtual std::string Token() = 0;
  // Remote control on or off; empty when done, else why not, for the operator.
  virtual std::string SetRemote(bool on) = 0;
};

}  // namespace tarvik::tray
