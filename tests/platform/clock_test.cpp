/*
 * Checks the conversion between epoch seconds and local calendar fields, then the two clocks built
 * on it: the virtual one that tests drive by hand and the system one that really waits. Conversion
 * depends on the process's time zone, so tests that compare calendar fields with fixed values pin
 * a zone first. Both clocks must return false from a sleep that a stop request ends.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <thread>

#include "platform/clock.h"
#include "platform/system_clock.h"
#include "tests/support/time_zone.h"
#include "tests/support/virtual_clock.h"

namespace tarvik {
namespace {

using testing::ScopedTimeZone;

TEST(LocalCalendar, RoundTripsInAZoneWithSummerTime) {
  ScopedTimeZone zone("Europe/Berlin");
  // 10:00 wall-clock time in winter and in summer.
  for (int month : {1, 7}) {
    // Berlin is one hour ahead of UTC in January and two in July, so a fixed offset would bring
    // one of the months back as 9 or 11 o'clock.
    LocalDateTime fields;
    fields.year = 2026;
    fields.month = month;
    fields.day = 15;
    fields.hour = 10;
    const auto seconds = FromLocalCalendar(fields);
    ASSERT_TRUE(seconds.has_value());
    const LocalDateTime back = ToLocalCalendar(*seconds);
    EXPECT_EQ(back.hour, 10) << "month " << month;
    EXPECT_EQ(back.day, 15);
    EXPECT_EQ(back.month, month);
  }
  LocalDateTime epoch_day;
  epoch_day.year = 2026;
  epoch_day.month = 12;
  epoch_day.day = 22;
  EXPECT_EQ(ToLocalCalendar(*FromLocalCalendar(epoch_day)).weekday, 2);  // a Tuesday
}

TEST(LocalCalendar, HandlesSecondsBeyond2038) {
  ScopedTimeZone zone("UTC");
  // Larger than 2147483647, so seconds held in 32 bits anywhere on the way would fail here.
  const std::int64_t year_2100 = 4102444800;  // 2100-01-01 00:00:00 UTC
  const LocalDateTime fields = ToLocalCalendar(year_2100);
  EXPECT_EQ(fields.year, 2100);
  EXPECT_EQ(FromLocalCalendar(fields), year_2100);
}

TEST(VirtualClock, SleepsAdvanceTimeAtOnceAndStopCutsThemShort) {
  ScopedTimeZone zone("UTC");
  auto clock = testing::VirtualClock::AtLocal(2026, 12, 22, 23, 59, 59, 900);
  // 23:59:59.900 plus 300 ms carries through every field into the next day, at 00:00:00.200.
  EXPECT_TRUE(clock.SleepFor(300));
  const LocalDateTime now = clock.Now();
  EXPECT_EQ(now.day, 23);
  EXPECT_EQ(now.hour, 0);
  EXPECT_EQ(now.second, 0);
  EXPECT_EQ(now.millisecond, 200);
  EXPECT_EQ(clock.SleptMs(), 300);

  std::stop_source stop;
  stop.request_stop();
  // The stop is already requested, so the sleep adds nothing to the slept total.
  EXPECT_FALSE(clock.SleepFor(1000, stop.get_token()));
  EXPECT_EQ(clock.SleptMs(), 300);
}

TEST(VirtualClock, AClockSetDuringASleepMovesTimeButNotTheSleep) {
  testing::VirtualClock clock(10'000);
  // The jump applies once the clock reaches 12'000: readings go 11'000, -48'000, -47'000, while
  // the slept total counts only the three sleeps.
  clock.SetClockAt(12'000, -60'000);
  EXPECT_TRUE(clock.SleepFor(1000));
  EXPECT_EQ(clock.NowMilliseconds(), 11'000);  // not reached yet
  EXPECT_TRUE(clock.SleepFor(1000));
  EXPECT_EQ(clock.NowMilliseconds(), 12'000 - 60'000);
  EXPECT_TRUE(clock.SleepFor(1000));
  EXPECT_EQ(clock.NowMilliseconds(), 13'000 - 60'000);  // once only
  EXPECT_EQ(clock.SleptMs(), 3000);
}

TEST(SystemClock, StopRequestCutsASleepShort) {
  SystemClock clock;
  std::stop_source stop;
  const auto start = std::chrono::steady_clock::now();
  // Declared after the stop source, so it is joined before the source it refers to is destroyed.
  std::jthread stopper([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    stop.request_stop();
  });
  EXPECT_FALSE(clock.SleepFor(60'000, stop.get_token()));
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
}

TEST(SystemClock, NowAgreesWithTheSystemTime) {
  SystemClock clock;
  const std::int64_t before = std::time(nullptr);
  const std::int64_t seconds = clock.NowSeconds();
  EXPECT_GE(seconds, before);
  EXPECT_LE(seconds, before + 2);
  const LocalDateTime now = clock.Now();
  EXPECT_GE(now.millisecond, 0);
  EXPECT_LE(now.millisecond, 999);
}

}  // namespace
}  // namespace tarvik
