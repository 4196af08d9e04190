// The service without a window beside the window program, each connected to tarvik-sim, idle,
// with remote control listening: resident memory, and wake-ups a second (the voluntary context
// switches of all its threads, read from /proc). Goals: wake-ups <= 2.6 a second for both (the
// poller's own two exchanges and its sleep every 2 s are 2.5), RSS <= 8 MB for the service. Each
// program runs 5 s to connect, then is measured for 20 s; the threads that woke are listed.

#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/free_port.h"
#include "tests/support/sim_process.h"
#include "tests/support/temp_folder.h"

namespace tarvik {
namespace {

namespace fs = std::filesystem;

constexpr int kSettleSeconds = 5;
constexpr int kMeasureSeconds = 20;

// The process whose name is `name` among the children of this one (tarvik-control --headless
// runs the service's program in its own place).
pid_t ChildNamed(const std::string& name) {
  for (const auto& entry : fs::directory_iterator("/proc")) {
    std::ifstream stat(entry.path() / "stat");
    std::string pid, comm, state, parent;
    if (!(stat >> pid >> comm >> state >> parent)) continue;
    if (std::stoi(parent) == ::getpid() && comm.find(name) != std::string::npos) {
      return std::stoi(pid);
    }
  }
  return -1;
}

fs::path ProcessFolder(pid_t pid) {
  return fs::path("/proc") / std::to_string(pid);
}

// A number of a /proc status file, the line that starts with `key`.
long StatusValue(const fs::path& file, const std::string& key) {
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line)) {
    if (line.starts_with(key)) return std::stol(line.substr(key.size()));
  }
  return 0;
}

// Voluntary context switches of every thread, by its id: each is a sleep that ended.
std::map<std::string, long> Wakeups(pid_t pid) {
  std::map<std::string, long> threads;
  for (const auto& task : fs::directory_iterator(ProcessFolder(pid) / "task")) {
    threads[task.path().filename().string()] =
        StatusValue(task.path() / "status", "voluntary_ctxt_switches:");
  }
  return threads;
}

// `headless` picks the program; both get the simulator's terminal and remote control on free
// ports.
void Measure(benchmark::State& state, bool headless) {
  const testing::TempFolder folder("tarvik-idle-service");
  const fs::path settings = folder.path() / "Planinfo.ini";
  std::ofstream(settings) << "[CONNECT]\nConnectFlag=1\nDeviceID=1\n[REMOTE]\nHttpPort="
                          << testing::FreePort(testing::PortKind::Tcp)
                          << "\nOscPort=" << testing::FreePort(testing::PortKind::Udp) << "\n";
  testing::SimProcess sim(TARVIK_SIM_PATH, {});
  const std::string path = testing::StartSimulator(sim);
  if (path.empty()) {
    state.SkipWithError("the simulator did not start");
    return;
  }
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  std::vector<std::string> arguments = {"--settings", settings.string(), path};
  arguments.insert(arguments.begin(), headless ? "--headless" : "--remote");
  testing::SimProcess program(TARVIK_CONTROL_PATH, arguments);
  program.Start();
  std::this_thread::sleep_for(std::chrono::seconds(kSettleSeconds));
  const pid_t pid = ChildNamed(headless ? "tarvik-control-" : "tarvik-control");
  if (pid < 0) {
    state.SkipWithError("the program did not start");
    return;
  }
  for (auto _ : state) {
    const std::map<std::string, long> before = Wakeups(pid);
    const auto start = std::chrono::steady_clock::now();
    const auto end = start + std::chrono::seconds(kMeasureSeconds);
    long peak_kib = 0;
    while (std::chrono::steady_clock::now() < end) {
      std::this_thread::sleep_for(std::chrono::seconds(1));
      peak_kib = std::max(peak_kib, StatusValue(ProcessFolder(pid) / "status", "VmRSS:"));
      program.Stdout();  // the trace, so that its pipe never fills
    }
    const std::chrono::duration<double> measured = std::chrono::steady_clock::now() - start;
    long woken = 0;
    std::string by_thread;
    for (const auto& [thread, count] : Wakeups(pid)) {
      const auto earlier = before.find(thread);
      const long thread_woken = count - (earlier == before.end() ? 0 : earlier->second);
      woken += thread_woken;
      if (thread_woken == 0) continue;
      char figure[64];
      std::snprintf(figure, sizeof figure, " %s: %.2f", thread.c_str(),
                    static_cast<double>(thread_woken) / measured.count());
      by_thread += figure;
    }
    const double per_second = static_cast<double>(woken) / measured.count();
    state.counters["rss_kib"] = static_cast<double>(peak_kib);
    state.counters["wakeups_per_s"] = per_second;
    state.counters["threads"] =
        static_cast<double>(StatusValue(ProcessFolder(pid) / "status", "Threads:"));
    const bool met = per_second <= 2.6 && (!headless || peak_kib <= 8192);
    std::printf("%s: RSS %ld KiB at most, %.2f wake-ups a second (goal 2.6)%s\n  by thread:%s\n",
                headless ? "service (--headless)" : "window program (--remote, offscreen)",
                peak_kib, per_second, met ? "" : "  GOAL MISSED", by_thread.c_str());
  }
  program.Signal(SIGTERM);
  program.ExitStatus(5000);
}

void BM_ServiceConnectedIdle(benchmark::State& state) {
  Measure(state, true);
}
void BM_WindowProgramConnectedIdle(benchmark::State& state) {
  Measure(state, false);
}
BENCHMARK(BM_ServiceConnectedIdle)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_WindowProgramConnectedIdle)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
}  // namespace tarvik

BENCHMARK_MAIN();
