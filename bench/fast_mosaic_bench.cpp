// From the main window's FastMosaic button to the Fast Mosaic dialog's first paint, with the
// program connected to tarvik-sim and polling: the button is pressed at random moments of the
// poll cycle, so the workers are often in the middle of an exchange. After each press the dialog
// finishes its Detect and is closed, and the program connects again. Goal: longest at most
// 100 ms.

#include <benchmark/benchmark.h>

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>
#include <QTimer>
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
#include "bench/window_bench.h"
#include "fastmosaic/fast_mosaic_ids.h"
#include "fastmosaic/window/fast_mosaic_dialog.h"
#include "programs/window_program.h"
#include "tests/support/sim_process.h"
#include "tests/support/temp_folder.h"

namespace tarvik {
namespace {

using bench::Longest;
using bench::Median;
using bench::RunEventLoopFor;

using Clock = std::chrono::steady_clock;

// The moment the first Fast Mosaic dialog since the last Reset was painted, and that dialog.
class FirstPaint final : public QObject {
 public:
  bool eventFilter(QObject* object, QEvent* event) override {
    if (event->type() == QEvent::Paint && !painted_) {
      if (auto* dialog = qobject_cast<FastMosaicDialog*>(object)) {
        painted_ = Clock::now();
        dialog_ = dialog;
      }
    }
    return false;
  }
  void Reset() {
    painted_.reset();
    dialog_ = nullptr;
  }
  std::optional<Clock::time_point> painted() const { return painted_; }
  FastMosaicDialog* dialog() const { return dialog_; }

 private:
  std::optional<Clock::time_point> painted_;
  FastMosaicDialog* dialog_ = nullptr;
};

void BM_PressToFirstPaint(benchmark::State& state) {
  const int presses = static_cast<int>(state.range(0));
  const testing::TempFolder folder("tarvik-fast-mosaic");
  const testing::CurrentFolder current(folder.path());
  std::ofstream("Planinfo.ini") << "[CONNECT]\nConnectFlag=1\nStartTimerFlag=0\nDeviceID=1\n";

  testing::SimProcess sim(TARVIK_SIM_PATH, {});
  const std::string path = testing::StartSimulator(sim);
  std::FILE* trace = std::fopen("/dev/null", "w");
  FirstPaint first_paint;
  qApp->installEventFilter(&first_paint);
  std::vector<double> ms;
  {
    const std::unique_ptr<MainWindow> window_owner = MakeMainWindow(path, kSettingsFilePath, trace);
    MainWindow& window = *window_owner;
    window.show();
    window.StartUp();
    std::mt19937 random(20261223);
    std::uniform_int_distribution<int> pause_ms(0, 2000);
    const auto button = [&window](ControlId id) -> QAbstractButton& {
      return window.ControlAs<QAbstractButton>(id);
    };
    for (auto _ : state) {
      for (int press = 0; press < presses; ++press) {
        if (!window.session().WorkersRunning()) {
          state.SkipWithError("no connection to tarvik-sim");
          break;
        }
        RunEventLoopFor(1000 + pause_ms(random));
        first_paint.Reset();
        Clock::time_point pressed;
        bool closed = false;
        // The press runs the dialog until it closes: the measurement happens inside it.
        QTimer::singleShot(0, [&] {
          pressed = Clock::now();
          button(main_window::kFastMosaicButton).click();
          closed = true;
        });
        // Once painted and done with Detect, the dialog is closed again.
        QTimer closer;
        QObject::connect(&closer, &QTimer::timeout, [&] {
          FastMosaicDialog* dialog = first_paint.dialog();
          if (dialog == nullptr || dialog->Exchanging() ||
              !dialog->Control(fast_mosaic::kOkButton)->isEnabled()) {
            return;
          }
          closer.stop();
          dialog->reject();
        });
        closer.start(5);
        for (int waited = 0; !closed && waited < 20'000; waited += 5)
          RunEventLoopFor(5);
        if (!closed || !first_paint.painted()) {
          state.SkipWithError("the dialog never came up or never closed");
          break;
        }
        ms.push_back(
            std::chrono::duration<double, std::milli>(*first_paint.painted() - pressed).count());
        button(main_window::kConnectButton).click();  // returns when connected
      }
    }
  }
  qApp->removeEventFilter(&first_paint);
  std::fclose(trace);
  if (ms.empty()) return;
  state.counters["presses"] = static_cast<double>(ms.size());
  state.counters["median_ms"] = Median(ms);
  state.counters["max_ms"] = Longest(ms);
  state.counters["goal_max_ms"] = 100;
}
BENCHMARK(BM_PressToFirstPaint)->Arg(12)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace
}  // namespace tarvik
