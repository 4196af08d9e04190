#include "schedule/plan_page.h"

#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "schedule/plan_texts.h"
#include "tests/support/temp_folder.h"
#include "tests/support/time_zone.h"
#include "tests/support/virtual_clock.h"

namespace tarvik {
namespace {

// Seconds since midnight, with no check of the ranges: Hms(0, 999) is 59940, which is 16:39:00,
// and the limit test counts on minutes running past 59.
constexpr std::int64_t Hms(int hour, int minute = 0, int second = 0) {
  return hour * 3600 + minute * 60 + second;
}

// A moment that does not exist fails the running test and becomes 0, so value() is not there to
// throw.
WallTime Wall(int year, int month, int day, int hour = 0, int minute = 0, int second = 0) {
  const std::optional<WallTime> wall = MakeWallTime(year, month, day, hour, minute, second);
  EXPECT_TRUE(wall.has_value());
  return wall.value_or(0);
}

// The editor is opened on 10 July 2026 at 09:00:00, the clock's time in every test.
const WallTime kEditorOpenedOn = Wall(2026, 7, 10);
constexpr std::int64_t kEditorOpenedAt = Hms(9);

// The number names the kind in traces and is also the index into the table of sound records
// further down, so that table must keep the order of the enumeration.
int KindNumber(PlanKind kind) {
  return static_cast<int>(kind);
}

// What the editor gives at OK for a plan at `time_of_day`; `day` is what the kind needs: the
// weekday box ("1Mon"), the day-of-month box ("05") or the chosen date ("2026-7-20").
EditedPlan Edited(PlanKind kind, const std::string& day, std::int64_t time_of_day,
                  PlanEffect effect = PlanEffect::Cut, int value = 5) {
  EditedPlan edited;
  // The casts narrow to 8 bits, so a test can pass effects and values from -128 to 127 unchanged.
  edited.effect = static_cast<std::int8_t>(effect);
  edited.value = static_cast<std::int8_t>(value);
  // Each picker keeps the other half of the moment the editor opened at.
  edited.time = kEditorOpenedOn + time_of_day;
  // For a plan at 08:05 the time field is 10 July 08:05 and this one 10 July 09:00. A page that
  // took the wrong half of either would show the opening hour or the opening day.
  edited.date = kEditorOpenedOn + kEditorOpenedAt;
  switch (kind) {
    case PlanKind::Week:
      edited.weekdayText = day;
      break;
    case PlanKind::Month:
      edited.monthDayText = day;
      break;
    case PlanKind::Once:
      // The chosen day keeps the 09:00 of the opening, so the date order and the record must not
      // depend on the hour in this field. A text that is no date counts from 0.
      edited.date = ReadPlanDate(day).value_or(0) + kEditorOpenedAt;
      break;
    case PlanKind::Day:
      break;
  }
  return edited;
}

// A settings file with the kind's records under `count`, by default their number.
std::string PlanFile(PlanKind kind, const std::vector<std::string>& records,
                     std::optional<std::string> count = std::nullopt) {
  // The count is a text so that a test can damage it. One day record " 8: 0: 0,0,5" gives
  // "[PLANCOUNT]", "daytimecount=1", "[DAYTIME]" and "Time0= 8: 0: 0,0,5", each on its own line.
  std::string text = "[PLANCOUNT]\n" + std::string(plan_file::CountKeyOf(kind)) + "=" +
                     count.value_or(std::to_string(records.size())) + "\n[" +
                     std::string(plan_file::SectionOf(kind)) + "]\n";
  for (std::size_t i = 0; i < records.size(); ++i)
    text += plan_file::RecordKey(static_cast<int>(i)) + "=" + records[i] + "\n";
  return text;
}

// Gives both moments in full, including the halves that Stored leaves out, and makes a failed
// comparison readable.
std::string Describe(const PlanItem& plan) {
  std::ostringstream text;
  text << "date " << plan.date << ", time " << plan.time << ", week '" << plan.weekdayText
       << "', month '" << plan.monthDayText << "', " << plan.effect << "," << plan.value;
  return text.str();
}

// What the file can hold of a plan: the date of `date`, the time of day of `time`.
std::string Stored(const PlanMap& plans) {
  std::ostringstream text;
  // A plan in memory may carry an opening hour in its date and an opening day in its time, which a
  // plan read from the file does not. Both are cut away here, the date down to a day number, so
  // that the two can be compared as text.
  for (const auto& [key, plan] : plans) {
    text << key << ": day '" << plan.weekdayText << plan.monthDayText << "' date "
         << WallDate(plan.date) / kSecondsPerDay << " at " << WallTimeOfDay(plan.time) << " "
         << plan.effect << "," << plan.value << "\n";
  }
  return text.str();
}

// Counts, through the folder, what happens to one file: replacements renamed over it and
// writes into it in place.
class FileWatch {
 public:
  // The watch is on the folder because a rename puts another file under the name, and a watch on
  // the file itself would stay with the old one. The descriptor does not block, which lets Take
  // stop when nothing is left to read.
  explicit FileWatch(const std::filesystem::path& file)
      : name_(file.filename().string()), fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
    EXPECT_GE(fd_, 0) << "inotify: errno " << errno;
    EXPECT_GE(::inotify_add_watch(fd_, file.parent_path().c_str(),
                                  IN_MOVED_TO | IN_MODIFY | IN_CLOSE_WRITE),
              0);
  }
  ~FileWatch() { ::close(fd_); }
  // A copy would close the same descriptor a second time.
  FileWatch(const FileWatch&) = delete;
  FileWatch& operator=(const FileWatch&) = delete;

  // The second field counts events, not writes: one write followed by a close already gives two.
  // Comparing it with 0 is therefore the useful test.
  struct Seen {
    int replaced = 0;
    int written_in_place = 0;
  };
  // What has happened since the last call.
  Seen Take() {
    Seen seen;
    // The buffer is read through inotify_event pointers below, so it needs that type's alignment.
    alignas(inotify_event) char buffer[4096];
    // One read can bring several events, and it returns -1 once the queue is empty, which ends the
    // loop.
    for (ssize_t size; (size = ::read(fd_, buffer, sizeof buffer)) > 0;) {
      for (ssize_t at = 0; at < size;) {
        const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
        // An event is followed by len bytes of name, padding included. The position moves on
        // before the filter below, since a skipped event would otherwise be met again for ever.
        at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
        // An event without a name concerns the folder itself. Other names are passed over too, so
        // a temporary file written beside the settings does not count until it is renamed over
        // them.
        if (event->len == 0 || name_ != event->name) continue;
        if (event->mask & IN_MOVED_TO) ++seen.replaced;
        if (event->mask & (IN_MODIFY | IN_CLOSE_WRITE)) ++seen.written_in_place;
      }
    }
    return seen;
  }

 private:
  std::string name_;
  int fd_;
};

class PlanPages : public ::testing::Test {
 protected:
  void WriteFile(const std::string& bytes) const {
    // Writes the file in place, so a test that counts changes makes its FileWatch after this call.
    std::ofstream(path_, std::ios::binary) << bytes;
  }
  std::string FileBytes() const { return testing::ReadFileBytes(path_); }

  // Loads the store from `file` as the program does and opens a page of the kind on it.
  PlanPage& OpenOn(PlanKind kind, const std::string& file) {
    WriteFile(file);
    // The counts come first because the number of records taken from a section depends on its
    // count.
    store_.LoadCounts();
    store_.LoadPlans();
    return Reopen(kind);
  }
  // A new page on the store as it stands, as when the Program dialog is opened again.
  PlanPage& Reopen(PlanKind kind) {
    // The page of the last call is destroyed here, so what the new one shows comes from the store
    // and not from old rows.
    page_.emplace(kind, store_, profile_);
    ProfileBatch rewrite;
    // Open only collects the rewrite; the file changes in Apply. OpenSaved follows a successful
    // write alone, so the page does not take for saved what the file does not hold.
    page_->Open(rewrite);
    const ProfileResult written = profile_.Apply(rewrite);
    EXPECT_TRUE(written);
    if (written) page_->OpenSaved();
    return *page_;
  }

