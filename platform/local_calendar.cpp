#include "platform/clock.h"

#include <ctime>

namespace tarvik {

LocalDateTime ToLocalCalendar(std::int64_t seconds) {
  const std::time_t t = static_cast<std::time_t>(seconds);
  std::tm tm{};
  localtime_r(&t, &tm);
  LocalDateTime out;
  out.year = tm.tm_year + 1900;
  out.month = tm.tm_mon + 1;
  out.day = tm.tm_mday;
  out.hour = tm.tm_hour;
  out.minute = tm.tm_min;
  out.second = tm.tm_sec;
  out.millisecond = 0;
  out.weekday = tm.tm_wday;
  return out;
}

std::optional<std::int64_t> FromLocalCalendar(const LocalDateTime& fields) {
  std::tm tm{};
  tm.tm_year = fields.year - 1900;
  tm.tm_mon = fields.month - 1;
  tm.tm_mday = fields.day;
  tm.tm_hour = fields.hour;
  tm.tm_min = fields.minute;
  tm.tm_sec = fields.second;
  tm.tm_isdst = -1;
  const std::time_t t = std::mktime(&tm);
  // mktime reports failure as -1, which is also one second before 1970 UTC:
  // never a time this program deals with.
  if (t == static_cast<std::time_t>(-1)) return std::nullopt;
  return static_cast<std::int64_t>(t);
}

}  // namespace tarvik
