#pragma once

#include <functional>

namespace tarvik {

// Runs `work` on a helper thread and returns when it has finished. Meanwhile the interface
// thread runs a local event loop that takes no user input, so posted updates keep arriving and
// every window keeps painting. Call it on the interface thread only.
void RunBlocking(const std::function<void()>& work);

}  // namespace tarvik