  // The texts of one column, row by row.
  std::vector<std::string> Column(PlanColumn column) const {
    // The place of a column depends on the kind: Time is the second cell of a day row and the
    // third of the others, where the day comes before it. The index is looked up once and used for
    // each row.
    const std::span<const PlanColumn> columns = page_->traits().columns;
    const auto at = std::find(columns.begin(), columns.end(), column);
    EXPECT_NE(at, columns.end());
    std::vector<std::string> texts;
    for (const PlanRow& row : page_->rows())
      texts.push_back(row.at(static_cast<std::size_t>(at - columns.begin())));
    return texts;
  }
  // The lines of the kind's section as the file holds them, blanks and all.
  std::string SectionText(PlanKind kind) const {
    std::istringstream file(FileBytes());
    const std::string header = "[" + std::string(plan_file::SectionOf(kind)) + "]";
    std::string text;
    bool inside = false;
    for (std::string line; std::getline(file, line);) {
      // Any line that starts with a bracket ends the section before it. The header is compared
      // whole, so this works on files with \n breaks; a \r left at the end of the line would keep
      // it from matching.
      if (line.starts_with("[")) {
        inside = line == header;
      } else if (inside) {
        text += line + "\n";
      }
    }
    return text;
  }
  std::string FileCount(PlanKind kind) const {
    // The count is read as text, so that "abc" or "-1" can be told from a number, and "(none)"
    // stands for a missing key.
    return profile_.ReadString(plan_file::kCountSection, plan_file::CountKeyOf(kind), "(none)",
                               259);
  }

  // Rows, container keys and file keys are 0 to n - 1 alike, and the file read back afresh
  // gives the store's count and the store's plans in the page's order.
  ::testing::AssertionResult FileMirrorsPage() {
    const PlanKind kind = page_->traits().kind;
    // With three rows, each list must be Time0, Time1, Time2. The store's numbers are turned into
    // record keys and the file's keys are read from the disk, so a gap, a wrong order or a
    // leftover record in any of the three shows up as a different list.
    std::vector<std::string> expected_names, store_keys;
    for (std::size_t i = 0; i < page_->rows().size(); ++i)
      expected_names.push_back(plan_file::RecordKey(static_cast<int>(i)));
    for (const auto& entry : store_.Plans(kind))
      store_keys.push_back(plan_file::RecordKey(entry.first));
    const std::vector<std::string> names = Column(PlanColumn::Name);
    const std::vector<std::string> file_keys =
        profile_.Load().document.KeysOf(plan_file::SectionOf(kind));
    if (names != expected_names || store_keys != expected_names || file_keys != expected_names) {
      return ::testing::AssertionFailure()
             << "rows, store keys and file keys differ: " << ::testing::PrintToString(names) << " "
             << ::testing::PrintToString(store_keys) << " " << ::testing::PrintToString(file_keys);
    }
    // A second store on the same file shares nothing with store_ in memory, so agreement here
    // means that a restart would find the same plans.
    PlanStore reread(profile_, clock_);
    reread.LoadCounts();
    reread.LoadPlans();
    if (reread.Count(kind) != store_.Count(kind)) {
      return ::testing::AssertionFailure()
             << "count in file " << reread.Count(kind) << ", in store " << store_.Count(kind);
    }
    // The keys were compared above; this compares the contents, as far as a file can hold them.
    // The returned result carries both texts, so a failure is reported at the line of the calling
    // test together with the difference.
    if (Stored(reread.Plans(kind)) != Stored(store_.Plans(kind))) {
      return ::testing::AssertionFailure() << "file:\n"
                                           << Stored(reread.Plans(kind)) << "store:\n"
                                           << Stored(store_.Plans(kind));
    }
    return ::testing::AssertionSuccess();
  }

