/*
 * Checks how plans are read from an INI file, written back, sorted by kind and picked for the
 * current day. The tests based on the fixture share one temporary file, a profile on it, a clock
 * moved by hand and a store using both. Data runs from file text through the counts and then the
 * plans into one map per kind, and from there into the list of today's plans, where the earliest
 * is looked up. Counts have to be loaded or set before the plans, because they decide which record
 * numbers are accepted. Tests at the end repeat the time arithmetic on days when Berlin changes
 * its clocks.
 */
#include "schedule/plan_store.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <stop_token>
#include <string>
#include <vector>

#include "schedule/plan_texts.h"
#include "tests/support/temp_folder.h"
#include "tests/support/time_zone.h"
#include "tests/support/virtual_clock.h"

namespace tarvik {
namespace {

// Both limits are expected results as well as inputs: a count too large for the type is read as
// the maximum, while a plan value one above it makes the record damaged.
constexpr std::int32_t kInt32Max = std::numeric_limits<std::int32_t>::max();
constexpr std::int32_t kInt32Min = std::numeric_limits<std::int32_t>::min();

// An impossible date fails the running test but does not stop it; the result is then 0, which is
// also how a plan without a date is stored.
WallTime Wall(int year, int month, int day, int hour = 0, int minute = 0, int second = 0) {
  const std::optional<WallTime> wall = MakeWallTime(year, month, day, hour, minute, second);
  EXPECT_TRUE(wall.has_value());
  return wall.value_or(0);
}

// A plan time as the file gives it: 1 January 2000 at that time.
WallTime At(int hour, int minute = 0, int second = 0) {
  return Wall(2000, 1, 1, hour, minute, second);
}

// The time comes first and the date last, unlike the member order of PlanItem, so that the fields
// only some kinds use can be left out.
PlanItem Plan(WallTime time, std::int32_t effect, std::int32_t value, std::string weekday = {},
              std::string month_day = {}, WallTime date = 0) {
  return PlanItem{date, time, std::move(weekday), std::move(month_day), effect, value};
}

// Zero is printed as a bare 0 so that an unset date stands out from a real one in a failure
// message.
std::string DescribeWall(WallTime wall) {
  if (wall == 0) return "0";
  const LocalDateTime f = WallFields(wall);
  char text[40];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", f.year, f.month, f.day, f.hour,
                f.minute, f.second);
  return text;
}

// All six fields go into the text, so comparing two descriptions compares the whole plan and a
// failure shows both sides readably.
std::string Describe(const PlanItem& plan) {
  std::ostringstream text;
  text << "date " << DescribeWall(plan.date) << ", time " << DescribeWall(plan.time) << ", week '"
       << plan.weekdayText << "', month '" << plan.monthDayText << "', " << plan.effect << ","
       << plan.value;
  return text.str();
}

// The keys are part of the text: two maps with the same plans under different numbers do not
// compare equal.
std::string Describe(const PlanMap& plans) {
  std::string text;
  for (const auto& [key, plan] : plans)
    text += std::to_string(key) + ": " + Describe(plan) + "\n";
  return text;
}

class PlanStoreTest : public ::testing::Test {
 protected:
  PlanStoreTest() { SetNow(2026, 7, 10, 9, 0, 0); }  // a Friday

  // Moves the one clock the store was built with instead of making a new one. The difference may
  // be negative, as when a test goes from 10 July back to 5 July.
  void SetNow(int year, int month, int day, int hour, int minute, int second) {
    const auto target = testing::VirtualClock::AtLocal(year, month, day, hour, minute, second);
    clock_.Advance(target.NowMilliseconds() - clock_.NowMilliseconds());
  }
  // For a local time the clocks show twice, which AtLocal cannot tell apart.
  void SetNowUtc(int year, int month, int day, int hour, int minute, int second) {
    // timegm reads these fields as UTC whatever the local zone is. Years count from 1900 and
    // months from 0, so October 2026 becomes 126 and 9.
    std::tm tm{};
    tm.tm_year = year - 1900;
    tm.tm_mon = month - 1;
    tm.tm_mday = day;
    tm.tm_hour = hour;
    tm.tm_min = minute;
    tm.tm_sec = second;
    // The cast comes before the multiplication, so the milliseconds are computed in 64 bits.
    clock_.Advance(static_cast<std::int64_t>(timegm(&tm)) * 1000 - clock_.NowMilliseconds());
  }
  // Follows the clock: a value taken before SetNow is out of date once the clock has moved to
  // another day.
  WallTime Today() const { return WallDate(WallOfInstant(clock_.NowSeconds())); }
  // Adds plain seconds to midnight, 29100 for 08:05. No zone is involved, so it can also name a
  // time that the clocks skip that day.
  WallTime TodayAt(int hour, int minute = 0, int second = 0) const {
    return Today() + hour * 3600 + minute * 60 + second;
  }

  // Replaces the whole content. The temporary stream is closed at the end of the statement, so the
  // bytes are in the file before the next call reads it; binary mode leaves the line ends as
  // given.
  void WriteFile(const std::string& bytes) const {
    std::ofstream(path_, std::ios::binary) << bytes;
  }
  std::string FileBytes() const { return testing::ReadFileBytes(path_); }
  // The order matters: LoadPlans does not read the counts itself but uses those in memory, and
  // would drop records against counts that are still old.
  void Load() {
    store_.LoadCounts();
    store_.LoadPlans();
  }

