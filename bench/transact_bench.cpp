// One exchange against tarvik-sim over a pseudo-terminal with the real clock,
// as wall time over the protocol's own minimum: 300 ms after the write plus
// 200 ms for every poll the exchange needs. The goal is at most 1.01.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <stdexcept>

#include "link/commands.h"
#include "link/serial_port.h"
#include "link/transact.h"
#include "platform/system_clock.h"
#include "tests/support/sim_process.h"

namespace tarvik {
namespace {

// The simulator and the open port, shared by every benchmark of the run.
struct SimulatorLink {
  SimulatorLink()
      : sim(TARVIK_SIM_PATH, {}), trace(std::fopen("/dev/null", "w")), port(clock, trace) {
    const std::string path = testing::StartSimulator(sim);
    if (path.empty() || port.Open(path) != 1 || port.Configure() != 1) {
      throw std::runtime_error("cannot reach tarvik-sim");
    }
  }
  ~SimulatorLink() { std::fclose(trace); }

  SystemClock clock;
  testing::SimProcess sim;
  std::FILE* trace;
  SerialPort port;
  std::atomic<std::uint8_t> device_id{1};
};

SimulatorLink& Shared() {
  static SimulatorLink link;
  return link;
}

void RunExchange(benchmark::State& state, std::uint8_t addressed_id, TransactResult expected,
                 int polls_needed) {
  SimulatorLink& link = Shared();
  const DeviceFrame request = StatusQuery(addressed_id);
  const double minimum_ms =
      static_cast<double>(kSettleAfterWriteMs + kPollIntervalMs * polls_needed);
  double total_ms = 0;
  for (auto _ : state) {
    DeviceFrame reply{};
    const auto start = std::chrono::steady_clock::now();
    const TransactResult result =
        Transact(Link{link.port, link.clock, link.device_id}, request, reply, timeout::kPoll);
    total_ms +=
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    if (result != expected) state.SkipWithError("unexpected exchange result");
  }
  state.counters["minimum_ms"] = minimum_ms;
  state.counters["ratio"] = total_ms / (minimum_ms * static_cast<double>(state.iterations()));
}

// The simulator answers at once: the first poll, 300 ms after the write, finds the reply.
void BM_RepliedExchange(benchmark::State& state) {
  RunExchange(state, 1, TransactResult::Replied, 1);
}
// Addressed to an id the simulator does not have: all five polls of a 1000 ms time-out.
void BM_SilentExchange(benchmark::State& state) {
  RunExchange(state, 99, TransactResult::NoReply, timeout::kPoll / kPollIntervalMs);
}

BENCHMARK(BM_RepliedExchange)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(20);
BENCHMARK(BM_SilentExchange)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(10);

}  // namespace
}  // namespace tarvik

BENCHMARK_MAIN();
