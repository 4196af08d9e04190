#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <vector>

#include "platform/clock.h"
#include "platform/decimal_text.h"
#include "platform/private_profile.h"
#include "schedule/plan_item.h"

namespace tarvik {

// Sections and keys of the plans in the settings file.
namespace plan_file {
inline constexpr std::string_view kCountSection = "PLANCOUNT";
inline constexpr std::string_view kDayCountKey = "daytimecount";
inline constexpr std::string_view kWeekCountKey = "weektimecount";
inline constexpr std::string_view kMonthCountKey = "monthtimecount";
inline constexpr std::string_view kOnceCountKey = "oncetimecount";
inline constexpr std::string_view kDaySection = "DAYTIME";
inline constexpr std::string_view kWeekSection = "WEEKTIME";
inline constexpr std::string_view kMonthSection = "MONTHTIME";
inline constexpr std::string_view kOnceSection = "ONCETIME";

std::string_view SectionOf(PlanKind kind);
std::string_view CountKeyOf(PlanKind kind);
// "Time%d": the key of record `number`.
std::string RecordKey(int number);
}  // namespace plan_file

// Trims white space from both ends, then cuts at every ','; the fields themselves are not
// trimmed. Always at least one field.
std::vector<std::string> SplitFields(std::string_view text);

// "h:m:s" on 1 January 2000, and "y-m-d" at midnight: exactly three whole numbers as the pages
// write them (digits after the blanks "%2d" pads with, a '-' for a negative one); nothing for
// any other text, a field out of range (a day past the end of its month among them) or a
// number beyond 32 bits.
std::optional<WallTime> ReadPlanTime(std::string_view text);
std::optional<WallTime> ReadPlanDate(std::string_view text);

// The plan of one record value of the kind's section, or nothing when the record is damaged:
// another number of fields than the kind has, a byte that a line of the file cannot carry (NUL,
// CR, LF), which would make every later write of the section fail, or a field that the plan page
// cannot show as it stands and would write back as another text: a number field that is not a
// whole number as the pages write it ("5x", "noon", ""), a time or date out of range, a number
// beyond 32 bits, an effect, a source or a weekday without its word (-1, which the page writes
// for a word it does not know, aside). The day of a month plan is text, as the page writes what
// its box held. `time` is 1 January 2000 at the record's time; `date` (one-time plans) is
// midnight of the record's date.
std::optional<PlanItem> ParsePlanRecord(PlanKind kind, std::string_view value);

// The plan store: the counts of the settings file, the plans of each kind by key (the row
// numbers of the plan pages) and the plans still due today. Used by one thread at a time: the
// interface thread while the scheduler is stopped, the scheduler while it runs.
class PlanStore {
 public:
  PlanStore(const PrivateProfile& profile, const Clock& clock);

  // The count of the settings file and the plans in memory of one kind.
  struct KindPlans {
    std::int32_t count = 0;
    PlanMap plans;
    // The lines of the kind's section that became no plan (damaged records, records beyond the
    // count or given twice, comments), as the file holds them. They go to the side file with
    // the next write of the section, so that none is lost without a word.
    std::vector<std::string> set_aside;
  };
  // Indexed by PlanKind.
  std::array<KindPlans, kPlanKinds> kinds;
  // Copies of the plans still due today, `time` set to their moment today; the keys only name
  // the entries.
  PlanMap TodayList;

  std::int32_t& Count(PlanKind kind) { return kinds[static_cast<std::size_t>(kind)].count; }
  PlanMap& Plans(PlanKind kind) { return kinds[static_cast<std::size_t>(kind)].plans; }

  // The four counts from PLANCOUNT; a missing key or a text without leading digits is 0.
  void LoadCounts();
  // Every record of the four sections into the four containers, by the counts in memory. Day
  // plans come in the order of their time of day (equal times in file order) under keys 0, 1, ...
  // with today's date in `time`; the other kinds keep the file's record numbers as keys. A
  // damaged record (see ParsePlanRecord) is left out, into `set_aside`; the others still load.
  // A record is read whole, however long. False when `stop` cut the loading short: the
  // containers then hold only a part.
  bool LoadPlans(std::stop_token stop = {});
  // Appends to TodayList the plans of `kind` due today whose moment today is still ahead. A stop
  // request ends it between two plans.
  void AddTodayPlans(PlanKind kind, std::stop_token stop = {});
  // Removes the first plan in the kind's order and gives it in `out`; false, `out` untouched,
  // when the container is empty. Day: time of day. Week, Month: the weekday or day number,
  // numbers beyond the kind's range after all the others. Once: `date` as stored. Among equals
  // the lowest key comes first, so that sorting a sorted container keeps its order.
  bool TakeEarliest(PlanKind kind, PlanItem& out);
  // The kind's container in its order under keys 0, 1, 2, ..., with the fields TakeEarliest
  // gives: what taking the earliest until it is empty gives, in one sort.
  void Resort(PlanKind kind);
  // The entry of `container` that comes first today: its moment today, `effect` and `value`
  // into `out`, removed when `remove` is set. Returns the seconds from now (from today's
  // midnight with `from_midnight`) to that moment, negative for a moment past. Of equal moments
  // (the times the clocks skip all fall on the end of the gap) the earlier time of day wins,
  // then the first in key order. 0, and nothing changed, for an empty container, and when a stop
  // request cuts the search short.
  std::int32_t EarliestToday(PlanMap& container, PlanItem& out, bool remove, bool from_midnight,
                             std::stop_token stop = {}) const;
  // Empties all five containers.
  void ClearAll();

  // A key's value, at most 259 characters; "00" for a missing key or file.
  std::string ReadPlanEntry(std::string_view section, std::string_view key) const;
  // Writes one key; without a value it deletes the key; without a key the whole section.
  ProfileResult WritePlanEntry(std::string_view section, std::optional<std::string_view> key = {},
                               std::optional<std::string_view> value = {}) const;

 private:
  const PrivateProfile& profile_;
  const Clock& clock_;
};

}  // namespace tarvik
