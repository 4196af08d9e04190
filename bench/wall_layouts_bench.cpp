// Wall layouts against tarvik-sim (a Tarvik-C, twelve channels) over a pseudo-terminal with the
// real clock: the whole wall's read, and the put-back of a layout with three values that differ
// from the device, each against the protocol's minimum for the exchanges it makes. An exchange
// the device answers at once takes 300 ms after the write and one 200 ms poll; the minimum is
// the number of exchanges on the wire (the trace's requests) times that. Goal: ratio <= 1.02.
// The wall is 1 + 72 exchanges, the put-back 1 + 72 + 3 + 3 (the windows read back).

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <tuple>

#include "bench/bench_figures.h"
#include "layouts/wall_reading.h"
#include "layouts/wall_recall.h"
#include "link/serial_port.h"
#include "mosaic/geometry_commands.h"
#include "platform/system_clock.h"
#include "tests/support/sim_process.h"
#include "tests/support/temp_folder.h"

namespace tarvik {
namespace {

using F = GeometryField;

constexpr double kExchangeMinimumMs = kSettleAfterWriteMs + kPollIntervalMs;

// The simulator, the open port and its trace in a file, whose requests are counted.
struct SimulatorLink {
  SimulatorLink()
      : sim(TARVIK_SIM_PATH, {"--model", "3"}),
        trace_path(folder.path() / "trace.txt"),
        trace(std::fopen(trace_path.c_str(), "w")),
        port(clock, trace) {
    const std::string path = testing::StartSimulator(sim);
    if (trace == nullptr || path.empty() || port.Open(path) != 1 || port.Configure() != 1) {
      throw std::runtime_error("cannot reach tarvik-sim");
    }
  }
  ~SimulatorLink() { std::fclose(trace); }

  Link link() { return Link{port, clock, device_id}; }
  // Requests written so far.
  long Requests() const {
    const std::string text = testing::ReadFileBytes(trace_path);
    long count = 0;
    for (std::size_t at = text.find(" -> "); at != std::string::npos;
         at = text.find(" -> ", at + 1))
      ++count;
    return count;
  }

  testing::TempFolder folder{"tarvik-layouts-bench"};
  SystemClock clock;
  testing::SimProcess sim;
  std::filesystem::path trace_path;
  std::FILE* trace;
  SerialPort port;
  std::atomic<std::uint8_t> device_id{1};
};

void Report(benchmark::State& state, double elapsed_ms, long exchanges, long expected) {
  if (exchanges != expected) state.SkipWithError("another number of exchanges than planned");
  const double minimum_ms = kExchangeMinimumMs * static_cast<double>(exchanges);
  state.counters["exchanges"] = static_cast<double>(exchanges);
  state.counters["elapsed_s"] = elapsed_ms / 1000;
  state.counters["minimum_s"] = minimum_ms / 1000;
  state.counters["ratio"] = elapsed_ms / minimum_ms;
  state.counters["goal_ratio"] = 1.02;
}

void BM_WallRead(benchmark::State& state) {
  SimulatorLink sim;
  for (auto _ : state) {
    const long before = sim.Requests();
    const auto start = std::chrono::steady_clock::now();
    const WallRead read = ReadWall(sim.link(), {}, {});
    const double elapsed_ms = bench::MsSince(start);
    if (read.end != WallEnd::kDone || read.layout.Places().size() != 36) {
      state.SkipWithError("the wall was not read whole");
      return;
    }
    Report(state, elapsed_ms, sim.Requests() - before, 1 + 72);
  }
}
BENCHMARK(BM_WallRead)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

void BM_PutBackThreeDifferences(benchmark::State& state) {
  SimulatorLink sim;
  const WallRead read = ReadWall(sim.link(), {}, {});
  if (read.end != WallEnd::kDone) {
    state.SkipWithError("the wall was not read");
    return;
  }
  for (auto _ : state) {
    // Three values in three windows changed on the device since the layout was read.
    for (const auto& [place, field, value] : {std::tuple{WallPlace{0, 2}, F::InputWidth, 1000},
                                              std::tuple{WallPlace{1, 9}, F::OutputHStart, -32},
                                              std::tuple{WallPlace{2, 12}, F::InputVStart, 40}}) {
      if (SetGeometryValue(sim.link(), {place.channel, place.mode}, field, value) !=
          GeometryOutcome::Done) {
        state.SkipWithError("the device did not take a change");
        return;
      }
    }
    const long before = sim.Requests();
    const auto start = std::chrono::steady_clock::now();
    const RecallReport report = PutBack(sim.link(), read.layout, {}, {});
    const double elapsed_ms = bench::MsSince(start);
    if (!report.HoldsLayout() || report.sent.size() != 3) {
      state.SkipWithError("the layout was not put back by three values");
      return;
    }
    Report(state, elapsed_ms, sim.Requests() - before, 1 + 72 + 3 + 3);
  }
}
BENCHMARK(BM_PutBackThreeDifferences)->Unit(benchmark::kSecond)->UseRealTime()->Iterations(1);

}  // namespace
}  // namespace tarvik

BENCHMARK_MAIN();
