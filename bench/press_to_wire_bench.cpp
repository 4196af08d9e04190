// From a source button's press to its frame on the wire, with the program connected to
// tarvik-sim and polling: the buttons are pressed at random moments of the poll cycle. The
// trace of the port is read as it is written; the moment a SelectSource frame appears in it is
// the moment the frame went out. Goal: median at most 0.30 s, longest at most 0.60 s. And from
// the press to the pressed source's indicator lit on the window, which the command's status
// reply lights. Goal: median at most 0.60 s.

#include <benchmark/benchmark.h>

#include <QAbstractButton>
#include <QWidget>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "app/main_window_ids.h"
#include "bench/bench_figures.h"
#include "bench/trace_watch.h"
#include "bench/window_bench.h"
#include "link/commands.h"
#include "programs/window_program.h"
#include "tests/support/sim_process.h"
#include "tests/support/temp_folder.h"

namespace tarvik {
namespace {

using bench::ConnectAndSettle;
using bench::Longest;
using bench::Median;
using bench::RunEventLoopFor;

using bench::BenchClock;
using bench::TraceWatch;

constexpr double kLitGoalMedianS = 0.60;

void BM_PressToWire(benchmark::State& state) {
  const int presses = static_cast<int>(state.range(0));
  const testing::TempFolder folder("tarvik-press");
  const testing::CurrentFolder current(folder.path());
  std::ofstream("Planinfo.ini") << "[CONNECT]\nConnectFlag=1\nStartTimerFlag=0\nDeviceID=1\n";

  testing::SimProcess sim(TARVIK_SIM_PATH, {});
  const std::string path = testing::StartSimulator(sim);
  TraceWatch watch;
  std::vector<double> seconds;
  std::vector<double> to_lit;
  {
    const std::unique_ptr<MainWindow> window_owner =
        MakeMainWindow(path, kSettingsFilePath, watch.trace());
    MainWindow& window = *window_owner;
    if (!ConnectAndSettle(window, state)) return;
    std::mt19937 random(20261222);
    std::uniform_int_distribution<int> pause_ms(0, 2000);
    for (auto _ : state) {
      for (int press = 0; press < presses; ++press) {
        RunEventLoopFor(pause_ms(random));
        const bool v1 = press % 2 == 0;
        const std::uint8_t command_byte = SelectSourceByte(v1 ? SourceCode::V1 : SourceCode::V2);
        const auto pressed = BenchClock::now();
        window.ControlAs<QAbstractButton>(v1 ? main_window::kV1Button : main_window::kV2Button)
            .click();
        std::optional<BenchClock::time_point> written;
        for (int waited = 0; !written && waited < 10'000; waited += 5) {
          RunEventLoopFor(5);
          written = watch.Written(command_byte, pressed);
        }
        if (!written) {
          state.SkipWithError("a press never reached the wire");
          return;
        }
        seconds.push_back(std::chrono::duration<double>(*written - pressed).count());
        const QWidget& indicator =
            *window.Control(v1 ? main_window::kV1Indicator : main_window::kV2Indicator);
        std::optional<BenchClock::time_point> lit;
        for (int waited = 0; !lit && waited < 3'000; waited += 5) {
          RunEventLoopFor(5);
          if (!indicator.isHidden()) lit = BenchClock::now();
        }
        if (!lit) {
          state.SkipWithError("a press never lit its indicator");
          return;
        }
        to_lit.push_back(std::chrono::duration<double>(*lit - pressed).count());
        // The command's own status query ends its turn; the next press comes after it.
        RunEventLoopFor(std::max(
            0, 1200 - static_cast<int>(
                          std::chrono::duration<double, std::milli>(*lit - *written).count())));
      }
    }
  }
  state.counters["presses"] = static_cast<double>(seconds.size());
  state.counters["median_s"] = Median(seconds);
  state.counters["max_s"] = Longest(seconds);
  state.counters["goal_median_s"] = 0.30;
  state.counters["goal_max_s"] = 0.60;
  state.counters["lit_median_s"] = Median(to_lit);
  state.counters["lit_max_s"] = Longest(to_lit);
  state.counters["goal_lit_median_s"] = kLitGoalMedianS;
  std::printf(
      "press to wire: median %.3f s, longest %.3f s (goal: median at most 0.30 s, "
      "longest at most 0.60 s)\n",
      Median(seconds), Longest(seconds));
  std::printf(
      "%spress to indicator lit: median %.3f s, longest %.3f s (goal: median at most "
      "%.2f s)\n",
      Median(to_lit) <= kLitGoalMedianS ? "" : "GOAL MISSED  ", Median(to_lit), Longest(to_lit),
      kLitGoalMedianS);
}
BENCHMARK(BM_PressToWire)->Arg(36)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
}  // namespace tarvik
