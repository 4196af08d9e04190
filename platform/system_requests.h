#pragma once

#include <string>

namespace tarvik {

// What the system asks of a program without a window: to end, or to read its settings again.
struct SystemRequest {
  enum class Kind { kStop, kReload };
  Kind kind = Kind::kStop;
  std::string name;  // as the log names it: "SIGTERM", "Ctrl+C", ...
};

// The stop and reload requests of the system, taken in turn by one thread. Linux: SIGTERM and
// SIGINT stop, SIGHUP reloads. Windows: the console's Ctrl+C, Ctrl+Break, close, log-off and
// shut-down events stop, the process's reload event (platform/windows/reload_event.h) reloads.
// Made before any other thread starts, so that every thread leaves the requests to Next().
class SystemRequests {
 public:
  SystemRequests();
  SystemRequests(const SystemRequests&) = delete;
  SystemRequests& operator=(const SystemRequests&) = delete;

  // Waits for the next request.
  SystemRequest Next();
};

}  // namespace tarvik
