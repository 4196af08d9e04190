// Mosaic Setup opened from the connected main window against tarvik-sim, the button pressed at
// random moments of the poll cycle:
//  - press to the dialog's first paint, split at the dialog's Show into the main window's part
//    and the dialog's own. Goal: at most 100 ms; a dialog that showed only after its read-back
//    would take 1 s with a prompt device and 43 s with a silent one.
//  - the opening read-back (from its first frame on the wire until the dialog takes input) against
//    its protocol minimum: two exchanges of 300 ms settling and one 200 ms poll each, 1000 ms.
//    Goal: <= 1.01. The dialog takes the line once it is on screen, so a worker's exchange still
//    under way at the press is waited for after the first paint, not before.
// A second run makes the device silent: the dialog still paints at once, and Exit ends the
// read-back after the attempt under way.

#include <benchmark/benchmark.h>

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <csignal>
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
#include "mosaic/mosaic_setup_ids.h"
#include "mosaic/window/mosaic_setup_dialog.h"
#include "programs/window_program.h"
#include "tests/support/sim_process.h"
#include "tests/support/temp_folder.h"

namespace tarvik {
namespace {

using bench::ConnectAndSettle;
using bench::Longest;
using bench::Median;
using bench::RunEventLoopFor;

using Clock = bench::BenchClock;

constexpr double kProtocolMinimumMs = 2 * (kSettleAfterWriteMs + kPollIntervalMs);
// The read of channel 1's input window, the dialog's first frame.
constexpr std::uint8_t kFirstReadByte = command::kReadInputWindowBase + 1;

double Ms(Clock::duration duration) {
  return std::chrono::duration<double, std::milli>(duration).count();
}

// The value that 90 in 100 do not pass.
double Percentile90(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[(values.size() * 9 + 9) / 10 - 1];
}

// When the Mosaic Setup dialog was shown, first painted (itself or any of its controls) and
// ready for input after its read-back; closes it as the run asks.
class DialogWatch final : public QObject {
 public:
  explicit DialogWatch(bool wait_for_read_back) : wait_for_read_back_(wait_for_read_back) {
    qApp->installEventFilter(this);
    QObject::connect(&poll_, &QTimer::timeout, [this] { Poll(); });
    poll_.start(1);
  }
  ~DialogWatch() override { qApp->removeEventFilter(this); }

  void Reset() { shown_ = painted_ = ready_ = std::nullopt; }
  std::optional<Clock::time_point> shown_, painted_, ready_;

 protected:
  bool eventFilter(QObject* object, QEvent* event) override {
    auto* widget = qobject_cast<QWidget*>(object);
    if (widget == nullptr || qobject_cast<MosaicSetupDialog*>(widget->window()) == nullptr) {
      return false;
    }
    if (event->type() == QEvent::Show && widget == widget->window() && !shown_) {
      shown_ = Clock::now();
    }
    if (event->type() == QEvent::Paint && !painted_) painted_ = Clock::now();
    return false;
  }

 private:
  void Poll() {
    auto* dialog = qobject_cast<MosaicSetupDialog*>(QApplication::activeModalWidget());
    if (dialog == nullptr || !painted_) return;
    if (!dialog->Busy() && !ready_) ready_ = Clock::now();
    if (ready_ || !wait_for_read_back_) {
      dialog->ControlAs<QAbstractButton>(mosaic_setup::kExitButton).click();
    }
  }

  const bool wait_for_read_back_;
  QTimer poll_;
};

void BM_MosaicSetupOpening(benchmark::State& state) {
  const int presses = static_cast<int>(state.range(0));
  const bool silent = state.range(1) != 0;
  const testing::TempFolder folder("tarvik-mosaic-bench");
  const testing::CurrentFolder current(folder.path());
  std::ofstream("Planinfo.ini") << "[CONNECT]\nConnectFlag=1\nStartTimerFlag=0\nDeviceID=1\n";

  testing::SimProcess sim(TARVIK_SIM_PATH, {});
  const std::string path = testing::StartSimulator(sim);
  bench::TraceWatch watch_trace;
  std::vector<double> to_paint, line_wait, own_part, read_back;
  {
    const std::unique_ptr<MainWindow> window_owner =
        MakeMainWindow(path, kSettingsFilePath, watch_trace.trace());
    MainWindow& window = *window_owner;
    if (!ConnectAndSettle(window, state)) return;
    if (silent) sim.Signal(SIGUSR1);
    DialogWatch watch(/*wait_for_read_back=*/!silent);
    std::mt19937 random(20261222);
    std::uniform_int_distribution<int> pause_ms(0, 2000);
    auto& button = window.ControlAs<QAbstractButton>(main_window::kMosaicSetupButton);
    for (auto _ : state) {
      for (int press = 0; press < presses; ++press) {
        RunEventLoopFor(pause_ms(random));
        watch.Reset();
        const auto pressed = Clock::now();
        button.click();  // returns when the dialog has closed
        if (!watch.shown_ || !watch.painted_ || (!silent && !watch.ready_)) {
          state.SkipWithError("the dialog did not come up and read back");
          return;
        }
        to_paint.push_back(Ms(*watch.painted_ - pressed));
        line_wait.push_back(Ms(*watch.shown_ - pressed));
        own_part.push_back(Ms(*watch.painted_ - *watch.shown_));
        if (!silent) {
          const auto first_read = watch_trace.Written(kFirstReadByte, pressed);
          if (!first_read) {
            state.SkipWithError("the dialog's first read is not in the trace");
            return;
          }
          read_back.push_back(Ms(*watch.ready_ - *first_read));
        }
      }
    }
  }
  state.counters["presses"] = static_cast<double>(to_paint.size());
  state.counters["press_to_paint_median_ms"] = Median(to_paint);
  state.counters["press_to_paint_p90_ms"] = Percentile90(to_paint);
  state.counters["press_to_paint_max_ms"] = Longest(to_paint);
  state.counters["press_to_show_median_ms"] = Median(line_wait);
  state.counters["press_to_show_max_ms"] = Longest(line_wait);
  state.counters["show_to_paint_max_ms"] = Longest(own_part);
  state.counters["goal_paint_ms"] = 100;
  if (!silent) {
    state.counters["read_back_median_ms"] = Median(read_back);
    state.counters["read_back_ratio_median"] = Median(read_back) / kProtocolMinimumMs;
    state.counters["read_back_ratio_max"] = Longest(read_back) / kProtocolMinimumMs;
    state.counters["goal_ratio"] = 1.01;
  }
}
BENCHMARK(BM_MosaicSetupOpening)
    ->ArgNames({"presses", "silent"})
    ->Args({20, 0})
    ->Args({5, 1})
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

}  // namespace
}  // namespace tarvik
