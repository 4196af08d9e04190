#pragma once

#include <functional>
#include <span>
#include <string_view>

#include "platform/clock.h"
#include "platform/system_requests.h"

namespace tarvik {

class HeadlessService;

// The service as its command line asks, until a stop request: what tarvik-control --headless
// runs, and what a program beside it (the Windows tray program) runs on a thread of its own with
// requests of its own. `next_request` waits for the next stop or reload request. Returns the exit
// status; `version` is what --version says. `running`, when given, is told of the service once it
// runs and of nullptr before it ends.
int RunService(std::span<const std::string_view> arguments, std::string_view version, Clock& clock,
               const std::function<SystemRequest()>& next_request,
               const std::function<void(HeadlessService*)>& running = {});

}  // namespace tarvik