  // Members are built in this order: the path needs the folder, the profile the path, and the
  // store the profile and the clock. The constructor's SetNow runs after all of them, so its local
  // time is read in UTC.
  testing::ScopedTimeZone zone_{"UTC"};
  testing::TempFolder folder_{"tarvik_plans"};
  const std::filesystem::path path_ = folder_.path() / "Planinfo.ini";
  PrivateProfile profile_{path_};
  testing::VirtualClock clock_;
  PlanStore store_{profile_, clock_};
};

// As the Windows program leaves it: CRLF lines, padded times, other sections around the plans.
const std::string kWindowsFile =
    "[CONNECT]\r\n"
    "ConnectFlag=1\r\n"
    "DeviceID=0\r\n"
    "\r\n"
    "[PLANCOUNT]\r\n"
    "daytimecount=3\r\n"
    "weektimecount=2\r\n"
    "monthtimecount=2\r\n"
    "oncetimecount=1\r\n"
    "\r\n"
    "[DAYTIME]\r\n"
    "Time0=12:30: 0,2,10\r\n"
    "Time1= 8: 5: 0,1,3\r\n"
    "Time2=12:30: 0,0,5\r\n"
    "\r\n"
    "[WEEKTIME]\r\n"
    "Time0=1, 7: 0: 0,0,5\r\n"
    "Time1=6,22:15:30,2,16\r\n"
    "[MONTHTIME]\r\n"
    "Time0=05, 9: 0: 0,1,6\r\n"
    "Time1=31,23:59:59,0,0\r\n"
    "[ONCETIME]\r\n"
    "Time0=2015-7-23,10: 0: 0,0,-1\r\n"
    "[MODE0]\r\n"
    "In1=128,128,0,0\r\n";

TEST_F(PlanStoreTest, WindowsFileLoadsUnchangedAndIsNotRewritten) {
  WriteFile(kWindowsFile);
  // The file's identity is noted before loading, to be compared at the end.
  struct stat before {};
  ASSERT_EQ(::stat(path_.c_str(), &before), 0);

  Load();

  EXPECT_EQ(store_.Count(PlanKind::Day), 3);
  EXPECT_EQ(store_.Count(PlanKind::Week), 2);
  EXPECT_EQ(store_.Count(PlanKind::Month), 2);
  EXPECT_EQ(store_.Count(PlanKind::Once), 1);
  // Day plans by time of day, equal times in file order, today's date on each.
  EXPECT_EQ(Describe(store_.Plans(PlanKind::Day)),
            Describe(PlanMap{{0, Plan(TodayAt(8, 5), 1, 3)},
                             {1, Plan(TodayAt(12, 30), 2, 10)},
                             {2, Plan(TodayAt(12, 30), 0, 5)}}));
  // Only day plans are sorted and renumbered by loading. The other kinds keep the number from
  // their key and the 1 January 2000 on their time, and the month day stays text, so "05" keeps
  // its zero.
  EXPECT_EQ(Describe(store_.Plans(PlanKind::Week)),
            Describe(PlanMap{{0, Plan(At(7), 0, 5, "1")}, {1, Plan(At(22, 15, 30), 2, 16, "6")}}));
  EXPECT_EQ(Describe(store_.Plans(PlanKind::Month)),
            Describe(PlanMap{{0, Plan(At(9), 1, 6, "", "05")},
                             {1, Plan(At(23, 59, 59), 0, 0, "", "31")}}));
  EXPECT_EQ(Describe(store_.Plans(PlanKind::Once)),
            Describe(PlanMap{{0, Plan(At(10), 0, -1, "", "", Wall(2015, 7, 23))}}));
  // Loading does not fill the list of today; that is left to AddTodayPlans.
  EXPECT_TRUE(store_.TodayList.empty());

  // Equal bytes would also result from swapping in an identical new file. The inode number tells
  // that apart from a file left alone.
  struct stat after {};
  ASSERT_EQ(::stat(path_.c_str(), &after), 0);
  EXPECT_EQ(FileBytes(), kWindowsFile);
  EXPECT_EQ(after.st_ino, before.st_ino) << "loading replaced the file";
}

// What a plan page writes after a change: the whole section, then the count.
void WriteKind(const PlanStore& store, PlanKind kind, const std::vector<std::string>& records) {
  const std::string_view section = plan_file::SectionOf(kind);
  // Without a key the whole section is deleted, so records beyond the new last one cannot survive.
  // An ASSERT that fails here leaves only this helper; the calling test goes on.
  ASSERT_TRUE(store.WritePlanEntry(section));
  for (std::size_t i = 0; i < records.size(); ++i) {
    ASSERT_TRUE(
        store.WritePlanEntry(section, plan_file::RecordKey(static_cast<int>(i)), records[i]));
  }
  ASSERT_TRUE(store.WritePlanEntry(plan_file::kCountSection, plan_file::CountKeyOf(kind),
                                   std::to_string(records.size())));
}

TEST_F(PlanStoreTest, EachKindRoundTripsThroughTheFile) {
  // Starts with two day records where only one will be written, so that a leftover Time1 would
  // show.
  WriteFile("[CONNECT]\nConnectFlag=1\n[DAYTIME]\nTime0=1: 0: 0,0,0\nTime1=2: 0: 0,0,0\n");
  const PlanItem day = Plan(At(8, 5), 1, 3);
  const PlanItem week = Plan(At(23, 0, 9), 2, 16, "0");
  // The unknown code is the one value that does not come back as it went in; the expectation below
  // is adjusted for it.
  const PlanItem month = Plan(At(0, 0, 1), 0, kUnknownPlanCode, "", "09");
  const PlanItem once = Plan(At(7, 30), 1, 6, "", "", Wall(2015, 7, 23));
  // Builds the part that all kinds share. Week, month and once records get their day or date put
  // in front by the caller.
  auto record = [](const PlanItem& plan) {
    return FormatPlanTime(plan.time) + "," + PlanCodeForFile(plan.effect) + "," +
           PlanCodeForFile(plan.value);
  };
  WriteKind(store_, PlanKind::Day, {record(day)});
  WriteKind(store_, PlanKind::Week, {week.weekdayText + "," + record(week)});
  WriteKind(store_, PlanKind::Month, {month.monthDayText + "," + record(month)});
  WriteKind(store_, PlanKind::Once, {"2015-7-23," + record(once)});
  // Numbers in the time are padded with a blank to two places, 08:05:00 becoming " 8: 5: 0", and
  // the new line ends in a bare LF like the rest of this file.
  EXPECT_NE(FileBytes().find("\nTime0= 8: 5: 0,1,3\n"), std::string::npos) << FileBytes();
  // Getting the default back shows that the old second record went with its section, while the
  // unrelated section below is still there.
  EXPECT_EQ(profile_.ReadString("DAYTIME", "Time1", "(gone)", 259), "(gone)");
  EXPECT_EQ(profile_.ReadString("CONNECT", "ConnectFlag", "", 259), "1");

  // A second store has nothing in memory, so what it holds can only have come from the file.
  PlanStore reread(profile_, clock_);
  reread.LoadCounts();
  reread.LoadPlans();
  // Loading puts today's date on a day plan, so the expected time differs from the one written,
  // though the time of day is the same.
  PlanItem day_today = day;
  day_today.time = TodayAt(8, 5);
  PlanItem month_read = month;
  month_read.value = -1;  // an unknown code is written as -1
  EXPECT_EQ(Describe(reread.Plans(PlanKind::Day)), Describe(PlanMap{{0, day_today}}));
  EXPECT_EQ(Describe(reread.Plans(PlanKind::Week)), Describe(PlanMap{{0, week}}));
  EXPECT_EQ(Describe(reread.Plans(PlanKind::Month)), Describe(PlanMap{{0, month_read}}));
  EXPECT_EQ(Describe(reread.Plans(PlanKind::Once)), Describe(PlanMap{{0, once}}));
}

TEST_F(PlanStoreTest, WritePlanEntryDeletesAKeyOrASection) {
  WriteFile("[DAYTIME]\r\nTime0=a\r\nTime1=b\r\n[WEEKTIME]\r\nTime0=c\r\n");
  // With a key but no value, that one line goes; with the section alone, its header and remaining
  // lines go too. The CRLF ends and the neighbouring section, which has a Time0 of its own, stay
  // byte for byte.
  EXPECT_TRUE(store_.WritePlanEntry("DAYTIME", "Time0"));
  EXPECT_EQ(FileBytes(), "[DAYTIME]\r\nTime1=b\r\n[WEEKTIME]\r\nTime0=c\r\n");
  EXPECT_TRUE(store_.WritePlanEntry("DAYTIME"));
  EXPECT_EQ(FileBytes(), "[WEEKTIME]\r\nTime0=c\r\n");
  // A missing entry reads as "00", which has too few fields to pass as a record of a plan.
  EXPECT_EQ(store_.ReadPlanEntry("DAYTIME", "Time1"), "00");
}

TEST_F(PlanStoreTest, ReadPlanEntryDefaultsAndCutsAt259) {
  // Runs before the first WriteFile, so the same default is shown to cover a missing file as well
  // as a missing key.
  EXPECT_EQ(store_.ReadPlanEntry("PLANCOUNT", "daytimecount"), "00") << "no file";
  // Of the 300 characters the first 259 come back. The limit is for single entries; LoadPlans
  // reads longer lines whole.
  WriteFile("[ONCETIME]\nTime0=" + std::string(300, '7') + "\n");
  EXPECT_EQ(store_.ReadPlanEntry("ONCETIME", "Time0"), std::string(259, '7'));
  EXPECT_EQ(store_.ReadPlanEntry("ONCETIME", "Time1"), "00");
}

TEST_F(PlanStoreTest, CountsReadTheLeadingNumber) {
  struct Case {
    const char* file;
    std::int32_t expected;
  };
  // Reading stops at the first character that is no digit, so "12abc" gives 12, and text without a
  // number gives 0. Negative counts pass through unchanged, and numbers that are too large stop at
  // the int32 maximum.
  const Case cases[] = {
      {"", 0},
      {"[PLANCOUNT]\ndaytimecount=3\n", 3},
      {"[PLANCOUNT]\ndaytimecount=12abc\n", 12},
      {"[PLANCOUNT]\ndaytimecount=abc\n", 0},
      {"[PLANCOUNT]\ndaytimecount=\n", 0},
      {"[PLANCOUNT]\ndaytimecount=-2\n", -2},
      {"[PLANCOUNT]\ndaytimecount=99999999999999\n", kInt32Max},
      {"[PLANCOUNT]\nweektimecount=4\n", 0},
  };
  // One store runs through all the cases. The last one therefore also shows that a missing key
  // sets the count back to 0, as the case before it left the maximum there.
  for (const Case& c : cases) {
    WriteFile(c.file);
    store_.LoadCounts();
    EXPECT_EQ(store_.Count(PlanKind::Day), c.expected) << c.file;
  }
}

// Needs no fixture, since a record is judged by its text and kind alone. The parsed time carries 1
// January 2000; today's date is added to day plans only when the store loads them.
TEST(ParsePlanRecord, ReadsGoodRecordsAndRefusesDamagedOnes) {
  struct Case {
    PlanKind kind;
    // A std::string, not a char pointer, because some records hold a NUL byte; those are built
    // with an explicit length, or the text would end at the NUL.
    std::string value;
    // No value means that the record must be refused as a whole; there is no partly read plan.
    std::optional<PlanItem> expected;
  };
  // Which values are allowed depends on the effect: 2 takes 999 and both int32 limits, while 0
  // refuses 7. Blanks and zeros before a number are accepted, but a plus sign, a tab inside the
  // record or a blank after the number is not. One literal starting with \xff is split in two
  // because the 8 after it would otherwise be read as part of the hex escape.
  const Case cases[] = {
      {PlanKind::Day, " 8: 5: 0,1,3", Plan(At(8, 5), 1, 3)},
      {PlanKind::Day, "  8:5:0,1,3\r\n", Plan(At(8, 5), 1, 3)},
      {PlanKind::Day, "08:05:00, 2,2147483647", Plan(At(8, 5), 2, kInt32Max)},
      {PlanKind::Day, "8:5:0,2,-2147483648", Plan(At(8, 5), 2, kInt32Min)},
      {PlanKind::Week, "1, 7: 0: 0,0,5", Plan(At(7), 0, 5, "1")},
      // Monday, compared with today's weekday as "1".
      {PlanKind::Week, "01, 7: 0: 0,0,5", Plan(At(7), 0, 5, "1")},
      {PlanKind::Week, "6,8:0:0,2,999", Plan(At(8), 2, 999, "6")},
      {PlanKind::Month, "05,9:0:0,1,6", Plan(At(9), 1, 6, "", "05")},
      // The page writes back whatever its day box held.
      {PlanKind::Month, "-5,9:0:0,1,6", Plan(At(9), 1, 6, "", "-5")},
      {PlanKind::Month, "5th ,9:0:0,1,6", Plan(At(9), 1, 6, "", "5th ")},
      {PlanKind::Once, "2015-7-23,10: 0: 0,0,-1", Plan(At(10), 0, -1, "", "", Wall(2015, 7, 23))},
      {PlanKind::Once, "2024-2-29,0:0:0,0,0", Plan(At(0), 0, 0, "", "", Wall(2024, 2, 29))},
      // -1 is what the page writes for a word it does not know: it reads back as its row.
      {PlanKind::Week, "-1,8:0:0,-1,-1", Plan(At(8), -1, -1, "-1")},
      // Damaged: too few fields (the "00" of a missing key among them), or out of range.
      {PlanKind::Day, "00", std::nullopt},
      {PlanKind::Day, "", std::nullopt},
      {PlanKind::Day, "garbage", std::nullopt},
      {PlanKind::Day, "8:5:0,1", std::nullopt},
      {PlanKind::Week, "1,8:5:0,1", std::nullopt},
      {PlanKind::Month, "00", std::nullopt},
      {PlanKind::Day, "25:0:0,1,3", std::nullopt},
      {PlanKind::Day, "8:60:0,1,3", std::nullopt},
      {PlanKind::Day, "8:5:60,1,3", std::nullopt},
      {PlanKind::Day, "-1:0:0,1,3", std::nullopt},
      {PlanKind::Day, "99999999999999:0:0,1,3", std::nullopt},
      {PlanKind::Once, "2015-13-1,8:0:0,0,0", std::nullopt},
      {PlanKind::Once, "2015-7-32,8:0:0,0,0", std::nullopt},
      {PlanKind::Once, "2015-7,8:0:0,0,0", std::nullopt},
      {PlanKind::Once, "1899-12-31,8:0:0,0,0", std::nullopt},
      {PlanKind::Once, "garbage,8:0:0,0,0", std::nullopt},
      {PlanKind::Once, "2015-7-23,24:0:0,0,0", std::nullopt},
      // Damaged: what the page would show as another value, or as no word, and write back so.
      {PlanKind::Once, "2015-2-31,0:0:0,0,0", std::nullopt},
      {PlanKind::Once, "2026-2-29,0:0:0,0,0", std::nullopt},
      {PlanKind::Once, "4294967296-1-1,0:0:0,0,0", std::nullopt},
      {PlanKind::Day, "8:0:0,2,2147483648", std::nullopt},
      {PlanKind::Day, "8:0:0,2,-99999999999999", std::nullopt},
      {PlanKind::Day, "8:0:0,7,999", std::nullopt},
      {PlanKind::Day, "8:0:0,255,0", std::nullopt},
      {PlanKind::Day, "8:0:0,-2,0", std::nullopt},
      {PlanKind::Day, "8:0:0,0,7", std::nullopt},
      {PlanKind::Day, "8:0:0,1,-2", std::nullopt},
      {PlanKind::Week, "7,8:0:0,0,0", std::nullopt},
      {PlanKind::Week, "9,8:0:0,0,0", std::nullopt},
      {PlanKind::Week, "-2,8:0:0,0,0", std::nullopt},
      {PlanKind::Week, "4294967297,8:0:0,0,0", std::nullopt},
      // Damaged: a number field that is not a whole number as the pages write it, or a field
      // the kind has not got; atoi's reading would write it back as another text.
      {PlanKind::Day, "noon,x,y", std::nullopt},
      {PlanKind::Day, " 8: 0: 0,2,5x", std::nullopt},
      {PlanKind::Day, " 8: 0: 0,0,1,9", std::nullopt},
      {PlanKind::Day, "\xff 8: 0: 0,0,1", std::nullopt},
      {PlanKind::Day,
       "\xff"
       "8:0:0,0,1",
       std::nullopt},
      {PlanKind::Week, "Mon, 8:0:0,0,1", std::nullopt},
      {PlanKind::Day, ",,,,,", std::nullopt},
      {PlanKind::Day, ",,", std::nullopt},
      {PlanKind::Day, " 8: 0: 0,2,3" + std::string(300, ' ') + "tail", std::nullopt},
      {PlanKind::Day, " 8: 0: 0,2 ,3", std::nullopt},
      {PlanKind::Day, "8:5,1,3", std::nullopt},
      {PlanKind::Day, "8,1,3", std::nullopt},
      {PlanKind::Day, "8:5:0:59,2,1", std::nullopt},
      {PlanKind::Day, "8::0,2,1", std::nullopt},
      {PlanKind::Day, "8,abc,5", std::nullopt},
      {PlanKind::Day, "8:0:0,+1,5", std::nullopt},
      {PlanKind::Day, "8:0:0,\t1,5", std::nullopt},
      {PlanKind::Week, "1 , 7: 0: 0,0,5", std::nullopt},
      {PlanKind::Week, "1,8:0:0,0,1,9", std::nullopt},
      {PlanKind::Month, "05,8:0:0,0,1,", std::nullopt},
      {PlanKind::Once, "2015-7-23,10:0:0,0,1,x", std::nullopt},
      {PlanKind::Once, "2015-7-23x,10:0:0,0,1", std::nullopt},
      {PlanKind::Once, "2015-7-23-1,10:0:0,0,1", std::nullopt},
      {PlanKind::Once, "2015--7-23,10:0:0,0,1", std::nullopt},
      // Bytes a line of the file cannot carry: every later write of the section would fail.
      {PlanKind::Month, std::string("05\0,8:0:0,0,1", 13), std::nullopt},
      {PlanKind::Month, "05\r,8:0:0,0,1", std::nullopt},
      {PlanKind::Week, "1,8:0:0\n,0,1", std::nullopt},
      {PlanKind::Day, std::string("8:0:0,0,1\0", 10), std::nullopt},
  };
  for (const Case& c : cases) {
    const std::optional<PlanItem> plan = ParsePlanRecord(c.kind, c.value);
    // ASSERT, not EXPECT, because the expected plan is dereferenced below: once both sides agree,
    // a parsed plan means that there is an expected one too.
    ASSERT_EQ(plan.has_value(), c.expected.has_value()) << c.value;
    if (plan) {
      EXPECT_EQ(Describe(*plan), Describe(*c.expected)) << c.value;
    }
  }
}

TEST(SplitFields, TrimsTheTextButNotTheFields) {
  struct Case {
    const char* text;
    std::vector<std::string> expected;
  };
  // Whitespace is cut only at the two ends of the whole text, so " b " keeps its blanks while the
  // last field loses its line end. Empty fields count: two commas alone give three fields, and an
  // empty text gives one empty field, not none.
  const Case cases[] = {
      {" 8: 5: 0,1,3", {"8: 5: 0", "1", "3"}},
      {"\t a , b ,c \r\n", {"a ", " b ", "c"}},
      {"", {""}},
      {"   ", {""}},
      {"a,", {"a", ""}},
      {",,", {"", "", ""}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(SplitFields(c.text), c.expected) << c.text;
}

TEST_F(PlanStoreTest, DamagedRecordsAndAHugeCountLoadTheRest) {
  // The day section tries the rules for record numbers. TIME3 is accepted because case does not
  // matter; Time007, Time-1 and Time99999999999 are not numbers as a key may carry them. With a
  // count of 2000000000 the number 1999999999 is the last one accepted. A count this large must
  // not cost a step for each possible number.
  WriteFile(
      "[PLANCOUNT]\r\ndaytimecount=2000000000\r\nweektimecount=3\r\n"
      "monthtimecount=99999999999999\r\noncetimecount=2\r\n"
      "[DAYTIME]\r\n"
      "Time0=10: 0: 0,0,1\r\nTime1=25: 0: 0,0,2\r\nTime2=garbage\r\nTIME3= 9: 0: 0,0,3\r\n"
      "Time007=11:0:0,0,4\r\nTime-1=11:0:0,0,5\r\nTime99999999999=11:0:0,0,6\r\n"
      "Time1999999999=11: 0: 0,2,7\r\nTime2000000000=11:0:0,0,8\r\n"
      "[WEEKTIME]\r\nTime0=9, 8: 0: 0,0,1\r\nTime1=1,8: 0: 0\r\nTime2=1, 8: 0: 0,0,3\r\n"
      "Time3=2,8:0:0,0,4\r\n"
      "[MONTHTIME]\r\nTime0=13,8:60:0,0,1\r\nTime5=05,8:0:0,0,2\r\n"
      "[ONCETIME]\r\nTime0=2015-13-1,8:0:0,0,1\r\nTime1=2015-12-1,8:0:0,0,2\r\n"
      "Time2=2015-12-1,8:0:0,0,3\r\n");
  Load();
  // The counts stay as read, although only three day plans were loaded; they are not corrected to
  // the number of plans.
  EXPECT_EQ(store_.Count(PlanKind::Day), 2000000000);
  EXPECT_EQ(store_.Count(PlanKind::Month), kInt32Max);
  EXPECT_EQ(Describe(store_.Plans(PlanKind::Day)), Describe(PlanMap{{0, Plan(TodayAt(9), 0, 3)},
                                                                    {1, Plan(TodayAt(10), 0, 1)},
                                                                    {2, Plan(TodayAt(11), 2, 7)}}));
  // Time0 has weekday 9, Time1 lacks fields and Time3 is not below the count of 3. The one left
  // keeps its number 2, so keys of this kind may have gaps.
  EXPECT_EQ(Describe(store_.Plans(PlanKind::Week)), Describe(PlanMap{{2, Plan(At(8), 0, 3, "1")}}));
  EXPECT_EQ(Describe(store_.Plans(PlanKind::Month)),
            Describe(PlanMap{{5, Plan(At(8), 0, 2, "", "05")}}));
  // Month 13 rules out Time0, and Time2 is not below the count of 2, which leaves Time1 under its
  // own number.
  EXPECT_EQ(Describe(store_.Plans(PlanKind::Once)),
            Describe(PlanMap{{1, Plan(At(8), 0, 2, "", "", Wall(2015, 12, 1))}}));
}

// A line of a plan section that becomes no plan is kept as the file has it, for the side file.
TEST_F(PlanStoreTest, LinesThatBecomeNoPlanAreKeptToSetAside) {
  const std::string month_with_nul("Time0=05\0,8:0:0,0,1", 20);
  // Longer than the 259 characters a single entry is cut to: read whole all the same.
  const std::string long_month_day(260, '7');
  // Of two lines with the same key the first wins, so the 09:00 record under Time0 is left over.
  // The second section, named in lower case, is treated as more of the same kind, but its record
  // becomes no plan even though Time1 has none.
  WriteFile(
      "[PLANCOUNT]\r\ndaytimecount=3\r\nweektimecount=-1\r\nmonthtimecount=4\r\n"
      "[DAYTIME]\r\n; morning plans\r\nTime0= 8: 0: 0,0,1\r\nTime0= 9: 0: 0,0,2\r\n"
      "Time1=25:0:0,0,3\r\n  \r\nTime2=10:0:0,0,4\r\nTime3=11:0:0,0,5\r\n"
      "Time02=12:0:0,0,6\r\nNote=hello\r\n"
      "[WEEKTIME]\r\nTime0=1, 8: 0: 0,0,1\r\n"
      "[MONTHTIME]\r\n" +
      month_with_nul + "\r\nTime1=05,8:0:0,0,2\r\nTime2=06\r,8:0:0,0,3\r\nTime3=" + long_month_day +
      ",8:0:0,0,4\r\n" + "[daytime]\r\nTime1=13:0:0,0,7\r\n");
  Load();
  EXPECT_EQ(Describe(store_.Plans(PlanKind::Day)),
            Describe(PlanMap{{0, Plan(TodayAt(8), 0, 1)}, {1, Plan(TodayAt(10), 0, 4)}}));
  // With a count of -1 no number is low enough, so a record that is good in itself is not loaded.
  EXPECT_TRUE(store_.Plans(PlanKind::Week).empty());
  EXPECT_EQ(Describe(store_.Plans(PlanKind::Month)),
            Describe(PlanMap{{1, Plan(At(8), 0, 2, "", "05")},
                             {3, Plan(At(8), 0, 4, "", long_month_day)}}));
  using Lines = std::vector<std::string>;
  // Lines are kept in file order and without their line end, comments and unknown keys included.
  // The line with only blanks is dropped, and so are the section headers.
  EXPECT_EQ(store_.kinds[0].set_aside,
            (Lines{"; morning plans", "Time0= 9: 0: 0,0,2", "Time1=25:0:0,0,3", "Time3=11:0:0,0,5",
                   "Time02=12:0:0,0,6", "Note=hello", "Time1=13:0:0,0,7"}));
  EXPECT_EQ(store_.kinds[1].set_aside, Lines{"Time0=1, 8: 0: 0,0,1"});
  // A CR in the middle does not end a line: it stays in the kept text, as does the NUL byte, so
  // the line can be set aside unchanged.
  EXPECT_EQ(store_.kinds[2].set_aside, (Lines{month_with_nul, "Time2=06\r,8:0:0,0,3"}));
  EXPECT_TRUE(store_.kinds[3].set_aside.empty());
}

// Exit must not wait for a file of a hundred thousand plans: the scheduler thread's passes over
// them end at its stop request.
TEST_F(PlanStoreTest, AStopRequestEndsLoadingAndTheSearchesOfToday) {
  WriteFile("[PLANCOUNT]\ndaytimecount=2\n[DAYTIME]\nTime0=10:0:0,0,1\nTime1=9:30:0,0,2\n");
  store_.LoadCounts();
  std::stop_source stop;
  // The stop is requested before the first call, so the result does not depend on timing between
  // threads.
  stop.request_stop();
  EXPECT_FALSE(store_.LoadPlans(stop.get_token()));
  // The same store loads completely afterwards: a load that was cut short does not get in the way
  // of the next one.
  EXPECT_TRUE(store_.LoadPlans());
  EXPECT_EQ(store_.Plans(PlanKind::Day).size(), 2u);

  store_.AddTodayPlans(PlanKind::Day, stop.get_token());
  EXPECT_TRUE(store_.TodayList.empty());
  store_.AddTodayPlans(PlanKind::Day);
  ASSERT_EQ(store_.TodayList.size(), 2u);
  PlanItem taken;
  // A stopped search returns 0, the same as for an empty list, and takes nothing out although
  // removal was asked for.
  EXPECT_EQ(store_.EarliestToday(store_.TodayList, taken, true, false, stop.get_token()), 0);
  EXPECT_EQ(store_.TodayList.size(), 2u);
  // Without a token the search runs to its end: from 09:00 to the plan at 09:30 it is 1800
  // seconds.
  EXPECT_EQ(store_.EarliestToday(store_.TodayList, taken, true, false), 30 * 60);
}

TEST_F(PlanStoreTest, LoadPlansUsesTheCountsInMemory) {
  WriteFile(
      "[PLANCOUNT]\r\ndaytimecount=3\r\n[DAYTIME]\r\nTime0=10:0:0,0,1\r\n"
      "Time1=9:0:0,0,2\r\n");
  // The file says 3 but memory says 1, so only Time0 is loaded. A caller that changes the count
  // has to do so before loading.
  store_.Count(PlanKind::Day) = 1;
  store_.LoadPlans();
  EXPECT_EQ(Describe(store_.Plans(PlanKind::Day)), Describe(PlanMap{{0, Plan(TodayAt(10), 0, 1)}}));
}

// Equal plans come in key order for every kind, so that sorting again changes nothing.
TEST_F(PlanStoreTest, TakeEarliestOrdersEachKindAndAlwaysEnds) {
  struct Case {
    PlanKind kind;
    PlanMap plans;  // each plan's value is its key, to follow it
    std::vector<int> expected_keys;
  };
  // Day plans go by time of day, so the date on key 3 does not count. In the week case "x" sorts
  // with "0", and 9 and 8, both outside the week, tie and stay in key order. Month days compare as
  // numbers, "05" equal to "5". Once plans compare the stored date only, including its time part:
  // 0 comes before 2 although its plan time is later.
  const Case cases[] = {
      {PlanKind::Day,
       {{0, Plan(At(12), 0, 0)},
        {1, Plan(At(8), 0, 1)},
        {2, Plan(At(12), 0, 2)},
        {3, Plan(Wall(2026, 1, 1, 8), 0, 3)}},
       {1, 3, 0, 2}},
      {PlanKind::Week,
       {{0, Plan(At(8), 0, 0, "1")},
        {1, Plan(At(8), 0, 1, "1")},
        {2, Plan(At(8), 0, 2, "0")},
        {3, Plan(At(8), 0, 3, "6")},
        {4, Plan(At(8), 0, 4, "9")},
        {5, Plan(At(8), 0, 5, "-1")},
        {6, Plan(At(8), 0, 6, "8")},
        {7, Plan(At(8), 0, 7, " 3")},
        {8, Plan(At(8), 0, 8, "x")}},
       {5, 2, 8, 0, 1, 7, 3, 4, 6}},
      {PlanKind::Month,
       {{0, Plan(At(8), 0, 0, "", "05")},
        {1, Plan(At(8), 0, 1, "", "5")},
        {2, Plan(At(8), 0, 2, "", "31")},
        {3, Plan(At(8), 0, 3, "", "32")},
        {4, Plan(At(8), 0, 4, "", "33")},
        {5, Plan(At(8), 0, 5, "", "01")},
        {6, Plan(At(8), 0, 6, "", "99999999999999")}},
       {5, 0, 1, 2, 3, 4, 6}},
      // The date as stored: a plan the editor has just given carries its opening time.
      {PlanKind::Once,
       {{0, Plan(At(8), 0, 0, "", "", Wall(2030, 1, 5))},
        {1, Plan(At(9), 0, 1, "", "", Wall(2029, 12, 31))},
        {2, Plan(At(7), 0, 2, "", "", Wall(2030, 1, 5))},
        {3, Plan(At(8), 0, 3, "", "", Wall(1900, 1, 1))},
        {4, Plan(At(6), 0, 4, "", "", Wall(2030, 1, 5, 9, 0, 0))},
        {5, Plan(At(6), 0, 5, "", "", Wall(2029, 12, 31, 0, 0, 1))}},
       {3, 1, 5, 0, 2, 4}},
  };
  for (const Case& c : cases) {
    const int kind = static_cast<int>(c.kind);
    // One sort gives the order of taking the earliest until none is left.
    store_.Plans(c.kind) = c.plans;
    store_.Resort(c.kind);
    std::vector<int> sorted_keys;
    for (const auto& [key, plan] : store_.Plans(c.kind)) {
      // Sorting numbers the plans anew from 0 without gaps, so a key held from before the sort may
      // name another plan.
      EXPECT_EQ(key, static_cast<int>(sorted_keys.size()));
      sorted_keys.push_back(plan.value);
      // The value still holds the original key, which leads back to the plan as it was put in.
      PlanItem expected = c.plans.at(plan.value);
      // Sorting also replaces the date on a day plan's time: 08:00 on 1 January 2026 becomes 08:00
      // today.
      if (c.kind == PlanKind::Day) expected.time = Today() + WallTimeOfDay(expected.time);
      EXPECT_EQ(Describe(plan), Describe(expected)) << "kind " << kind;
    }
    EXPECT_EQ(sorted_keys, c.expected_keys) << "kind " << kind;
    const PlanMap sorted = store_.Plans(c.kind);
    store_.Resort(c.kind);
    EXPECT_EQ(store_.Plans(c.kind), sorted) << "kind " << kind << " sorted again";

    // Starts again from the unsorted plans, so that taking them one at a time is checked
    // independently of Resort.
    store_.Plans(c.kind) = c.plans;
    std::vector<int> taken_keys;
    PlanItem taken;
    // The size limit allows one take more than there are plans. If a plan were not removed, the
    // loop would still end and the list of keys would be one too long.
    while (taken_keys.size() <= c.plans.size() && store_.TakeEarliest(c.kind, taken)) {
      taken_keys.push_back(taken.value);
      PlanItem expected = c.plans.at(taken.value);
      if (c.kind == PlanKind::Day) expected.time = Today() + WallTimeOfDay(expected.time);
      EXPECT_EQ(Describe(taken), Describe(expected)) << "kind " << kind;
    }
    EXPECT_EQ(taken_keys, c.expected_keys) << "kind " << kind;
    EXPECT_TRUE(store_.Plans(c.kind).empty()) << "kind " << kind;
  }
}

TEST_F(PlanStoreTest, TakeEarliestGivesOnlyTheFieldsOfItsKind) {
  // Every field is filled, including those the kind does not use, so that a field copied by
  // mistake shows up.
  const PlanItem full = Plan(Wall(2026, 1, 1, 8), 1, 2, "3", "04", Wall(2030, 1, 5));
  struct Case {
    PlanKind kind;
    PlanItem expected;
  };
  const Case cases[] = {
      {PlanKind::Day, Plan(TodayAt(8), 1, 2)},
      {PlanKind::Week, Plan(full.time, 1, 2, "3")},
      {PlanKind::Month, Plan(full.time, 1, 2, "", "04")},
      {PlanKind::Once, Plan(full.time, 1, 2, "", "", full.date)},
  };
  for (const Case& c : cases) {
    store_.Plans(c.kind) = {{0, full}};
    // The target holds other values beforehand: fields that do not belong to the kind must be
    // cleared, not just left alone.
    PlanItem taken = Plan(At(1), 9, 9, "left", "over", 1);
    ASSERT_TRUE(store_.TakeEarliest(c.kind, taken));
    EXPECT_EQ(Describe(taken), Describe(c.expected));
    const PlanItem untouched = taken;
    // With nothing left the call returns false and leaves the target as it was.
    EXPECT_FALSE(store_.TakeEarliest(c.kind, taken));
    EXPECT_EQ(taken, untouched);
  }
}

TEST_F(PlanStoreTest, EarliestTodayFindsTheFirstEntryOfToday) {
  struct Case {
    const char* what;
    PlanMap entries;  // each entry's value is its key
    // Chooses what the seconds are counted from: midnight, where 00:00:07 gives 7, or now, where
    // 08:59:50 at 09:00 gives -10.
    bool from_midnight;
    int expected_key;
    std::int32_t expected_seconds;
  };
  // Now is 09:00:00.
  const Case cases[] = {
      {"the nearest ahead", {{0, Plan(At(10), 0, 0)}, {1, Plan(At(9, 30), 0, 1)}}, false, 1, 1800},
      {"a past entry wins",
       {{0, Plan(At(9, 0, 5), 0, 0)}, {1, Plan(At(8, 59, 50), 0, 1)}, {2, Plan(At(9), 0, 2)}},
       false,
       1,
       -10},
      {"first of equals", {{3, Plan(At(10), 0, 3)}, {5, Plan(At(10), 0, 5)}}, false, 3, 3600},
      {"from midnight", {{0, Plan(At(10), 0, 0)}, {1, Plan(At(0, 0, 7), 0, 1)}}, true, 1, 7},
      {"date part ignored", {{0, Plan(Wall(2031, 5, 6, 9, 0, 1), 0, 0)}}, false, 0, 1},
  };
  for (const Case& c : cases) {
    for (const bool remove : {false, true}) {
      PlanMap entries = c.entries;
      // Unlike TakeEarliest, this search sets only time, effect and value. The date and the two
      // texts must come through untouched, which the filler values make visible.
      PlanItem out = Plan(0, 9, 9, "kept", "kept", 1);
      EXPECT_EQ(store_.EarliestToday(entries, out, remove, c.from_midnight), c.expected_seconds)
          << c.what;
      const PlanItem& winner = c.entries.at(c.expected_key);
      // The time handed out carries today's date with the entry's time of day, so the entry dated
      // 2031 comes back as 09:00:01 today.
      EXPECT_EQ(Describe(out), Describe(Plan(Today() + WallTimeOfDay(winner.time), winner.effect,
                                             c.expected_key, "kept", "kept", 1)))
          << c.what;
      EXPECT_EQ(entries.size(), c.entries.size() - (remove ? 1 : 0)) << c.what;
      EXPECT_EQ(entries.count(c.expected_key), remove ? 0u : 1u) << c.what;
    }
  }
}

TEST_F(PlanStoreTest, EarliestTodayOnAnEmptyContainerChangesNothing) {
  PlanItem out = Plan(At(5), 1, 2, "3", "04", Wall(2030, 1, 5));
  const PlanItem before = out;
  // The result is 0 with and without counting from midnight, so the number alone does not say
  // whether an entry was found; a caller has to check for an empty list.
  EXPECT_EQ(store_.EarliestToday(store_.TodayList, out, true, false), 0);
  EXPECT_EQ(store_.EarliestToday(store_.TodayList, out, true, true), 0);
  EXPECT_EQ(out, before);
  EXPECT_TRUE(store_.TodayList.empty());
}

TEST_F(PlanStoreTest, AddTodayPlansTakesWhatIsDueTodayAndStillAhead) {
  struct Case {
    const char* what;
    int day;  // of July 2026; the 10th is a Friday (5), the 5th a Sunday
    PlanKind kind;
    PlanItem plan;
    bool taken;
  };
  // The time must be later than now, so a plan due in this very second is not taken. The weekday
  // is compared as text, which is why "05" and " 5" miss a Friday, while the month day is compared
  // as a number and both "05" and "5" match.
  const Case cases[] = {
      {"day plan ahead", 10, PlanKind::Day, Plan(At(9, 0, 1), 0, 1), true},
      {"day plan due exactly now", 10, PlanKind::Day, Plan(At(9), 0, 1), false},
      {"day plan past", 10, PlanKind::Day, Plan(At(8, 59, 59), 0, 1), false},
      {"last second of the day", 10, PlanKind::Day, Plan(At(23, 59, 59), 0, 1), true},
      {"week: today's number", 10, PlanKind::Week, Plan(At(10), 0, 1, "5"), true},
      {"week: a blank before it", 10, PlanKind::Week, Plan(At(10), 0, 1, " 5"), false},
      {"week: a zero before it", 10, PlanKind::Week, Plan(At(10), 0, 1, "05"), false},
      {"week: another day", 10, PlanKind::Week, Plan(At(10), 0, 1, "4"), false},
      {"week: Sunday", 5, PlanKind::Week, Plan(At(10), 0, 1, "0"), true},
      {"week: the day's text", 5, PlanKind::Week, Plan(At(10), 0, 1, "0Sun"), false},
      {"month: \"05\" on the 5th", 5, PlanKind::Month, Plan(At(10), 0, 1, "", "05"), true},
      {"month: \"5\" on the 5th", 5, PlanKind::Month, Plan(At(10), 0, 1, "", "5"), true},
      {"month: \"05\" on the 10th", 10, PlanKind::Month, Plan(At(10), 0, 1, "", "05"), false},
      {"month: past time", 5, PlanKind::Month, Plan(At(8), 0, 1, "", "05"), false},
      {"once: today", 10, PlanKind::Once, Plan(At(10), 0, 1, "", "", Wall(2026, 7, 10)), true},
      {"once: tomorrow", 10, PlanKind::Once, Plan(At(10), 0, 1, "", "", Wall(2026, 7, 11)), false},
      {"once: a year ago", 10, PlanKind::Once, Plan(At(10), 0, 1, "", "", Wall(2025, 7, 10)),
       false},
  };
  for (const Case& c : cases) {
    SetNow(2026, 7, c.day, 9, 0, 0);
    // Empties the list of today as well as the plans; an entry added by the previous case would
    // otherwise still be there.
    store_.ClearAll();
    // An entry is already present under 7 and the plan's own key is 4. The new entry must get 8,
    // one above the highest, and the old one must stay.
    store_.TodayList.emplace(7, Plan(TodayAt(12), 2, 2));
    store_.Plans(c.kind).emplace(4, c.plan);
    store_.AddTodayPlans(c.kind);
    PlanMap expected{{7, Plan(TodayAt(12), 2, 2)}};
    if (c.taken) {
      // The expected copy has no date even for a once plan; its time now carries today's date
      // instead.
      PlanItem copy = Plan(Today() + WallTimeOfDay(c.plan.time), c.plan.effect, c.plan.value);
      if (c.kind == PlanKind::Week) copy.weekdayText = c.plan.weekdayText;
      if (c.kind == PlanKind::Month) copy.monthDayText = c.plan.monthDayText;
      expected.emplace(8, copy);
    }
    EXPECT_EQ(Describe(store_.TodayList), Describe(expected)) << c.what;
  }
}

TEST_F(PlanStoreTest, AddTodayPlansNumbersOnFromAnEmptyList) {
  // At 09:00 the plan at 08:00 is past and skipped, and the others are numbered 0 and 1 with no
  // gap for it. A second call adds them again as 2 and 3, so a caller building the list afresh has
  // to clear it first.
  store_.Plans(PlanKind::Day) = {
      {0, Plan(At(10), 0, 0)}, {1, Plan(At(8), 0, 1)}, {2, Plan(At(11), 0, 2)}};
  store_.AddTodayPlans(PlanKind::Day);
  store_.AddTodayPlans(PlanKind::Day);
  EXPECT_EQ(Describe(store_.TodayList), Describe(PlanMap{{0, Plan(TodayAt(10), 0, 0)},
                                                         {1, Plan(TodayAt(11), 0, 2)},
                                                         {2, Plan(TodayAt(10), 0, 0)},
                                                         {3, Plan(TodayAt(11), 0, 2)}}));
}

// Plan times are what the clock on the wall shows, in summer as in winter.
class PlanStoreInBerlinTest : public PlanStoreTest {
 protected:
  // Seconds from now to the one day plan at the given time, when it is still due today.
  std::optional<std::int32_t> SecondsToDayPlan(int hour, int minute) {
    // Clears plans and list, so the single entry found can only be the plan added here, even when
    // a test calls this several times.
    store_.ClearAll();
    store_.Plans(PlanKind::Day).emplace(0, Plan(At(hour, minute), 1, 5));
    store_.AddTodayPlans(PlanKind::Day);
    if (store_.TodayList.empty()) return std::nullopt;
    PlanItem out;
    const std::int32_t seconds = store_.EarliestToday(store_.TodayList, out, false, false);
    // The time handed out is the one in the plan, also when the clocks skip it and the seconds
    // lead to the end of the gap.
    EXPECT_EQ(out.time, TodayAt(hour, minute));
    return seconds;
  }

  // Takes over from the UTC zone after the base fixture is built, and is destroyed before it, so
  // the zones are undone in reverse order. The base constructor set its time under UTC, so each
  // test here sets its own.
  testing::ScopedTimeZone berlin_{"Europe/Berlin"};
};

TEST_F(PlanStoreInBerlinTest, TenOClockIsTenOClockInWinterAndSummer) {
  // Berlin is one hour ahead of UTC in January and two in July; a fixed offset would be wrong by
  // an hour in one of the two months.
  for (const int month : {1, 7}) {
    SetNow(2026, month, 15, 9, 59, 50);
    EXPECT_EQ(SecondsToDayPlan(10, 0), 10) << "month " << month;
  }
}

TEST_F(PlanStoreInBerlinTest, ATimeTheClocksSkipRunsWhenTheGapEnds) {
  SetNow(2026, 3, 29, 1, 59, 0);  // CET; at 02:00 the clocks go to 03:00 CEST
  // 02:30 does not exist on this day, so the plan falls due when the gap ends at 03:00, one minute
  // from 01:59.
  EXPECT_EQ(SecondsToDayPlan(2, 30), 60);
  clock_.Advance(60'000);  // 03:00 CEST
  // At the moment the gap ends the plan is no longer ahead, so it is not picked a second time.
  EXPECT_EQ(SecondsToDayPlan(2, 30), std::nullopt);

  PlanItem out;
  // Counted from midnight the result is the plain difference of wall times, 9000 seconds, although
  // only 7200 pass before the gap ends.
  store_.Plans(PlanKind::Day) = {{0, Plan(At(2, 30), 0, 0)}};
  EXPECT_EQ(store_.EarliestToday(store_.Plans(PlanKind::Day), out, false, true),
            2 * 3600 + 30 * 60);
}

TEST_F(PlanStoreInBerlinTest, TimesTheClocksSkipComeInTheirOrderOfTime) {
  SetNow(2026, 3, 29, 1, 59, 0);
  // 02:50, the end of the gap and 02:10 all fall on 03:00 CEST, a minute from now.
  PlanMap entries{{0, Plan(At(2, 50), 0, 0)}, {1, Plan(At(3), 0, 1)}, {2, Plan(At(2, 10), 0, 2)}};
  std::vector<std::int32_t> order;
  // All three entries give the same 60 seconds, so these cannot decide the order. The wall time
  // does: 02:10, 02:50, 03:00, not the order of the keys.
  while (!entries.empty()) {
    PlanItem out;
    EXPECT_EQ(store_.EarliestToday(entries, out, true, false), 60);
    order.push_back(out.value);
  }
  EXPECT_EQ(order, (std::vector<std::int32_t>{2, 0, 1}));
}

TEST_F(PlanStoreInBerlinTest, ATimeShownTwiceRunsOnce) {
  // Given in UTC, because 02:10 local time occurs twice that night: 00:10 UTC is the first one,
  // and 02:30 is then 20 minutes ahead.
  SetNowUtc(2026, 10, 25, 0, 10, 0);  // the first 02:10, CEST
  EXPECT_EQ(SecondsToDayPlan(2, 30), 1200);
  clock_.Advance(21 * 60'000);  // 02:31 CEST
  EXPECT_EQ(SecondsToDayPlan(2, 30), std::nullopt);
  clock_.Advance(39 * 60'000);  // 03:00 CEST became 02:00 CET: the second 02:10
  // Makes sure the clock really shows 02:10 again; otherwise the missing plan below would prove
  // nothing.
  ASSERT_EQ(WallOfInstant(clock_.NowSeconds()), TodayAt(2, 10));
  // By the wall clock 02:30 is ahead once more, but its first occurrence has passed and that is
  // the one that counts.
  EXPECT_EQ(SecondsToDayPlan(2, 30), std::nullopt);
}

TEST_F(PlanStoreInBerlinTest, TheLastPlansOfADayWithAnExtraHourAreFound) {
  // The day starts on CEST and ends on CET, so it has 25 hours. From 00:10 it is 87600 seconds to
  // 23:30, and a search limited to 86400 would miss the plan.
  SetNow(2026, 10, 25, 0, 10, 0);
  // 23:30 CET is 24 h 20 min away: more than 86400 seconds.
  EXPECT_EQ(SecondsToDayPlan(23, 30), 24 * 3600 + 20 * 60);
}

}  // namespace
}  // namespace tarvik
