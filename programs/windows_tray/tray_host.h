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
    bool ended = false;          // the program's work is over: the icon goes too
  };

  virtual ~TrayHost() = default;
  virtual Status CurrentStatus() = 0;
  // Remote control's token; empty when there is none to give.
  virtual std::string Token() = 0;
  // Remote control on or off; the outcome shows in the next status, and why on the log.
  virtual void SetRemote(bool on) = 0;
  // Ends the program's work, returning once it has: Exit, or the user's session ending.
  virtual void End() = 0;
};

}  // namespace tarvik::tray
