/*
 * Keeps time in an atomic millisecond counter that sleeps push forward without waiting. SetClockAt
 * arms a single jump, which the sleep that reaches it applies and disarms.
 */
#include "tests/support/virtual_clock.h"

#include <stdexcept>

namespace tarvik::testing {

VirtualClock VirtualClock::AtLocal(int year, int month, int day, int hour, int minute, int second,
                                   int millisecond) {
  LocalDateTime fields;
  fields.year = year;
  fields.month = month;
  fields.day = day;
  fields.hour = hour;
  fields.minute = minute;
  fields.second = second;
  const auto seconds = FromLocalCalendar(fields);
  if (!seconds) throw std::invalid_argument("VirtualClock::AtLocal: no such local time");
  return VirtualClock(*seconds * 1000 + millisecond);
}

LocalDateTime VirtualClock::Now() const {
  const std::int64_t ms = now_ms_.load();
  LocalDateTime out = ToLocalCalendar(ms / 1000);
  out.millisecond = static_cast<int>(ms % 1000);
  return out;
}

void VirtualClock::SetClockAt(std::int64_t at_ms, std::int64_t by_ms) {
  // Stored before the time that arms it, so a sleeper that sees the new time also finds its jump.
  set_by_ms_ = by_ms;
  set_at_ms_ = at_ms;
}

bool VirtualClock::SleepFor(std::int64_t ms, std::stop_token stop) {
  if (stop.stop_requested()) return false;
  if (ms > 0) {
    std::int64_t at_ms = set_at_ms_.load();
    // The exchange lets just one sleeper take the jump. From 1000, a 500 ms sleep with -300 set at
    // 1200 ends at 1200, yet counts 500 as slept.
    if (at_ms <= now_ms_.load() + ms && set_at_ms_.compare_exchange_strong(at_ms, kNoSetting)) {
      now_ms_ += set_by_ms_.load();
    }
    now_ms_ += ms;
    slept_ms_ += ms;
  }
  return true;
}

}  // namespace tarvik::testing