  // Must come before clock_, which is set from a local time, so that the zone is already UTC when
  // that time is converted. The members below also build on each other in this order.
  testing::ScopedTimeZone zone_{"UTC"};
  testing::TempFolder folder_{"tarvik_plan_page"};
  const std::filesystem::path path_ = folder_.path() / "Planinfo.ini";
  PrivateProfile profile_{path_};
  testing::VirtualClock clock_ = testing::VirtualClock::AtLocal(2026, 7, 10, 9, 0, 0);
  PlanStore store_{profile_, clock_};
  // Optional because some tests load the store or start a FileWatch before there is a page, and
  // because Reopen replaces it.
  std::optional<PlanPage> page_;
};

TEST_F(PlanPages, AddIntoAnEmptyPageStartsAtTime0) {
  struct Case {
    PlanKind kind;
    EditedPlan edited;
    const char* expected_file;
  };
  // Hour, minute and second are each padded with a blank to two places, so 8:05 is written " 8: 5:
  // 0". The weekday is written as its number, the day of the month as typed and the date without
  // padding. The missing count key and section are added after what the file already has.
  const Case cases[] = {
      {PlanKind::Day, Edited(PlanKind::Day, "", Hms(8, 5)),
       "[CONNECT]\nConnectFlag=1\n[PLANCOUNT]\ndaytimecount=1\n[DAYTIME]\nTime0= 8: 5: 0,0,5\n"},
      {PlanKind::Week, Edited(PlanKind::Week, "1Mon", Hms(8, 5), PlanEffect::Cut, 5),
       "[CONNECT]\nConnectFlag=1\n[PLANCOUNT]\nweektimecount=1\n[WEEKTIME]\n"
       "Time0=1, 8: 5: 0,0,5\n"},
      // A weekday text the table does not know is kept as -1.
      {PlanKind::Week, Edited(PlanKind::Week, "Mon", Hms(8, 5), PlanEffect::Fade, 1),
       "[CONNECT]\nConnectFlag=1\n[PLANCOUNT]\nweektimecount=1\n[WEEKTIME]\n"
       "Time0=-1, 8: 5: 0,1,1\n"},
      {PlanKind::Month, Edited(PlanKind::Month, "05", Hms(23, 59, 59), PlanEffect::Brightness, 16),
       "[CONNECT]\nConnectFlag=1\n[PLANCOUNT]\nmonthtimecount=1\n[MONTHTIME]\n"
       "Time0=05,23:59:59,2,16\n"},
      {PlanKind::Once, Edited(PlanKind::Once, "2015-7-23", Hms(0), PlanEffect::Fade, 6),
       "[CONNECT]\nConnectFlag=1\n[PLANCOUNT]\noncetimecount=1\n[ONCETIME]\n"
       "Time0=2015-7-23, 0: 0: 0,1,6\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected_file);
    PlanPage& page = OpenOn(c.kind, "[CONNECT]\nConnectFlag=1\n");
    EXPECT_TRUE(page.rows().empty());

    EXPECT_EQ(page.Add(c.edited).outcome, PlanPage::Outcome::Saved);

    ASSERT_EQ(page.rows().size(), 1u);
    EXPECT_EQ(page.rows()[0][0], "Time0");
    EXPECT_EQ(store_.Count(c.kind), 1);
    EXPECT_EQ(FileBytes(), c.expected_file);
    EXPECT_TRUE(FileMirrorsPage());
  }
}

TEST_F(PlanPages, AddIsRefusedWithinTenSecondsOfAPlanOnTheSameDay) {
  struct Case {
    PlanKind kind;
    std::string existing;
    EditedPlan candidate;
    PlanPage::Outcome expected;
  };
  std::vector<Case> cases;
  // A plan at 12:00:00 of each kind against candidates around it on its own day.
  struct Noon {
    PlanKind kind;
    std::string record, day;
  };
  const Noon noons[] = {
      {PlanKind::Day, "12: 0: 0,0,5", ""},
      {PlanKind::Week, "1,12: 0: 0,0,5", "1Mon"},
      {PlanKind::Month, "05,12: 0: 0,0,5", "05"},
      {PlanKind::Once, "2026-7-20,12: 0: 0,0,5", "2026-7-20"},
  };
  for (const Noon& noon : noons) {
    // Ten seconds either way still conflict and eleven do not: against 12:00:00, the times
    // 11:59:50 and 12:00:10 are refused while 11:59:49 and 12:00:11 are saved.
    for (const int offset : {-11, -10, 0, 10, 11}) {
      cases.push_back(
          {noon.kind, noon.record, Edited(noon.kind, noon.day, Hms(12) + offset),
           offset < -10 || offset > 10 ? PlanPage::Outcome::Saved : PlanPage::Outcome::Refused});
    }
  }
  // Another day, or the same day spelled another way, is never compared.
  const Case others[] = {
      {PlanKind::Week, "1,12: 0: 0,0,5", Edited(PlanKind::Week, "2Tue", Hms(12)),
       PlanPage::Outcome::Saved},
      {PlanKind::Month, "5,12: 0: 0,0,5", Edited(PlanKind::Month, "05", Hms(12)),
       PlanPage::Outcome::Saved},
      {PlanKind::Once, "2026-7-20,12: 0: 0,0,5", Edited(PlanKind::Once, "2026-7-21", Hms(12)),
       PlanPage::Outcome::Saved},
      // Day plans meet on the candidate's date, one-time plans each on its own.
      {PlanKind::Day, "23:59:55,0,5", Edited(PlanKind::Day, "", Hms(0, 0, 2)),
       PlanPage::Outcome::Saved},
      {PlanKind::Day, " 0: 0: 2,0,5", Edited(PlanKind::Day, "", Hms(23, 59, 55)),
       PlanPage::Outcome::Saved},
      {PlanKind::Once, "2026-7-20,23:59:55,0,5", Edited(PlanKind::Once, "2026-7-21", Hms(0, 0, 2)),
       PlanPage::Outcome::Refused},
  };
  // Across midnight 23:59:55 and 00:00:02 are 7 s apart. Two day plans are put on one date, which
  // makes them 86393 s apart, so both are kept. One-time plans on 20 and 21 July keep their own
  // dates, stay 7 s apart and conflict.
  cases.insert(cases.end(), std::begin(others), std::end(others));

  for (const Case& c : cases) {
    SCOPED_TRACE("kind " + std::to_string(KindNumber(c.kind)) + " '" + c.existing + "' against " +
                 FormatPlanTime(c.candidate.time) + " on '" + c.candidate.weekdayText +
                 c.candidate.monthDayText + "' " +
                 std::to_string(WallDate(c.candidate.date) / kSecondsPerDay));
    PlanPage& page = OpenOn(c.kind, PlanFile(c.kind, {c.existing}));
    // Taken once the page is open, because opening may itself rewrite the file; from here on a
    // refused add must leave each byte alone.
    const std::string file_before = FileBytes();
    const std::vector<PlanRow> rows_before = page.rows();

    EXPECT_EQ(page.Add(c.candidate).outcome, c.expected);

    if (c.expected == PlanPage::Outcome::Refused) {
      EXPECT_EQ(FileBytes(), file_before);
      EXPECT_EQ(page.rows(), rows_before);
      EXPECT_EQ(store_.Count(c.kind), 1);
      EXPECT_EQ(store_.Plans(c.kind).size(), 1u);
    } else {
      EXPECT_EQ(page.rows().size(), 2u);
      EXPECT_EQ(store_.Count(c.kind), 2);
      EXPECT_EQ(FileCount(c.kind), "2");
    }
    EXPECT_TRUE(FileMirrorsPage());
  }
}

// The file has 08:00:00 in row 0 and 09:00:00 in row 1. Moving row 0 by 5 s is within ten seconds
// of its own old time and is still saved, while 08:00:10 for row 1 is exactly 10 s from row 0 and
// refused. A saved plan is sorted in again, so row 1 at 07:59:49 becomes row 0, and its effect has
// to move with it.
TEST_F(PlanPages, ModifyLeavesItsOwnRowOutOfTheConflictTest) {
  struct Case {
    const char* what;
    int row;
    std::optional<EditedPlan> edited;
    PlanPage::Outcome expected;
    std::vector<std::string> times, effects;
  };
  const Case cases[] = {
      {"same time, other effect",
       1,
       Edited(PlanKind::Day, "", Hms(9), PlanEffect::Fade),
       PlanPage::Outcome::Saved,
       {" 8: 0: 0", " 9: 0: 0"},
       {"Cut", "Fade"}},
      {"5 s from itself",
       0,
       Edited(PlanKind::Day, "", Hms(8, 0, 5)),
       PlanPage::Outcome::Saved,
       {" 8: 0: 5", " 9: 0: 0"},
       {"Cut", "Cut"}},
      {"10 s from the other",
       1,
       Edited(PlanKind::Day, "", Hms(8, 0, 10), PlanEffect::Fade),
       PlanPage::Outcome::Refused,
       {" 8: 0: 0", " 9: 0: 0"},
       {"Cut", "Cut"}},
      {"11 s from the other",
       1,
       Edited(PlanKind::Day, "", Hms(7, 59, 49), PlanEffect::Fade),
       PlanPage::Outcome::Saved,
       {" 7:59:49", " 8: 0: 0"},
       {"Fade", "Cut"}},
      {"past the other",
       0,
       Edited(PlanKind::Day, "", Hms(9, 30)),
       PlanPage::Outcome::Saved,
       {" 9: 0: 0", " 9:30: 0"},
       {"Cut", "Cut"}},
      {"cancelled",
       0,
       std::nullopt,
       PlanPage::Outcome::Cancelled,
       {" 8: 0: 0", " 9: 0: 0"},
       {"Cut", "Cut"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PlanPage& page =
        OpenOn(PlanKind::Day, PlanFile(PlanKind::Day, {" 8: 0: 0,0,5", " 9: 0: 0,0,5"}));
    const std::string file_before = FileBytes();

    EXPECT_EQ(page.Modify(c.row, c.edited).outcome, c.expected);

    EXPECT_EQ(Column(PlanColumn::Time), c.times);
    EXPECT_EQ(Column(PlanColumn::Effect), c.effects);
    EXPECT_EQ(store_.Count(PlanKind::Day), 2);
    EXPECT_EQ(FileCount(PlanKind::Day), "2");
    // A cancelled change is held to the same rule as a refused one: no byte of the file may
    // differ.
    if (c.expected != PlanPage::Outcome::Saved) {
      EXPECT_EQ(FileBytes(), file_before);
    }
    EXPECT_TRUE(FileMirrorsPage());
  }
}

TEST_F(PlanPages, GivenPlanIsReadFromTheRowAndModifyingWithItKeepsTheRecord) {
  struct Case {
    PlanKind kind;
    const char* record;  // as the page writes it
    PlanItem given;
  };
  // A row shows a time without a date, so the time read from it falls on 1 January 2000, and the
  // date is 0 for the kinds that have none. An empty effect or value cell reads as
  // kUnknownPlanCode, which is how a record with -1 survives the way through the row.
  const Case cases[] = {
      {PlanKind::Day, " 8: 5: 0,1,3", {0, Wall(2000, 1, 1, 8, 5), "", "", 1, 3}},
      {PlanKind::Day, "23:59:59,2,16", {0, Wall(2000, 1, 1, 23, 59, 59), "", "", 2, 16}},
      {PlanKind::Day,
       " 0: 0: 0,-1,-1",
       {0, Wall(2000, 1, 1), "", "", kUnknownPlanCode, kUnknownPlanCode}},
      {PlanKind::Week, "1, 8: 5: 0,0,5", {0, Wall(2000, 1, 1, 8, 5), "1Mon", "", 0, 5}},
      {PlanKind::Month, "05,12: 0: 0,2,0", {0, Wall(2000, 1, 1, 12), "", "05", 2, 0}},
      {PlanKind::Month, "5,12: 0: 0,0,6", {0, Wall(2000, 1, 1, 12), "", "5", 0, 6}},
      {PlanKind::Once,
       "2015-7-23,10: 0: 0,1,6",
       {Wall(2015, 7, 23), Wall(2000, 1, 1, 10), "", "", 1, 6}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.record);
    PlanPage& page = OpenOn(c.kind, PlanFile(c.kind, {c.record}));
    const std::string section_before = SectionText(c.kind);
    // Makes sure that opening has left the record as the case gives it; the comparison after
    // Modify would otherwise be against text already rewritten.
    ASSERT_NE(section_before.find("Time0=" + std::string(c.record) + "\n"), std::string::npos)
        << section_before;

    const PlanItem given = page.GivenPlan(0);
    EXPECT_EQ(Describe(given), Describe(c.given));

    // The editor opened with the given plan and left as it was.
    EditedPlan edited;
    edited.effect = static_cast<std::int8_t>(given.effect);
    edited.value = static_cast<std::int8_t>(given.value);
    edited.time = given.time;
    edited.date = given.date;
    edited.weekdayText = given.weekdayText;
    edited.monthDayText = given.monthDayText;
    EXPECT_EQ(page.Modify(0, edited).outcome, PlanPage::Outcome::Saved);
    EXPECT_EQ(SectionText(c.kind), section_before);
    EXPECT_EQ(store_.Count(c.kind), 1);
    EXPECT_EQ(FileCount(c.kind), "1");
  }
}

TEST_F(PlanPages, DeleteRenumbersTheRowsAndTheKeys) {
  PlanPage& page =
      OpenOn(PlanKind::Day, PlanFile(PlanKind::Day, {" 1: 0: 0,0,1", " 2: 0: 0,0,2", " 3: 0: 0,0,3",
                                                     " 4: 0: 0,0,4", " 5: 0: 0,0,5"}));
  // Sources 1 to 5 show as V2, VGA, DP, DVI and HDMI, which makes each row recognisable. Deleting
  // row 2 drops DP, and the plans at 04:00 and 05:00 move up from Time3 and Time4 to Time2 and
  // Time3.
  EXPECT_TRUE(page.Delete(2).written);

  EXPECT_EQ(Column(PlanColumn::Name),
            (std::vector<std::string>{"Time0", "Time1", "Time2", "Time3"}));
  EXPECT_EQ(Column(PlanColumn::Value), (std::vector<std::string>{"V2", "VGA", "DVI", "HDMI"}));
  EXPECT_EQ(SectionText(PlanKind::Day),
            "Time0= 1: 0: 0,0,1\nTime1= 2: 0: 0,0,2\nTime2= 4: 0: 0,0,4\nTime3= 5: 0: 0,0,5\n");
  EXPECT_EQ(store_.Count(PlanKind::Day), 4);
  EXPECT_EQ(FileCount(PlanKind::Day), "4");
  EXPECT_TRUE(FileMirrorsPage());
}

// Plans that tie (one time of day, weekday, day of the month or date) keep the order of the
// file, so opening a file that is in order writes nothing, then or at any later opening.
TEST_F(PlanPages, TiesKeepTheirOrderAndOpeningASortedFileWritesNothing) {
  struct Case {
    PlanKind kind;
    std::vector<std::string> records;  // tied, sources V1 and V2
    bool as_the_page_writes;           // the file holds them as the page writes them
    EditedPlan added;                  // tied with both where the conflict test lets it; HDMI
  };
  // Week and month plans are ordered by the day alone, so a plan added at 07:00 stays behind those
  // at 08:00 and 09:00 of the same day, and "05" and "5" are the same day of the month. A day plan
  // that tied would be refused as a conflict, so the one added here is simply later.
  const Case cases[] = {
      {PlanKind::Day, {" 8: 0: 0,0,0", " 8: 0: 0,1,1"}, true, Edited(PlanKind::Day, "", Hms(9))},
      {PlanKind::Week,
       {"1, 8: 0: 0,0,0", "1, 9: 0: 0,1,1"},
       true,
       Edited(PlanKind::Week, "1Mon", Hms(7))},
      {PlanKind::Month,
       {"05,8:0:0,0,0", "5, 9: 0: 0,1,1"},
       false,
       Edited(PlanKind::Month, "5", Hms(7))},
      // Only the date orders one-time plans; the added one comes after them at its opening time,
      // and stays after them when the file has given it midnight.
      {PlanKind::Once,
       {"2026-7-20,10: 0: 0,0,0", "2026-7-20, 8: 0: 0,1,1"},
       true,
       Edited(PlanKind::Once, "2026-7-20", Hms(6))},
  };
  using Values = std::vector<std::string>;
  for (const Case& c : cases) {
    SCOPED_TRACE("kind " + std::to_string(KindNumber(c.kind)));
    WriteFile(PlanFile(c.kind, c.records));
    // Started between writing and loading, so that a rewrite made by opening is counted; OpenOn
    // would leave no room for it.
    FileWatch watch(path_);
    store_.LoadCounts();
    store_.LoadPlans();
    Reopen(c.kind);
    EXPECT_EQ(Column(PlanColumn::Value), (Values{"V1", "V2"})) << "opened";
    // One record in another spelling is enough for a rewrite: "05,8:0:0" is in order but has to
    // become "05, 8: 0: 0". The second opening must then find nothing to do.
    EXPECT_EQ(watch.Take().replaced, c.as_the_page_writes ? 0 : 1) << "opened";
    EXPECT_TRUE(FileMirrorsPage());

    const std::string sorted = FileBytes();
    Reopen(c.kind);
    EXPECT_EQ(Column(PlanColumn::Value), (Values{"V1", "V2"})) << "opened again";
    EXPECT_EQ(watch.Take().replaced, 0) << "opened again";
    EXPECT_EQ(FileBytes(), sorted);

    EXPECT_EQ(page_->Add(c.added).outcome, PlanPage::Outcome::Saved);
    EXPECT_EQ(watch.Take().replaced, 1) << "added";
    const Values with_added{"V1", "V2", "HDMI"};
    EXPECT_EQ(Column(PlanColumn::Value), with_added) << "added";
    EXPECT_TRUE(FileMirrorsPage());
    const std::string with_added_file = FileBytes();
    EXPECT_EQ(page_->Add(std::nullopt).outcome, PlanPage::Outcome::Cancelled);
    Reopen(c.kind);
    // As the next start of the program reads the file.
    store_.LoadCounts();
    // Loading again replaces the plans in memory by those of the file, so the order checked next
    // can only come from the record numbers and the sort.
    store_.LoadPlans();
    Reopen(c.kind);
    EXPECT_EQ(Column(PlanColumn::Value), with_added) << "cancelled, opened, restarted";
    EXPECT_EQ(watch.Take().replaced, 0) << "cancelled, opened, restarted";
    EXPECT_EQ(FileBytes(), with_added_file);
  }
}

TEST_F(PlanPages, TheLimitIsToldOnceBeyondThe240th) {
  struct Case {
    int plans;
    bool exceeds;
  };
  // 240 plans are within the limit and 241 are beyond it, but the page lists them all in either
  // case: going beyond is told and nothing is cut off.
  for (const Case c : {Case{240, false}, Case{241, true}, Case{1000, true}}) {
    SCOPED_TRACE(c.plans);
    // Latest first, one minute apart, so that the page has to sort all of them.
    std::vector<std::string> records;
    for (int minute = c.plans - 1; minute >= 0; --minute)
      records.push_back(FormatPlanTime(Hms(0, minute)) + ",0,0");
    PlanPage& page = OpenOn(PlanKind::Day, PlanFile(PlanKind::Day, records));

    EXPECT_EQ(page.ExceedsLimit(), c.exceeds);
    ASSERT_EQ(page.rows().size(), static_cast<std::size_t>(c.plans));
    EXPECT_EQ(Column(PlanColumn::Time).front(), " 0: 0: 0");
    // The last row is minute plans - 1: 239 gives 3:59, 240 gives 4:00 and 999 gives 16:39.
    EXPECT_EQ(Column(PlanColumn::Time).back(), FormatPlanTime(Hms(0, c.plans - 1)));
    EXPECT_TRUE(FileMirrorsPage());
  }
}

// The page lists by the count; whatever the file said, the count it writes is the number of
// records it writes, and records it does not list go to the side file, not nowhere.
TEST_F(PlanPages, ADamagedCountIsTakenAsItReads) {
  struct Case {
    const char* count;
    std::size_t rows;  // listed when the page opens
    const char* count_after_open;
    const char* count_after_add;
  };
  // A word counts as 0, and 0 or less lists nothing. A count that is too large, even one beyond 32
  // bits, lists the three records there are. A page with no rows writes nothing when it opens, so
  // a damaged count stays as it is until the first add makes it 1.
  const Case cases[] = {
      {"abc", 0, "abc", "1"},
      {"0", 0, "0", "1"},
      {"-1", 0, "-1", "1"},
      {"2000000000", 3, "3", "4"},
      {"99999999999999", 3, "3", "4"},
  };
  const std::vector<std::string> records{" 9: 0: 0,0,1", " 8: 0: 0,0,2", "10: 0: 0,0,3"};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count);
    // The side file outlives a case, and lines left by the last one would spoil both the
    // comparison and the check that none exists.
    std::filesystem::remove(profile_.AsidePath());
    const std::string file = PlanFile(PlanKind::Day, records, c.count);
    PlanPage& page = OpenOn(PlanKind::Day, file);

    // The count of 2000000000 must not set this off, since three plans are listed.
    EXPECT_FALSE(page.ExceedsLimit());
    EXPECT_EQ(page.rows().size(), c.rows);
    EXPECT_EQ(FileCount(PlanKind::Day), c.count_after_open);
    if (c.rows == 0) {
      EXPECT_EQ(FileBytes(), file) << "an empty page rewrote the file";
    } else {
      EXPECT_EQ(Column(PlanColumn::Time),
                (std::vector<std::string>{" 8: 0: 0", " 9: 0: 0", "10: 0: 0"}));
    }

    const PlanPage::Change added = page.Add(Edited(PlanKind::Day, "", Hms(11)));
    EXPECT_EQ(added.outcome, PlanPage::Outcome::Saved);
    EXPECT_EQ(FileCount(PlanKind::Day), c.count_after_add);
    EXPECT_EQ(page.rows().size(), c.rows + 1);
    EXPECT_TRUE(FileMirrorsPage());
    if (c.rows == 0) {
      // The add writes the section with the one plan the page lists. The three records it never
      // listed go to the side file under their old keys, and set_aside counts them without the
      // header line.
      EXPECT_EQ(SectionText(PlanKind::Day), "Time0=11: 0: 0,0,5\n");
      EXPECT_EQ(added.set_aside, 3);
      EXPECT_EQ(testing::ReadFileBytes(profile_.AsidePath()),
                "[DAYTIME]\nTime0= 9: 0: 0,0,1\nTime1= 8: 0: 0,0,2\nTime2=10: 0: 0,0,3\n");
    } else {
      EXPECT_EQ(added.set_aside, 0);
      EXPECT_FALSE(std::filesystem::exists(profile_.AsidePath()));
    }
  }
}

TEST_F(PlanPages, RowsShowTheStoredPlanAndTheRecordIsBuiltFromTheRow) {
  struct Case {
    PlanKind kind;
    const char* record;
    PlanRow row;
    const char* rewritten;
  };
  // The value cell depends on the effect: Cut and Fade show the name of a source, Brightness shows
  // a number. Codes of -1 show as empty cells and are written back as -1. Dates lose their leading
  // zeros, while a day of the month is a text and keeps them, so "05" and "5" both stay as they
  // are.
  const Case cases[] = {
      {PlanKind::Day, " 8: 5: 0,1,3", {"Time0", " 8: 5: 0", "Fade", "DP"}, " 8: 5: 0,1,3"},
      {PlanKind::Day, "8:05:00,2,16", {"Time0", " 8: 5: 0", "Brightness", "16"}, " 8: 5: 0,2,16"},
      {PlanKind::Day, "0:0:0,0,-1", {"Time0", " 0: 0: 0", "Cut", ""}, " 0: 0: 0,0,-1"},
      {PlanKind::Day, "0:0:0,-1,-1", {"Time0", " 0: 0: 0", "", ""}, " 0: 0: 0,-1,-1"},
      {PlanKind::Week,
       "1,8:05:00,0,5",
       {"Time0", "1Mon", " 8: 5: 0", "Cut", "HDMI"},
       "1, 8: 5: 0,0,5"},
      {PlanKind::Week,
       "6,22:15:30,2,0",
       {"Time0", "6Sat", "22:15:30", "Brightness", "0"},
       "6,22:15:30,2,0"},
      {PlanKind::Week, "-1,8:0:0,0,0", {"Time0", "", " 8: 0: 0", "Cut", "V1"}, "-1, 8: 0: 0,0,0"},
      {PlanKind::Month,
       "05,9:0:0,1,6",
       {"Time0", "05", " 9: 0: 0", "Fade", "SDI"},
       "05, 9: 0: 0,1,6"},
      {PlanKind::Month, "5,9:0:0,0,4", {"Time0", "5", " 9: 0: 0", "Cut", "DVI"}, "5, 9: 0: 0,0,4"},
      {PlanKind::Once,
       "2015-07-03,10:0:0,0,2",
       {"Time0", "2015-7-3", "10: 0: 0", "Cut", "VGA"},
       "2015-7-3,10: 0: 0,0,2"},
      {PlanKind::Once,
       "2015-12-31,23:59:59,2,8",
       {"Time0", "2015-12-31", "23:59:59", "Brightness", "8"},
       "2015-12-31,23:59:59,2,8"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.record);
    PlanPage& page = OpenOn(c.kind, PlanFile(c.kind, {c.record}));
    ASSERT_EQ(page.rows().size(), 1u);
    EXPECT_EQ(page.rows()[0], c.row);
    EXPECT_EQ(SectionText(c.kind), "Time0=" + std::string(c.rewritten) + "\n");
  }
}

// Whatever the editor can give, the page writes as a record that loads again as the same plan:
// nothing the program writes itself is ever set aside as damaged.
TEST_F(PlanPages, EveryRecordThePageWritesLoadsBack) {
  struct Variety {
    std::string day;  // the weekday box, the day-of-month box or the date, as the kind needs
    int effect;
    int value;
  };
  // Effects with and without their word, every source and none, levels of the whole int8 range.
  const Variety varieties[] = {
      {"", 0, 0},          {"", 0, 6},         {"", 1, -1},
      {"", 1, 7},          {"", 2, 0},         {"", 2, 16},
      {"", 2, -128},       {"", 2, 127},       {"", -1, 3},
      {"", 3, 0},          {"", 127, -1},      {"", -128, 5},
      {"0Sun", 0, 0},      {"6Sat", 2, 9},     {"Mon", 1, 1},
      {"01", 0, 4},        {"31", 2, 1},       {"abc", 0, 2},
      {"9", 1, 3},         {"1900-1-1", 0, 0}, {"2200-12-31", 2, 16},
      {"2024-2-29", 1, 6},
  };
  const char* default_day[kPlanKinds] = {"", "3Wed", "15", "2026-7-20"};
  for (const PlanKind kind : {PlanKind::Day, PlanKind::Week, PlanKind::Month, PlanKind::Once}) {
    SCOPED_TRACE("kind " + std::to_string(KindNumber(kind)));
    std::filesystem::remove(profile_.AsidePath());
    PlanPage& page = OpenOn(kind, "");
    int minute = 0;
    for (const Variety& v : varieties) {
      const bool date = v.day.find('-') != std::string::npos;
      std::string day = v.day;
      if (day.empty() || date != (kind == PlanKind::Once)) day = default_day[KindNumber(kind)];
      // From 00:00:00 to 23:59:59, a minute and more apart: the conflict test lets each in.
      const std::int64_t at = minute == 0 ? 0 : Hms(23, 59, 59) - (minute - 1) * 61;
      ++minute;
      SCOPED_TRACE(day + " " + std::to_string(v.effect) + "," + std::to_string(v.value));
      EXPECT_EQ(page.Add(Edited(kind, day, at, static_cast<PlanEffect>(v.effect), v.value)).outcome,
                PlanPage::Outcome::Saved);
    }
    EXPECT_EQ(page.rows().size(), std::size(varieties));
    PlanStore reread(profile_, clock_);
    reread.LoadCounts();
    reread.LoadPlans();
    EXPECT_EQ(reread.kinds[static_cast<std::size_t>(kind)].set_aside, std::vector<std::string>{});
    // As the next start of the program lists them.
    PlanPage again(kind, reread, profile_);
    ProfileBatch rewrite;
    EXPECT_EQ(again.Open(rewrite), 0);
    EXPECT_EQ(again.rows(), page.rows());
    EXPECT_FALSE(std::filesystem::exists(profile_.AsidePath()));
  }
}

TEST_F(PlanPages, EachOperationReplacesTheFileAtMostOnce) {
  struct Case {
    const char* what;
    std::function<PlanPage::Change(PlanPage&)> operation;
    int replacements;
    const char* count;
    std::size_t rows;
  };
  // The refused add is 5 s from the plan at 09:00. Count and section both change in an add or a
  // delete, and still they must reach the file in one replacement.
  const Case cases[] = {
      {"add", [](PlanPage& page) { return page.Add(Edited(PlanKind::Day, "", Hms(11))); }, 1, "4",
       4},
      {"modify",
       [](PlanPage& page) { return page.Modify(0, Edited(PlanKind::Day, "", Hms(8, 30))); }, 1, "3",
       3},
      {"delete", [](PlanPage& page) { return page.Delete(1); }, 1, "2", 2},
      {"refused add",
       [](PlanPage& page) { return page.Add(Edited(PlanKind::Day, "", Hms(9, 0, 5))); }, 0, "3", 3},
      {"cancelled add", [](PlanPage& page) { return page.Add(std::nullopt); }, 0, "3", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    PlanPage& page = OpenOn(
        PlanKind::Day, PlanFile(PlanKind::Day, {" 8: 0: 0,0,5", " 9: 0: 0,0,5", "10: 0: 0,0,5"}));
    // Made after the page is open, so that a rewrite by opening is not charged to the operation.
    FileWatch watch(path_);

    // Holds for the refused and the cancelled add as well: written tells that no write failed, not
    // that one took place.
    EXPECT_TRUE(c.operation(page).written);

    const FileWatch::Seen seen = watch.Take();
    EXPECT_EQ(seen.replaced, c.replacements);
    // The file is replaced whole by a rename, so another reader of it does not meet a half-written
    // one.
    EXPECT_EQ(seen.written_in_place, 0);
    EXPECT_EQ(FileCount(PlanKind::Day), c.count);
    EXPECT_EQ(page.rows().size(), c.rows);
    EXPECT_TRUE(FileMirrorsPage());
  }
}

TEST_F(PlanPages, PagesOpenIntoTheCallersBatch) {
  // Each section holds its two records in the wrong order and in another spelling, so each of the
  // four pages has a rewrite to give.
  WriteFile(
      "[PLANCOUNT]\ndaytimecount=2\nweektimecount=2\nmonthtimecount=2\noncetimecount=2\n"
      "[DAYTIME]\nTime0=9:0:0,0,0\nTime1=8:0:0,0,1\n"
      "[WEEKTIME]\nTime0=3,8:0:0,0,0\nTime1=2,8:0:0,0,1\n"
      "[MONTHTIME]\nTime0=12,8:0:0,0,0\nTime1=05,8:0:0,0,1\n"
      "[ONCETIME]\nTime0=2030-1-5,8:0:0,0,0\nTime1=2029-12-31,8:0:0,0,1\n");
  const std::string file_before = FileBytes();
  store_.LoadCounts();
  store_.LoadPlans();
  FileWatch watch(path_);
  // One batch is shared by the four pages. Nothing may reach the file while they open, and
  // applying the batch must replace it once, not four times.
  ProfileBatch rewrites;
  std::vector<PlanPage> pages;
  for (const PlanKind kind : {PlanKind::Day, PlanKind::Week, PlanKind::Month, PlanKind::Once}) {
    pages.emplace_back(kind, store_, profile_);
    pages.back().Open(rewrites);
  }
  EXPECT_EQ(FileBytes(), file_before);
  EXPECT_EQ(watch.Take().replaced, 0);

  ASSERT_TRUE(profile_.Apply(rewrites));

  EXPECT_EQ(watch.Take().replaced, 1);
  EXPECT_EQ(FileBytes(),
            "[PLANCOUNT]\ndaytimecount=2\nweektimecount=2\nmonthtimecount=2\noncetimecount=2\n"
            "[DAYTIME]\nTime0= 8: 0: 0,0,1\nTime1= 9: 0: 0,0,0\n"
            "[WEEKTIME]\nTime0=2, 8: 0: 0,0,1\nTime1=3, 8: 0: 0,0,0\n"
            "[MONTHTIME]\nTime0=05, 8: 0: 0,0,1\nTime1=12, 8: 0: 0,0,0\n"
            "[ONCETIME]\nTime0=2029-12-31, 8: 0: 0,0,1\nTime1=2030-1-5, 8: 0: 0,0,0\n");
}

// Opening Program and leaving it writes nothing when no record changed, whatever the order of
// the sections; a change rewrites its section where it stands.
TEST_F(PlanPages, OpeningAnUneditedFileWritesNothingAndAChangeKeepsTheSectionsPlace) {
  const std::string file =
      "[CONNECT]\r\nConnectFlag=1\r\n\r\n"
      "[PLANCOUNT]\r\ndaytimecount=2\r\nweektimecount=1\r\nmonthtimecount=1\r\n"
      "oncetimecount=1\r\n\r\n"
      "[ONCETIME]\r\nTime0=2026-7-20,10: 0: 0,0,1\r\n"
      "[DAYTIME]\r\nTime0= 8: 0: 0,0,1\r\n\r\nTime1=12:30: 0,2,10\r\n\r\n"
      "[OUTFORMAT]\r\nFormat=3\r\n"
      "[WEEKTIME]\r\nTime0=1, 7: 0: 0,0,5\r\n"
      "[MONTHTIME]\r\nTime0=05, 9: 0: 0,1,6\r\n"
      "[MODE0]\r\nIn1=128,128,0,0\r\n";
  WriteFile(file);
  FileWatch watch(path_);
  // As the Program dialog opens its four pages: one batch, applied once.
  std::vector<PlanPage> pages;
  const auto open_program = [&] {
    pages.clear();
    ProfileBatch rewrites;
    for (const PlanKind kind : {PlanKind::Day, PlanKind::Week, PlanKind::Month, PlanKind::Once}) {
      pages.emplace_back(kind, store_, profile_);
      EXPECT_EQ(pages.back().Open(rewrites), 0);
    }
    EXPECT_TRUE(profile_.Apply(rewrites));
    for (PlanPage& page : pages)
      page.OpenSaved();
  };
  const auto start_and_open_program = [&] {
    store_.LoadCounts();
    store_.LoadPlans();
    open_program();
  };

  start_and_open_program();
  open_program();
  FileWatch::Seen seen = watch.Take();
  EXPECT_EQ(seen.replaced, 0) << "opened";
  EXPECT_EQ(seen.written_in_place, 0) << "opened";
  EXPECT_EQ(FileBytes(), file);

  EXPECT_EQ(pages[0].Add(Edited(PlanKind::Day, "", Hms(9))).outcome, PlanPage::Outcome::Saved);
  EXPECT_EQ(watch.Take().replaced, 1) << "added";
  const std::string added = FileBytes();
  EXPECT_EQ(added.substr(added.find("[DAYTIME]")),
            "[DAYTIME]\r\nTime0= 8: 0: 0,0,1\r\nTime1= 9: 0: 0,0,5\r\nTime2=12:30: 0,2,10\r\n"
            "\r\n[OUTFORMAT]\r\nFormat=3\r\n"
            "[WEEKTIME]\r\nTime0=1, 7: 0: 0,0,5\r\n"
            "[MONTHTIME]\r\nTime0=05, 9: 0: 0,1,6\r\n"
            "[MODE0]\r\nIn1=128,128,0,0\r\n");
  EXPECT_NE(added.find("daytimecount=3"), std::string::npos);
  EXPECT_TRUE(added.starts_with("[CONNECT]\r\nConnectFlag=1\r\n\r\n[PLANCOUNT]"));

  open_program();
  start_and_open_program();
  seen = watch.Take();
  EXPECT_EQ(seen.replaced, 0) << "opened again, restarted and opened";
  EXPECT_EQ(seen.written_in_place, 0) << "opened again, restarted and opened";
  EXPECT_EQ(FileBytes(), added);
}

TEST_F(PlanPages, AWindowsFileKeepsItsOtherSectionsAndLineBreaks) {
  PlanPage& page = OpenOn(PlanKind::Day,
                          "[CONNECT]\r\n"
                          "ConnectFlag=1\r\n"
                          "\r\n"
                          "[PLANCOUNT]\r\n"
                          "daytimecount=1\r\n"
                          "weektimecount=1\r\n"
                          "\r\n"
                          "[DAYTIME]\r\n"
                          "Time0=12:30: 0,2,10\r\n"
                          "\r\n"
                          "[WEEKTIME]\r\n"
                          "Time0=1, 7: 0: 0,0,5\r\n"
                          "[MODE0]\r\n"
                          "In1=128,128,0,0\r\n");
  EXPECT_EQ(page.Add(Edited(PlanKind::Day, "", Hms(8, 5))).outcome, PlanPage::Outcome::Saved);
  // The section is written where it stands, the blank line below it kept.
  EXPECT_EQ(FileBytes(),
            "[CONNECT]\r\n"
            "ConnectFlag=1\r\n"
            "\r\n"
            "[PLANCOUNT]\r\n"
            "daytimecount=2\r\n"
            "weektimecount=1\r\n"
            "\r\n"
            "[DAYTIME]\r\n"
            "Time0= 8: 5: 0,0,5\r\n"
            "Time1=12:30: 0,2,10\r\n"
            "\r\n"
            "[WEEKTIME]\r\n"
            "Time0=1, 7: 0: 0,0,5\r\n"
            "[MODE0]\r\n"
            "In1=128,128,0,0\r\n");
}

// A damaged record no longer blocks every later save: it goes to the side file when the page
// first writes the section, and Add and Delete reach the file and survive a restart.
TEST_F(PlanPages, ARecordWithAByteTheFileCannotCarryIsSetAsideAndLaterSavesKeep) {
  // The length is given because the literal holds a NUL; without it the string would end at
  // "Time0=05".
  const std::string damaged("Time0=05\0,8:0:0,0,1", 20);
  PlanPage& page = OpenOn(PlanKind::Month, "[PLANCOUNT]\nmonthtimecount=2\n[MONTHTIME]\n" +
                                               damaged + "\nTime1=06, 9: 0: 0,0,2\n");
  // Opening already moves the damaged record out, so the count of 2 becomes 1 and the sound
  // record, Time1 in the file, becomes row 0.
  EXPECT_EQ(Column(PlanColumn::MonthDay), std::vector<std::string>{"06"});
  EXPECT_EQ(FileCount(PlanKind::Month), "1");
  EXPECT_EQ(testing::ReadFileBytes(profile_.AsidePath()), "[MONTHTIME]\n" + damaged + "\n");

  const PlanPage::Change added = page.Add(Edited(PlanKind::Month, "07", Hms(10)));
  EXPECT_EQ(added.outcome, PlanPage::Outcome::Saved);
  EXPECT_TRUE(added.written);
  EXPECT_EQ(added.set_aside, 0) << "said once, when it was moved";
  // Row 0 is the plan on the 06th, so the one added for the 07th is left and takes the key Time0.
  EXPECT_TRUE(page.Delete(0).written);
  EXPECT_TRUE(FileMirrorsPage());

  PlanStore restarted(profile_, clock_);
  restarted.LoadCounts();
  restarted.LoadPlans();
  EXPECT_EQ(Stored(restarted.Plans(PlanKind::Month)), Stored(store_.Plans(PlanKind::Month)));
  EXPECT_EQ(restarted.Plans(PlanKind::Month).begin()->second.monthDayText, "07");
}

// Opening the page rewrites its section: what it cannot list goes to the side file, once, and
// the count written is the number of records written.
TEST_F(PlanPages, OpeningNeverDestroysARecordSilently) {
  struct Case {
    const char* what;
    PlanKind kind;
    std::string section;  // the lines below the header
    std::string count;
    std::vector<std::string> listed;  // the Time column
    std::string aside;                // what the side file holds afterwards
  };
  // Lines keep their own keys in the side file, so Time1 and Time2 there are the numbers they had
  // before. Of a repeated key the first is listed, and Time01 is not taken for Time1. Comments are
  // moved and counted like records, while blank lines are dropped without being counted.
  const Case cases[] = {
      {"damaged records",
       PlanKind::Day,
       "Time0=9:0:0,0,1\nTime1=25:0:0,0,2\nTime2=garbage\nTime3=8:0:0,0,3\n",
       "4",
       {" 8: 0: 0", " 9: 0: 0"},
       "[DAYTIME]\nTime1=25:0:0,0,2\nTime2=garbage\n"},
      {"comments and blank lines",
       PlanKind::Week,
       "; Monday mornings\nTime0=1,9:0:0,0,1\n\n;Time1=2,8:0:0,0,2\n",
       "1",
       {" 9: 0: 0"},
       "[WEEKTIME]\n; Monday mornings\n;Time1=2,8:0:0,0,2\n"},
      {"records beyond the count, repeated or misnamed",
       PlanKind::Once,
       "Time0=2026-7-20,9:0:0,0,1\nTime0=2026-7-21,9:0:0,0,2\nTime01=2026-7-22,9:0:0,0,3\n"
       "Time1=2026-7-23,9:0:0,0,4\n",
       "1",
       {" 9: 0: 0"},
       "[ONCETIME]\nTime0=2026-7-21,9:0:0,0,2\nTime01=2026-7-22,9:0:0,0,3\n"
       "Time1=2026-7-23,9:0:0,0,4\n"},
      {"a count beyond the records",
       PlanKind::Month,
       "Time0=05,9:0:0,0,1\n",
       "7",
       {" 9: 0: 0"},
       ""},
      // No count, nothing listed: the section stays as it is until the first change.
      {"a negative count", PlanKind::Day, "Time0=9:0:0,0,1\n", "-1", {}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove(profile_.AsidePath());
    const std::string section_name(plan_file::SectionOf(c.kind));
    const std::string file = "[PLANCOUNT]\n" + std::string(plan_file::CountKeyOf(c.kind)) + "=" +
                             c.count + "\n[" + section_name + "]\n" + c.section;
    WriteFile(file);
    store_.LoadCounts();
    store_.LoadPlans();
    // The page is opened by hand because Reopen drops the number that Open returns.
    page_.emplace(c.kind, store_, profile_);
    ProfileBatch rewrite;
    const int set_aside = page_->Open(rewrite);
    ASSERT_TRUE(profile_.Apply(rewrite));
    page_->OpenSaved();

    EXPECT_EQ(Column(PlanColumn::Time), c.listed);
    EXPECT_EQ(testing::ReadFileBytes(profile_.AsidePath()), c.aside);
    // Each line moved ends in a line break and so does the header, hence the 1 taken off: three
    // breaks in the first case mean two lines set aside. A case that moves nothing has no header
    // to take off.
    EXPECT_EQ(set_aside, static_cast<int>(std::count(c.aside.begin(), c.aside.end(), '\n')) -
                             (c.aside.empty() ? 0 : 1));
    if (c.listed.empty()) {
      EXPECT_EQ(FileBytes(), file);
    } else {
      EXPECT_EQ(FileCount(c.kind), std::to_string(c.listed.size()));
      EXPECT_TRUE(FileMirrorsPage());
    }
    // Said once: opening again moves nothing more.
    ProfileBatch again;
    Reopen(c.kind);
    // Reopen has already written whatever there was to write, so a further Open finds no line left
    // to move, and its batch is never applied.
    EXPECT_EQ(page_->Open(again), 0);
  }
}

// A record whose fields the page cannot show as they stand would come back from its row as
// other values: like a record that cannot be read, it goes to the side file with the first write
// of its section, and is counted; the records that read back as their rows stay as they are.
TEST_F(PlanPages, ARecordThePageCannotShowAsItStandsIsSetAsideNotRewritten) {
  struct Case {
    const char* what;
    PlanKind kind;
    std::string damaged;
  };
  // The numbers beyond 32 bits would look sound if they were cut to that size: 4294967301 is 2 to
  // the 32nd plus 5 and would pass for source 5, 4294967312 for level 16 and 4294969322 for the
  // year 2026. They have to be caught before any such narrowing.
  const Case cases[] = {
      {"a weekday 9", PlanKind::Week, "9, 8:30: 0,0,1"},
      {"an effect 7 with level 999", PlanKind::Day, " 8:30: 0,7,999"},
      {"31 February", PlanKind::Once, "2015-2-31, 8:30: 0,0,1"},
      {"29 February of a common year", PlanKind::Once, "2026-2-29, 8:30: 0,0,1"},
      {"a negative weekday", PlanKind::Week, "-2, 8:30: 0,0,1"},
      {"a negative effect", PlanKind::Month, "05, 8:30: 0,-2,1"},
      {"a negative source", PlanKind::Day, " 8:30: 0,1,-3"},
      {"a source beyond 32 bits", PlanKind::Week, "1, 8:30: 0,0,4294967301"},
      {"a level beyond 32 bits", PlanKind::Month, "06, 8:30: 0,2,4294967312"},
      {"a year beyond 32 bits", PlanKind::Once, "4294969322-7-20, 8:30: 0,0,1"},
  };
  // Of each kind: two records that read back as their rows (an unknown source, a level beyond
  // the editor's), and the plan added after them.
  struct Sound {
    std::string first, second;
    EditedPlan added;
    std::string added_record;
  };
  // Indexed by the number of the kind: day, week, month, once. An unknown source shows as an empty
  // cell and a level of 999 as its number, so both read back as they were, and neither may be set
  // aside.
  const Sound sound[kPlanKinds] = {
      {" 8: 0: 0,0,-1", " 9: 0: 0,2,999", Edited(PlanKind::Day, "", Hms(11)), "11: 0: 0,0,5"},
      {"1, 8: 0: 0,0,-1", "2, 9: 0: 0,2,999", Edited(PlanKind::Week, "3Wed", Hms(8)),
       "3, 8: 0: 0,0,5"},
      {"05, 8: 0: 0,0,-1", "6, 9: 0: 0,2,999", Edited(PlanKind::Month, "07", Hms(8)),
       "07, 8: 0: 0,0,5"},
      {"2026-7-20, 8: 0: 0,0,-1", "2026-7-21, 9: 0: 0,2,999",
       Edited(PlanKind::Once, "2026-7-22", Hms(8)), "2026-7-22, 8: 0: 0,0,5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Sound& kind = sound[KindNumber(c.kind)];
    std::filesystem::remove(profile_.AsidePath());
    WriteFile(PlanFile(c.kind, {kind.first, c.damaged, kind.second}));
    store_.LoadCounts();
    store_.LoadPlans();
    // Open is left out on purpose of the case: the add is then the first write of the section and
    // has to move the damaged record itself.
    page_.emplace(c.kind, store_, profile_);

    const PlanPage::Change added = page_->Add(kind.added);

    EXPECT_EQ(added.outcome, PlanPage::Outcome::Saved);
    EXPECT_EQ(added.set_aside, 1);
    EXPECT_EQ(testing::ReadFileBytes(profile_.AsidePath()),
              "[" + std::string(plan_file::SectionOf(c.kind)) + "]\nTime1=" + c.damaged + "\n");
    // The second sound record moves from Time2 to Time1, the key the damaged one had, while the
    // side file keeps the damaged one under Time1 as well.
    EXPECT_EQ(SectionText(c.kind), "Time0=" + kind.first + "\nTime1=" + kind.second +
                                       "\nTime2=" + kind.added_record + "\n");
    // The count is 3 before and after: one record went to the side file and one was added.
    EXPECT_EQ(FileCount(c.kind), "3");
    EXPECT_TRUE(FileMirrorsPage());
  }
}

// A write that fails is told (the result) and leaves store, rows and file as they were.
TEST_F(PlanPages, AFailedWriteChangesNothing) {
  struct Case {
    const char* what;
    PlanKind kind;
    std::function<PlanPage::Change(PlanPage&)> operation;
    PlanPage::Outcome outcome;
    ProfileFault fault;
    bool read_only;
  };
  // The first three cases fail because the file cannot be written, the others because the text
  // itself cannot be stored. The caller gets the same outcome from both and has to look at the
  // fault to tell them apart.
  const Case cases[] = {
      {"add", PlanKind::Week,
       [](PlanPage& page) { return page.Add(Edited(PlanKind::Week, "3Wed", Hms(11))); },
       PlanPage::Outcome::NotSaved, ProfileFault::kReadOnly, true},
      {"modify", PlanKind::Week,
       [](PlanPage& page) { return page.Modify(0, Edited(PlanKind::Week, "1Mon", Hms(7))); },
       PlanPage::Outcome::NotSaved, ProfileFault::kReadOnly, true},
      {"delete", PlanKind::Week, [](PlanPage& page) { return page.Delete(1); },
       PlanPage::Outcome::NotSaved, ProfileFault::kReadOnly, true},
      // A day text typed with a line break cannot be written into any file.
      {"a typed line break", PlanKind::Month,
       [](PlanPage& page) { return page.Add(Edited(PlanKind::Month, "0\n7", Hms(11))); },
       PlanPage::Outcome::NotSaved, ProfileFault::kRefused, false},
      // Either would read back as another plan: the comma ends the day's field, a leading blank
      // is trimmed away.
      {"a typed comma", PlanKind::Month,
       [](PlanPage& page) { return page.Add(Edited(PlanKind::Month, "0,7", Hms(11))); },
       PlanPage::Outcome::NotSaved, ProfileFault::kRefused, false},
      {"a typed leading blank", PlanKind::Month,
       [](PlanPage& page) { return page.Modify(1, Edited(PlanKind::Month, " 07", Hms(11))); },
       PlanPage::Outcome::NotSaved, ProfileFault::kRefused, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ::chmod(path_.c_str(), 0644);
    const std::string day = c.kind == PlanKind::Week ? "1," : "05,";
    PlanPage& page = OpenOn(c.kind, PlanFile(c.kind, {day + " 8: 0: 0,0,1", day + " 9: 0: 0,0,2"}));
    if (c.read_only) {
      // Done after the page is open, so that the file can be prepared normally. The next round
      // sets the mode back to 0644 first, since WriteFile could not open a file left read-only.
      ASSERT_EQ(::chmod(path_.c_str(), 0444), 0);
    }
    // Lines still to be set aside (as a section of count 0 leaves them): they stay so.
    store_.kinds[static_cast<std::size_t>(c.kind)].set_aside = {"; kept for the side file"};
    const std::string file_before = FileBytes();
    const std::vector<PlanRow> rows_before = page.rows();
    // A copy, unlike kind_after below: a reference would follow the store and compare it with
    // itself.
    const PlanStore::KindPlans kind_before = store_.kinds[static_cast<std::size_t>(c.kind)];

    const PlanPage::Change change = c.operation(page);

    EXPECT_EQ(change.outcome, c.outcome);
    EXPECT_EQ(change.written.fault(), c.fault);
    EXPECT_EQ(change.set_aside, 0);
    EXPECT_EQ(FileBytes(), file_before);
    EXPECT_EQ(page.rows(), rows_before);
    const PlanStore::KindPlans& kind_after = store_.kinds[static_cast<std::size_t>(c.kind)];
    EXPECT_EQ(kind_after.count, kind_before.count);
    EXPECT_EQ(kind_after.plans, kind_before.plans);
    // The waiting line must still be in the store and, as the last check shows, not in the side
    // file. If it had gone there although the section was not written, the next save would move it
    // again.
    EXPECT_EQ(kind_after.set_aside, kind_before.set_aside);
    EXPECT_FALSE(std::filesystem::exists(profile_.AsidePath()));
  }
}

TEST(PlanColumnWidths, OfA394PixelPage) {
  struct Case {
    PlanKind kind;
    std::vector<int> widths;
  };
  // The unit a is the page width over the sum of the shares, rounded down: 394 / 10 gives 39 for a
  // day page and 394 / 11 gives 35 for the others. Each width is rounded down too, so 1.5a is 52
  // and 2.5a is 87, and the columns add up to 390 or 384, within the page.
  const Case cases[] = {
      {PlanKind::Day, {78, 78, 117, 117}},        // a = 39: 2a, 2a, 3a, 3a
      {PlanKind::Week, {52, 52, 70, 105, 105}},   // a = 35: 1.5a, 1.5a, 2a, 3a, 3a
      {PlanKind::Month, {52, 52, 70, 105, 105}},  // as week
      {PlanKind::Once, {52, 70, 70, 87, 105}},    // a = 35: 1.5a, 2a, 2a, 2.5a, 3a
  };
  for (const Case& c : cases) {
    EXPECT_EQ(PlanColumnWidths(c.kind, 394), c.widths) << "kind " << KindNumber(c.kind);
    // There must be one width for each column the page shows, so a column added to a kind needs a
    // width as well.
    EXPECT_EQ(PageTraitsOf(c.kind).columns.size(), c.widths.size());
  }
}

}  // namespace
}  // namespace tarvik
