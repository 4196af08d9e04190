/*
 * Runs the service from its command line to its exit status: settles the settings file, answers
 * what needs no service, then starts one and waits on the caller's requests. A reload keeps the
 * loop going, any other request ends it with 0, and a failed start gives 1. The service lives on
 * this function's stack, so the pointer given to `running` is good only until the nullptr call.
 */
#include "programs/headless/run_service.h"

#include <cstdio>
#include <string>

#include "app/command_line.h"
#include "app/settings_file.h"
#include "programs/headless/headless_service.h"

namespace tarvik {

int RunService(std::span<const std::string_view> arguments, std::string_view version, Clock& clock,
               const std::function<SystemRequest()>& next_request,
               const std::function<void(HeadlessService*)>& running) {
  const CommandLine line = ParseCommandLine(arguments);
  const SettingsFileChoice settings =
      ChooseSettingsFile(line.settings_file, UserFoldersOfThisProcess());
  const std::string settings_path = settings.path.string();
  const std::string problem = SettingsFileProblem(settings.path);
  // Asked before the service exists, so that such a command line neither starts anything nor
  // prints the warning below.
  if (const auto answer = AnswerWithoutStart(line, settings, problem, version)) {
    return PrintAnswer(*answer);
  }
  if (!problem.empty()) {
    std::fprintf(stderr,
                 "tarvik-control: the settings file %s cannot be written (%s): changes will not "
                 "be kept\n",
                 settings_path.c_str(), problem.c_str());
  }

  HeadlessService service({line.port_name, settings.path, line.timer, stdout, stderr}, clock);
  if (const std::string error = service.Start(); !error.empty()) {
    std::fprintf(stderr, "tarvik-control: %s\n", error.c_str());
    return 1;
  }
  std::fprintf(stderr, "tarvik-control: running without a window on %s, settings %s\n",
               service.port_name().c_str(), settings_path.c_str());
  if (running) running(&service);
  while (true) {
    const SystemRequest request = next_request();
    if (request.kind == SystemRequest::Kind::kReload) {
      service.Reload();
      continue;
    }
    std::fprintf(stderr, "tarvik-control: ending (%s)\n", request.name.c_str());
    // Told before Stop, so that the other side can let go of the pointer first.
    if (running) running(nullptr);
    service.Stop();
    return 0;
  }
}

}  // namespace tarvik
