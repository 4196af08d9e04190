// CPU time of the program while it is connected to tarvik-sim and idle: the status poller and the
// indicator blinker run, the window is on screen (offscreen platform). The goal is at most 0.2 %
// of one core.

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>

#include "bench/window_bench.h"
#include "programs/window_program.h"
#include "tests/support/sim_process.h"
#include "tests/support/temp_folder.h"

namespace tarvik {
namespace {

using bench::ConnectAndSettle;
using bench::RunEventLoopFor;

double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

void BM_ConnectedIdle(benchmark::State& state) {
  const int seconds = static_cast<int>(state.range(0));
  const testing::TempFolder folder("tarvik-idle");
  const testing::CurrentFolder current(folder.path());
  std::ofstream("Planinfo.ini") << "[CONNECT]\nConnectFlag=1\nStartTimerFlag=0\nDeviceID=1\n";

  testing::SimProcess sim(TARVIK_SIM_PATH, {});
  const std::string path = testing::StartSimulator(sim);
  std::FILE* trace = std::fopen("/dev/null", "w");
  {
    const std::unique_ptr<MainWindow> window_owner = MakeMainWindow(path, kSettingsFilePath, trace);
    MainWindow& window = *window_owner;
    ConnectAndSettle(window, state);  // skipped, the loop below does not run
    double cpu = 0;
    for (auto _ : state) {
      const double before = CpuSeconds();
      RunEventLoopFor(seconds * 1000);
      cpu = CpuSeconds() - before;
    }
    state.counters["cpu_ms"] = cpu * 1000;
    state.counters["percent_of_core"] = 100 * cpu / seconds;
    state.counters["goal_percent"] = 0.2;
  }
  std::fclose(trace);
}
BENCHMARK(BM_ConnectedIdle)->Arg(60)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
}  // namespace tarvik
