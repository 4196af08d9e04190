/*
 * Small helpers that reduce timing samples to single numbers and measure elapsed milliseconds.
 */
#pragma once

// The figures the benchmarks report from their samples.

#include <algorithm>
#include <chrono>
#include <vector>

namespace tarvik::bench {

inline double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  // Needs at least one sample. An even count gives the upper middle value: 1, 2, 3, 4 gives 3.
  return values[values.size() / 2];
}

inline double Longest(const std::vector<double>& values) {
  return *std::max_element(values.begin(), values.end());
}

inline double MsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
      .count();
}

}  // namespace tarvik::bench
