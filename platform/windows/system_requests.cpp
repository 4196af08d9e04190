/*
 * Turns console events and a named reload event into requests that Next() hands out one at a time.
 * The console handler queues a stop request under the mutex and then sets an event; Next() looks
 * at the queue first and sleeps on both events only while it is empty. A reload carries no data,
 * so it is answered without the queue.
 */
#include "platform/system_requests.h"

#include <windows.h>

#include <deque>
#include <mutex>

#include "platform/windows/reload_event.h"

namespace tarvik {
namespace {

// The console's events arrive on a thread the system starts for each; they are queued for
// Next(), which a Windows event wakes.
struct Pending {
  std::mutex mutex;
  std::deque<SystemRequest> requests;
  HANDLE arrived = CreateEventW(nullptr, FALSE, FALSE, nullptr);
};

Pending& ThePending() {
  static Pending pending;
  return pending;
}

SystemRequest RequestOf(DWORD event) {
  switch (event) {
    case CTRL_C_EVENT:
      return {SystemRequest::Kind::kStop, "Ctrl+C"};
    case CTRL_BREAK_EVENT:
      return {SystemRequest::Kind::kStop, "Ctrl+Break"};
    case CTRL_CLOSE_EVENT:
      return {SystemRequest::Kind::kStop, "console closed"};
    default:
      return {SystemRequest::Kind::kStop, "log-off or shut-down"};
  }
}

BOOL WINAPI OnConsoleEvent(DWORD event) {
  Pending& pending = ThePending();
  {
    const std::lock_guard lock(pending.mutex);
    pending.requests.push_back(RequestOf(event));
  }
  SetEvent(pending.arrived);
  // TRUE marks the event as handled: without it the default handler would end the process on
  // Ctrl+C.
  return TRUE;
}

HANDLE TheReloadEvent() {
  static const HANDLE reload =
      CreateEventW(nullptr, FALSE, FALSE, ReloadEventName(GetCurrentProcessId()).c_str());
  return reload;
}

}  // namespace

std::wstring ReloadEventName(unsigned long process_id) {
  return L"Local\\TarvikControl.Reload." + std::to_wstring(process_id);
}

SystemRequests::SystemRequests() {
  TheReloadEvent();
  SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
}

SystemRequest SystemRequests::Next() {
  Pending& pending = ThePending();
  const HANDLE wakers[] = {pending.arrived, TheReloadEvent()};
  // Two console events in quick succession may wake the wait only once, so the queue is looked at
  // again before each wait.
  while (true) {
    {
      const std::lock_guard lock(pending.mutex);
      if (!pending.requests.empty()) {
        SystemRequest request = pending.requests.front();
        pending.requests.pop_front();
        return request;
      }
    }
    // An event set between the check above and this call stays set until a wait takes it, so that
    // request is not slept through.
    const DWORD woken = WaitForMultipleObjects(2, wakers, FALSE, INFINITE);
    if (woken == WAIT_OBJECT_0 + 1) return {SystemRequest::Kind::kReload, "reload event"};
  }
}

}  // namespace tarvik
