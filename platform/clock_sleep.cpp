/*
 * Lets either of two stop tokens end a sleep on a clock that accepts only one, by merging both
 * into one source or by sleeping on one and polling the other between slices.
 */
#include <algorithm>
#include <chrono>

#include "platform/clock.h"
#include "platform/stop_wait.h"

namespace tarvik {

bool SleepUnlessWoken(Clock& clock, std::int64_t ms, std::stop_token stop, std::stop_token wake) {
  if (!stop.stop_possible()) return clock.SleepFor(ms, wake);
  if constexpr (!StopWait::kStopByLooking) {
    std::stop_source both;
    const std::stop_callback from_stop(stop, [&both] { both.request_stop(); });
    const std::stop_callback from_wake(wake, [&both] { both.request_stop(); });
    return clock.SleepFor(ms, both.get_token());
  }
  const std::int64_t slice = StopWait::kStopCheck.count();
  // The last slice is cut to what is left: with slices of 100, 250 ms is slept as 100, 100 and 50.
  for (std::int64_t left = ms; left > 0; left -= slice) {
    if (stop.stop_requested()) return false;
    if (!clock.SleepFor(std::min(left, slice), wake)) return false;
  }
  return !stop.stop_requested();
}

}  // namespace tarvik
