#include "platform/system_requests.h"

#include <windows.h>

#include <condition_variable>
#include <deque>
#include <mutex>

namespace tarvik {
namespace {

// The console's events arrive on a thread the system starts for each; they are queued for
// Next().
struct Pending {
  std::mutex mutex;
  std::condition_variable arrived;
  std::deque<SystemRequest> requests;
};

Pending& ThePending() {
  static Pending pending;
  return pending;
}

BOOL WINAPI OnConsoleEvent(DWORD event) {
  SystemRequest request;
  switch (event) {
    case CTRL_BREAK_EVENT:
      request = {SystemRequest::Kind::kReload, "Ctrl+Break"};
      break;
    case CTRL_C_EVENT:
      request = {SystemRequest::Kind::kStop, "Ctrl+C"};
      break;
    case CTRL_CLOSE_EVENT:
      request = {SystemRequest::Kind::kStop, "console closed"};
      break;
    default:
      request = {SystemRequest::Kind::kStop, "log-off or shut-down"};
      break;
  }
  Pending& pending = ThePending();
  {
    const std::lock_guard lock(pending.mutex);
    pending.requests.push_back(request);
  }
  pending.arrived.notify_one();
  return TRUE;
}

}  // namespace

SystemRequests::SystemRequests() {
  SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
}

SystemRequest SystemRequests::Next() {
  Pending& pending = ThePending();
  std::unique_lock lock(pending.mutex);
  pending.arrived.wait(lock, [&] { return !pending.requests.empty(); });
  SystemRequest request = pending.requests.front();
  pending.requests.pop_front();
  return request;
}

}  // namespace tarvik
