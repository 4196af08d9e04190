/*
 * Makes the one QApplication before any benchmark runs, as widgets cannot exist without it, and
 * lets a benchmark connect a window and pass real time while its events are still served.
 */
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QEventLoop>
#include <QTimer>
#include <cstdlib>

#include "bench/window_bench.h"
#include "programs/window_program.h"

namespace tarvik::bench {

void RunEventLoopFor(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

bool ConnectAndSettle(MainWindow& window, benchmark::State& state) {
  window.show();
  window.StartUp();
  if (!window.session().link_up()) {
    state.SkipWithError("no connection to tarvik-sim");
    return false;
  }
  RunEventLoopFor(2000);
  return true;
}

}  // namespace tarvik::bench

int main(int argc, char** argv) {
  // The 0 keeps a platform already set in the environment.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  // Qt sees no arguments: the benchmark's own options are not Qt's.
  int qt_argc = 1;
  QApplication app(qt_argc, argv);
  QApplication::setStyle("Fusion");
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
