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

bool VirtualClock::SleepFor(std::int64_t ms, std::stop_token stop) {
  if (stop.stop_requested()) return false;
  if (ms > 0) {
    now_ms_ += ms;
    slept_ms_ += ms;
  }
  return true;
}

}  // namespace tarvik::testing
