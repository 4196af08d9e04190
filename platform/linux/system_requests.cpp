#include "platform/system_requests.h"

#include <pthread.h>
#include <signal.h>

namespace tarvik {
namespace {

sigset_t Handled() {
  sigset_t handled;
  sigemptyset(&handled);
  for (int signal : {SIGTERM, SIGINT, SIGHUP})
    sigaddset(&handled, signal);
  return handled;
}

}  // namespace

// Blocked here, so that every thread started from now on leaves the three signals to sigwait.
SystemRequests::SystemRequests() {
  const sigset_t handled = Handled();
  pthread_sigmask(SIG_BLOCK, &handled, nullptr);
}

SystemRequest SystemRequests::Next() {
  const sigset_t handled = Handled();
  while (true) {
    int signal = 0;
    if (sigwait(&handled, &signal) != 0) continue;
    switch (signal) {
      case SIGHUP:
        return {SystemRequest::Kind::kReload, "SIGHUP"};
      case SIGINT:
        return {SystemRequest::Kind::kStop, "SIGINT"};
      default:
        return {SystemRequest::Kind::kStop, "SIGTERM"};
    }
  }
}

}  // namespace tarvik
