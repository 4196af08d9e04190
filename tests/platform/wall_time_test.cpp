/*
 * Checks wall times, which count seconds as if the local clock ran on UTC, against the C library
 * and against known daylight-saving changes. The first tests turn fields into a wall time and
 * back, covering roll-over, refused ranges and dates before 1970. The later ones set a zone
 * through ScopedTimeZone and map between wall times and instants. Wall() and Utc() give the same
 * number for the same fields, so in a named zone the difference between the two sides of a row is
 * the zone's offset.
 */
#include "platform/wall_time.h"

#include <gtest/gtest.h>

#include <ctime>
#include <string>

#include "tests/support/time_zone.h"

namespace tarvik {
namespace {

// The UTC instant of the given fields, by the C library's own count.
std::int64_t Utc(int year, int month, int day, int hour = 0, int minute = 0, int second = 0) {
  std::tm tm{};
  // tm counts years from 1900 and months from 0. timegm carries a day past the month's end into
  // the next month, so the rolled-over cases can be compared with it too.
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  tm.tm_sec = second;
  return static_cast<std::int64_t>(timegm(&tm));
}

WallTime Wall(int year, int month, int day, int hour = 0, int minute = 0, int second = 0) {
  const std::optional<WallTime> wall = MakeWallTime(year, month, day, hour, minute, second);
  // EXPECT rather than ASSERT, because a fatal assertion can't stand in a function that returns a
  // value. Refused fields fail the test and yield 0, midnight of 1970-01-01.
  EXPECT_TRUE(wall.has_value()) << year << "-" << month << "-" << day;
  return wall.value_or(0);
}

TEST(WallTime, FieldsRoundTripAndRollOver) {
  struct Case {
    int year, month, day, hour, minute, second;
    int expected_year, expected_month, expected_day, expected_weekday;
  };
  // Day 31 is accepted in shorter months and the excess runs on: 2015-02-31 is 31 - 28 = 3 days
  // into March, 2016-02-31 in a leap year only 2. 1900 and 2100 are not leap years, so their
  // February 29 is March 1. Weekdays count from Sunday as 0.
  const Case cases[] = {
      {1970, 1, 1, 0, 0, 0, 1970, 1, 1, 4},        {1900, 1, 1, 0, 0, 0, 1900, 1, 1, 1},
      {1969, 12, 31, 23, 59, 59, 1969, 12, 31, 3}, {2000, 2, 29, 12, 30, 15, 2000, 2, 29, 2},
      {2024, 2, 29, 8, 5, 0, 2024, 2, 29, 4},      {2015, 2, 31, 0, 0, 0, 2015, 3, 3, 2},
      {2016, 2, 31, 0, 0, 0, 2016, 3, 2, 3},       {1900, 2, 29, 0, 0, 0, 1900, 3, 1, 4},
      {2100, 2, 29, 0, 0, 0, 2100, 3, 1, 1},       {2015, 4, 31, 6, 0, 0, 2015, 5, 1, 5},
      {2026, 12, 22, 23, 59, 59, 2026, 12, 22, 2}, {2399, 12, 31, 0, 0, 1, 2399, 12, 31, 5},
  };
  for (const Case& c : cases) {
    const WallTime wall = Wall(c.year, c.month, c.day, c.hour, c.minute, c.second);
    const LocalDateTime fields = WallFields(wall);
    const std::string label =
        std::to_string(c.year) + "-" + std::to_string(c.month) + "-" + std::to_string(c.day);
    EXPECT_EQ(wall, Utc(c.year, c.month, c.day, c.hour, c.minute, c.second)) << label;
    EXPECT_EQ(fields.year, c.expected_year) << label;
    EXPECT_EQ(fields.month, c.expected_month) << label;
    EXPECT_EQ(fields.day, c.expected_day) << label;
    EXPECT_EQ(fields.hour, c.hour) << label;
    EXPECT_EQ(fields.minute, c.minute) << label;
    EXPECT_EQ(fields.second, c.second) << label;
    EXPECT_EQ(fields.weekday, c.expected_weekday) << label;
    EXPECT_EQ(WallTimeOfDay(wall), c.hour * 3600 + c.minute * 60 + c.second) << label;
    EXPECT_EQ(WallFields(WallDate(wall)).day, c.expected_day) << label;
  }
}

TEST(WallTime, EveryDayFrom1900To2200AgreesWithTheCLibrary) {
  const std::int64_t first = Utc(1900, 1, 1);
  const std::int64_t last = Utc(2200, 12, 31);
  // Steps from midnight to midnight over about 110,000 days. ASSERT stops at the first wrong day
  // instead of repeating the failure for those after it.
  for (std::int64_t day = first; day <= last; day += kSecondsPerDay) {
    const std::time_t time = static_cast<std::time_t>(day);
    std::tm tm{};
    gmtime_r(&time, &tm);
    const LocalDateTime fields = WallFields(day);
    ASSERT_EQ(fields.year, tm.tm_year + 1900) << day;
    ASSERT_EQ(fields.month, tm.tm_mon + 1) << day;
    ASSERT_EQ(fields.day, tm.tm_mday) << day;
    ASSERT_EQ(fields.weekday, tm.tm_wday) << day;
    ASSERT_EQ(MakeWallTime(fields.year, fields.month, fields.day), day);
  }
}

TEST(WallTime, RejectsFieldsOutOfRange) {
  struct Case {
    int year, month, day, hour, minute, second;
  };
  // Each row breaks exactly one field, so a refusal can't come from another. Second 60 is out as
  // well, so a leap second has no wall time.
  const Case cases[] = {
      {1899, 12, 31, 0, 0, 0}, {2015, 0, 1, 0, 0, 0},  {2015, 13, 1, 0, 0, 0},
      {2015, 1, 0, 0, 0, 0},   {2015, 1, 32, 0, 0, 0}, {2015, 1, 1, 24, 0, 0},
      {2015, 1, 1, -1, 0, 0},  {2015, 1, 1, 0, 60, 0}, {2015, 1, 1, 0, -1, 0},
      {2015, 1, 1, 0, 0, 60},  {2015, 1, 1, 0, 0, -1},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(MakeWallTime(c.year, c.month, c.day, c.hour, c.minute, c.second).has_value())
        << c.year << "-" << c.month << "-" << c.day << " " << c.hour << ":" << c.minute << ":"
        << c.second;
  }
  EXPECT_TRUE(MakeWallTime(1900, 1, 1).has_value());
  EXPECT_TRUE(MakeWallTime(2015, 12, 31, 23, 59, 59).has_value());
}

TEST(WallTime, DateOfTimesBefore1970) {
  // Integer division rounds toward zero, which would put -1 on 1970-01-01. The date has to round
  // down: -1 is 23:59:59 of the day starting at -86400, while -86400 is itself a midnight and
  // stays.
  EXPECT_EQ(WallDate(-1), -kSecondsPerDay);
  EXPECT_EQ(WallTimeOfDay(-1), kSecondsPerDay - 1);
  EXPECT_EQ(WallDate(-kSecondsPerDay), -kSecondsPerDay);
}

TEST(WallTime, InstantOfWallPicksTheFirstShownOrTheEndOfTheGap) {
  struct Case {
    const char* zone;
    WallTime wall;
    std::int64_t instant;
    const char* what;
  };
  // In Berlin the clock jumps from 02:00 to 03:00 at 01:00 UTC on March 29, so 02:00, 02:30 and
  // 03:00 share that instant. On October 25, 02:30 is shown at 00:30 and again at 01:30 UTC, and
  // the earlier one counts.
  const Case cases[] = {
      {"UTC", Wall(2026, 7, 15, 10), Utc(2026, 7, 15, 10), "no offset"},
      {"Asia/Tokyo", Wall(2026, 7, 15, 10), Utc(2026, 7, 15, 1), "no daylight saving"},
      {"Europe/Berlin", Wall(2026, 1, 15, 10), Utc(2026, 1, 15, 9), "winter"},
      {"Europe/Berlin", Wall(2026, 7, 15, 10), Utc(2026, 7, 15, 8), "summer"},
      {"Europe/Berlin", Wall(2026, 3, 29, 1, 59, 59), Utc(2026, 3, 29, 0, 59, 59),
       "last second before the gap"},
      {"Europe/Berlin", Wall(2026, 3, 29, 2), Utc(2026, 3, 29, 1), "gap start: 03:00 CEST"},
      {"Europe/Berlin", Wall(2026, 3, 29, 2, 30), Utc(2026, 3, 29, 1), "in the gap: 03:00 CEST"},
      {"Europe/Berlin", Wall(2026, 3, 29, 3), Utc(2026, 3, 29, 1), "gap end"},
      {"Europe/Berlin", Wall(2026, 10, 25, 2, 30), Utc(2026, 10, 25, 0, 30),
       "shown twice: the CEST one"},
      {"Europe/Berlin", Wall(2026, 10, 25, 3), Utc(2026, 10, 25, 2), "after the repeat"},
      {"Australia/Sydney", Wall(2026, 1, 15, 10), Utc(2026, 1, 14, 23), "southern summer"},
      {"Australia/Sydney", Wall(2026, 10, 4, 2, 30), Utc(2026, 10, 3, 16),
       "southern gap: 03:00 AEDT"},
      {"Australia/Sydney", Wall(2026, 4, 5, 2, 30), Utc(2026, 4, 4, 15, 30),
       "southern repeat: the AEDT one"},
  };
  for (const Case& c : cases) {
    const testing::ScopedTimeZone zone(c.zone);
    EXPECT_EQ(InstantOfWall(c.wall), c.instant) << c.zone << ": " << c.what;
  }
}

// Over the days the clocks change, every instant's wall time leads back to the first instant
// showing it, which is never later than the instant itself.
TEST(WallTime, InstantOfWallInvertsWallOfInstant) {
  struct Case {
    const char* zone;
    std::int64_t from;
  };
  // Each start but the UTC one lies less than a day before a clock change, so the two days walked
  // below cover both sides of it.
  const Case cases[] = {
      {"Europe/Berlin", Utc(2026, 3, 28, 12)},  {"Europe/Berlin", Utc(2026, 10, 24, 12)},
      {"Australia/Sydney", Utc(2026, 4, 4, 0)}, {"Australia/Sydney", Utc(2026, 10, 3, 0)},
      {"America/New_York", Utc(2026, 3, 8, 0)}, {"UTC", Utc(2026, 3, 29, 0)},
  };
  for (const Case& c : cases) {
    const testing::ScopedTimeZone zone(c.zone);
    for (std::int64_t instant = c.from; instant < c.from + 2 * kSecondsPerDay; instant += 600) {
      const WallTime wall = WallOfInstant(instant);
      const std::int64_t first = InstantOfWall(wall);
      ASSERT_EQ(WallOfInstant(first), wall) << c.zone << " " << instant;
      ASSERT_LE(first, instant) << c.zone << " " << instant;
      // The repeated stretch is one hour long in these zones. At 01:30 UTC on October 25 Berlin
      // shows 02:30, first shown at 00:30 UTC, exactly 3600 seconds earlier.
      ASSERT_GE(first, instant - 3600) << c.zone << " " << instant;
    }
  }
}

TEST(WallTime, WallOfInstantFollowsTheZone) {
  {
    const testing::ScopedTimeZone zone("Europe/Berlin");
    EXPECT_EQ(WallOfInstant(Utc(2026, 10, 25, 0, 30)), Wall(2026, 10, 25, 2, 30));
    EXPECT_EQ(WallOfInstant(Utc(2026, 10, 25, 1, 30)), Wall(2026, 10, 25, 2, 30));
    EXPECT_EQ(WallOfInstant(Utc(2026, 12, 31, 23)), Wall(2027, 1, 1, 0));
  }
  // The block above has ended the Berlin guard by now. New York is 5 hours behind in January, so
  // 03:00 UTC on New Year's Day is still 22:00 of the old year.
  const testing::ScopedTimeZone zone("America/New_York");
  EXPECT_EQ(WallOfInstant(Utc(2026, 1, 1, 3)), Wall(2025, 12, 31, 22));
}

}  // namespace
}  // namespace tarvik
