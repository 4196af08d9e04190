#include <string_view>
#include <vector>

#include "platform/system_clock.h"
#include "platform/system_requests.h"
#include "programs/headless/run_service.h"
#ifdef TARVIK_TEST_TIME_SCALE
#include "tests/support/scaled_clock.h"
#endif

// tarvik-control --headless: the service. Linux: SIGTERM and SIGINT end it, SIGHUP reads the
// plans and the remote settings again. Windows: the console's events end it, and a reload is
// asked for as platform/system_requests.h says.
int main(int argc, char** argv) {
  const std::vector<std::string_view> arguments(argv + 1, argv + argc);
  // Before the service's threads start: they leave the requests to the service's wait.
  tarvik::SystemRequests requests;

#ifdef TARVIK_TEST_TIME_SCALE
  // The end-to-end tests' own build of the service, never installed: its pauses and time-outs
  // run faster. The program itself has no way to change its pacing.
  tarvik::testing::ScaledClock clock(tarvik::testing::kEndToEndTimeScale);
#else
  tarvik::SystemClock clock;
#endif
  return tarvik::RunService(arguments, TARVIK_VERSION, clock,
                            [&requests] { return requests.Next(); });
}
