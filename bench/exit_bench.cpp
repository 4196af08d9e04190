// How long the end of the program waits for the line: what Exit does (the scheduler and the
// link session shut down, the port closed), at a random moment of an exchange that gets no
// reply. Goal: at most 0.5 s in every case. Every port is tarvik-sim's pseudo-terminal, never a
// serial port of the machine. The whole run takes about 3.5 minutes: ten exits of each case.
//
// - ConnectToASilentDevice: the connect sequence on a device that never answers
//   (tarvik-sim --silent), in its handshake (4.3 s) or identity query (10.3 s).
// - CommandToASilentDevice: the command sender in its 6.3 s exchange.
// - PlanToASilentDevice: the scheduler in its 10.3 s exchange.

#include <benchmark/benchmark.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <random>
#include <string>
#include <thread>

#include "app/link_session.h"
#include "link/commands.h"
#include "link/serial_port.h"
#include "platform/private_profile.h"
#include "platform/system_clock.h"
#include "schedule/plan_store.h"
#include "schedule/scheduler.h"
#include "tests/support/sim_process.h"
#include "tests/support/temp_folder.h"

namespace tarvik {
namespace {

using SteadyClock = std::chrono::steady_clock;

// Everything Exit stops, over one port.
struct Program {
  explicit Program(const std::filesystem::path& folder)
      : trace(std::tmpfile()),
        port(clock, trace),
        session(port, clock, view, language),
        profile(folder / "Planinfo.ini"),
        plans(profile, clock),
        scheduler(session, plans, clock, view, language) {
    session.device_id() = 1;
  }
  ~Program() {
    scheduler.Shutdown();
    session.Shutdown();
    std::fclose(trace);
  }
  // Whether the trace so far holds `text`.
  bool Traced(const std::string& text) {
    std::fflush(trace);
    std::rewind(trace);
    std::string all;
    for (int c; (c = std::fgetc(trace)) != EOF;)
      all.push_back(static_cast<char>(c));
    std::fseek(trace, 0, SEEK_END);
    return all.find(text) != std::string::npos;
  }
  // What the end of the program waits for, in seconds.
  double Exit() {
    const auto start = SteadyClock::now();
    scheduler.Shutdown();
    session.Shutdown();
    return std::chrono::duration<double>(SteadyClock::now() - start).count();
  }

  SystemClock clock;
  std::FILE* trace;
  SerialPort port;
  NullControlView view;
  LanguageFlag language{Language::English};
  LinkSession session;
  PrivateProfile profile;
  PlanStore plans;
  Scheduler scheduler;
};

std::mt19937& Random() {
  static std::mt19937 random(12);
  return random;
}

void SleepMs(int ms) {
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

void Report(benchmark::State& state, double longest_s) {
  state.counters["longest_ms"] = longest_s * 1000;
  state.counters["goal_ms"] = 500;
}

void BM_ConnectToASilentDevice(benchmark::State& state) {
  const testing::TempFolder folder("tarvik-exit");
  std::uniform_int_distribution<int> moment(100, 14000);  // handshake, then identity query
  double longest = 0;
  for (auto _ : state) {
    Program program(folder.path());
    testing::SimProcess sim(TARVIK_SIM_PATH, {"--silent"});
    const std::string path = testing::StartSimulator(sim);
    if (path.empty()) {
      state.SkipWithError("cannot start tarvik-sim");
      return;
    }
    program.session.StartConnect(path, {});
    SleepMs(moment(Random()));
    const double took = program.Exit();
    state.SetIterationTime(took);
    longest = std::max(longest, took);
  }
  Report(state, longest);
}

// The simulator answers the connect, then falls silent.
bool ConnectThenSilence(Program& program, testing::SimProcess& sim) {
  const std::string path = testing::StartSimulator(sim);
  if (path.empty() || program.session.RunConnectSequence(path) != ConnectOutcome::Connected) {
    return false;
  }
  sim.Signal(SIGUSR1);
  return true;
}

void BM_CommandToASilentDevice(benchmark::State& state) {
  const testing::TempFolder folder("tarvik-exit");
  std::uniform_int_distribution<int> moment(1200, 6000);
  double longest = 0;
  for (auto _ : state) {
    Program program(folder.path());
    testing::SimProcess sim(TARVIK_SIM_PATH, {});
    if (!ConnectThenSilence(program, sim)) {
      state.SkipWithError("cannot reach tarvik-sim");
      return;
    }
    program.session.pending().Set({SelectSourceByte(SourceCode::HDMI), 0});
    SleepMs(moment(Random()));
    const double took = program.Exit();
    state.SetIterationTime(took);
    longest = std::max(longest, took);
  }
  Report(state, longest);
}

void BM_PlanToASilentDevice(benchmark::State& state) {
  const testing::TempFolder folder("tarvik-exit");
  std::uniform_int_distribution<int> moment(500, 9500);
  double longest = 0;
  int in_flight = 0;  // exits while the plan's source command waited for its reply
  for (auto _ : state) {
    // A day plan four seconds ahead, time enough to connect and start the timer; it stays in
    // today when the run starts before 23:59:50.
    const LocalDateTime now = SystemClock().Now();
    const int due = std::min(now.hour * 3600 + now.minute * 60 + now.second + 4, 86399);
    char time[16];
    std::snprintf(time, sizeof time, "%2d:%2d:%2d", due / 3600, due / 60 % 60, due % 60);
    std::ofstream(folder.path() / "Planinfo.ini")
        << "[PLANCOUNT]\ndaytimecount=1\n[DAYTIME]\nTime0=" << time << ",0,5\n";
    Program program(folder.path());
    program.plans.LoadCounts();
    testing::SimProcess sim(TARVIK_SIM_PATH, {});
    if (!ConnectThenSilence(program, sim) ||
        program.scheduler.StartTimer() != Scheduler::StartResult::Started) {
      state.SkipWithError("cannot start the timer on tarvik-sim");
      return;
    }
    SleepMs(2500 + moment(Random()));  // into the plan's exchange
    in_flight += program.Traced("-> 7a 01 17 00");
    const double took = program.Exit();
    state.SetIterationTime(took);
    longest = std::max(longest, took);
  }
  Report(state, longest);
  state.counters["plan_in_flight"] = in_flight;
}

BENCHMARK(BM_ConnectToASilentDevice)
    ->Iterations(10)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CommandToASilentDevice)
    ->Iterations(10)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlanToASilentDevice)->Iterations(10)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tarvik

BENCHMARK_MAIN();
