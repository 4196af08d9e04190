#include "platform/wall_time.h"

#include <ctime>

#include "platform/local_zone.h"

namespace tarvik {
namespace {

std::int64_t FloorDiv(std::int64_t a, std::int64_t b) {
  return a / b - (a % b < 0 ? 1 : 0);
}

// Days from 1970-01-01 in the proleptic Gregorian calendar, counted in eras of 400 years so
// that no table and no loop is needed. Linear in `day`, which is what lets a day past the end
// of its month run on into the next one.
std::int64_t DaysFromCivil(std::int64_t year, std::int64_t month, std::int64_t day) {
  year -= month <= 2 ? 1 : 0;
  const std::int64_t era = FloorDiv(year, 400);
  const std::int64_t year_of_era = year - era * 400;
  const std::int64_t day_of_year = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const std::int64_t day_of_era =
      year_of_era * 365 + year_of_era / 4 - year_of_era / 100 + day_of_year;
  return era * 146097 + day_of_era - 719468;
}

struct CivilDate {
  std::int64_t year;
  int month;
  int day;
};

CivilDate CivilFromDays(std::int64_t days) {
  days += 719468;
  const std::int64_t era = FloorDiv(days, 146097);
  const std::int64_t day_of_era = days - era * 146097;
  const std::int64_t year_of_era =
      (day_of_era - day_of_era / 1460 + day_of_era / 36524 - day_of_era / 146096) / 365;
  const std::int64_t day_of_year =
      day_of_era - (365 * year_of_era + year_of_era / 4 - year_of_era / 100);
  const std::int64_t shifted_month = (5 * day_of_year + 2) / 153;
  const int day = static_cast<int>(day_of_year - (153 * shifted_month + 2) / 5 + 1);
  const int month = static_cast<int>(shifted_month < 10 ? shifted_month + 3 : shifted_month - 9);
  return {year_of_era + era * 400 + (month <= 2 ? 1 : 0), month, day};
}

std::int64_t WallFromFields(std::int64_t year, std::int64_t month, std::int64_t day,
                            std::int64_t hour, std::int64_t minute, std::int64_t second) {
  return DaysFromCivil(year, month, day) * kSecondsPerDay + hour * 3600 + minute * 60 + second;
}

// The end of a gap the clocks jump over. No offset from UTC reaches a whole day, so the local
// clock shows less than `wall` a day before it and more a day after it.
std::int64_t FirstInstantShowingLater(WallTime wall) {
  std::int64_t before = wall - kSecondsPerDay;
  std::int64_t after = wall + kSecondsPerDay;
  while (after - before > 1) {
    const std::int64_t middle = before + (after - before) / 2;
    if (WallOfInstant(middle) > wall) {
      after = middle;
    } else {
      before = middle;
    }
  }
  return after;
}

}  // namespace

std::optional<WallTime> MakeWallTime(int year, int month, int day, int hour, int minute,
                                     int second) {
  if (year < 1900 || month < 1 || month > 12 || day < 1 || day > 31 || hour < 0 || hour > 23 ||
      minute < 0 || minute > 59 || second < 0 || second > 59) {
    return std::nullopt;
  }
  return WallFromFields(year, month, day, hour, minute, second);
}

LocalDateTime WallFields(WallTime wall) {
  const std::int64_t days = FloorDiv(wall, kSecondsPerDay);
  const std::int64_t second_of_day = wall - days * kSecondsPerDay;
  const CivilDate date = CivilFromDays(days);
  LocalDateTime fields;
  fields.year = static_cast<int>(date.year);
  fields.month = date.month;
  fields.day = date.day;
  fields.hour = static_cast<int>(second_of_day / 3600);
  fields.minute = static_cast<int>(second_of_day / 60 % 60);
  fields.second = static_cast<int>(second_of_day % 60);
  fields.millisecond = 0;
  // 1970-01-01 was a Thursday.
  fields.weekday = static_cast<int>(days + 4 - FloorDiv(days + 4, 7) * 7);
  return fields;
}

WallTime WallOfInstant(std::int64_t instant) {
  if (const LocalZone* zone = ReplacedLocalZone()) return zone->WallOf(instant);
  const std::time_t time = static_cast<std::time_t>(instant);
  std::tm tm{};
  // Only an instant whose year does not fit in an int fails; UTC is as good an answer as any.
  if (localtime_r(&time, &tm) == nullptr) return instant;
  return WallFromFields(std::int64_t{tm.tm_year} + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour,
                        tm.tm_min, tm.tm_sec);
}

// No zone changes its offset twice within two days: the instant that shows `wall` is `wall` less
// the offset a day before it or the one a day after it, the first of the two that shows it.
std::int64_t InstantOfWall(WallTime wall) {
  std::optional<std::int64_t> first;
  for (const std::int64_t near : {wall - kSecondsPerDay, wall + kSecondsPerDay}) {
    const std::int64_t candidate = wall - (WallOfInstant(near) - near);
    if (WallOfInstant(candidate) == wall && (!first || candidate < *first)) first = candidate;
  }
  return first ? *first : FirstInstantShowingLater(wall);
}

}  // namespace tarvik
