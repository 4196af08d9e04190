#pragma once

// What the benchmarks of the windows share: their main (window_bench_main.cpp) makes the
// QApplication on the offscreen platform, in the Fusion style the program uses.

namespace benchmark {
class State;
}

namespace tarvik {
class MainWindow;
}

namespace tarvik::bench {

// Runs the interface thread's event loop for `ms` milliseconds of real time.
void RunEventLoopFor(int ms);

// Shows `window`, starts it up as the program does (its settings file connects it) and lets the
// first poll cycles settle; false, with the run marked skipped, when the device did not answer.
bool ConnectAndSettle(MainWindow& window, benchmark::State& state);

}  // namespace tarvik::bench
