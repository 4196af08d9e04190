#pragma once

// What the benchmarks of the windows share: their main (window_bench_main.cpp) makes the
// QApplication on the offscreen platform, in the Fusion style the program uses.

namespace tarvik::bench {

// Runs the interface thread's event loop for `ms` milliseconds of real time.
void RunEventLoopFor(int ms);

}  // namespace tarvik::bench
