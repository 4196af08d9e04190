#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "app/command_line.h"
#include "app/settings_file.h"
#include "platform/system_clock.h"
#include "platform/system_requests.h"
#include "programs/headless/headless_service.h"
#ifdef TARVIK_TEST_TIME_SCALE
#include "tests/support/scaled_clock.h"
#endif

// tarvik-control --headless: the service. SIGTERM and SIGINT end it, SIGHUP reads the plans
// and the remote settings again.
int main(int argc, char** argv) {
  const std::vector<std::string_view> arguments(argv + 1, argv + argc);
  const tarvik::CommandLine line = tarvik::ParseCommandLine(arguments);
  const tarvik::SettingsFileChoice settings =
      tarvik::ChooseSettingsFile(line.settings_file, tarvik::UserFoldersOfThisProcess());
  const std::string problem = tarvik::SettingsFileProblem(settings.path);
  if (const auto answer = tarvik::AnswerWithoutStart(line, settings, problem, TARVIK_VERSION)) {
    return tarvik::PrintAnswer(*answer);
  }
  if (!problem.empty()) {
    std::fprintf(stderr,
                 "tarvik-control: the settings file %s cannot be written (%s): changes will not "
                 "be kept\n",
                 settings.path.c_str(), problem.c_str());
  }

  // Before the service's threads start: they leave the requests to the wait below.
  tarvik::SystemRequests requests;

#ifdef TARVIK_TEST_TIME_SCALE
  // The end-to-end tests' own build of the service, never installed: its pauses and time-outs
  // run faster. The program itself has no way to change its pacing.
  tarvik::testing::ScaledClock clock(tarvik::testing::kEndToEndTimeScale);
#else
  tarvik::SystemClock clock;
#endif
  tarvik::HeadlessService service({line.port_name, settings.path, line.timer, stdout, stderr},
                                  clock);
  if (const std::string error = service.Start(); !error.empty()) {
    std::fprintf(stderr, "tarvik-control: %s\n", error.c_str());
    return 1;
  }
  std::fprintf(stderr, "tarvik-control: running without a window on %s, settings %s\n",
               service.port_name().c_str(), settings.path.c_str());
  while (true) {
    const tarvik::SystemRequest request = requests.Next();
    if (request.kind == tarvik::SystemRequest::Kind::kReload) {
      service.Reload();
      continue;
    }
    std::fprintf(stderr, "tarvik-control: ending (%s)\n", request.name.c_str());
    service.Stop();
    return 0;
  }
}
