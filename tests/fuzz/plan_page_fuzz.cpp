// The plan page's operations on a real file, driven by arbitrary bytes: Add, Modify and Delete with
// whatever the editor could give (typed weekday and day texts included), and Modify with the plan
// read back from a row, unchanged. After each one either the write succeeded and the file read
// back lists what the page lists under a count equal to its rows, or it failed (only a text the
// file cannot carry may make it fail) and store, rows and file are as they were. A row's plan
// given back unchanged leaves the plans as they were.

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "platform/private_profile.h"
#include "schedule/plan_page.h"
#include "schedule/plan_store.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

using tarvik::EditedPlan;
using tarvik::PlanKind;
using tarvik::PlanPage;
using tarvik::PlanRow;
using tarvik::fuzz::Require;

// A few plans of each kind as the file may hold them: unknown codes, a weekday out of range, a
// day with and without its zero, a brightness level beyond the editor's, plans 5 s apart.
constexpr std::string_view kFile =
    "[PLANCOUNT]\r\ndaytimecount=4\r\nweektimecount=4\r\nmonthtimecount=3\r\noncetimecount=3\r\n"
    "[DAYTIME]\r\nTime0= 8: 0: 0,0,5\r\nTime1= 8: 0: 5,1,3\r\nTime2=23:59:59,2,16\r\n"
    "Time3=12: 0: 0,7,9\r\n"
    "[WEEKTIME]\r\nTime0=1, 8: 0: 0,0,5\r\nTime1=1, 9: 0: 0,1,-1\r\nTime2=9,10: 0: 0,2,1000\r\n"
    "Time3=0, 0: 0: 0,0,6\r\n"
    "[MONTHTIME]\r\nTime0=05, 7: 0: 0,0,1\r\nTime1=5, 7: 0: 0,1,2\r\nTime2=31,23: 0: 0,2,0\r\n"
    "[ONCETIME]\r\nTime0=2026-7-10, 9: 0: 5,0,0\r\nTime1=2026-7-10,10: 0: 0,1,4\r\n"
    "Time2=1900-1-1, 0: 0: 0,2,8\r\n";

constexpr PlanKind kKinds[] = {PlanKind::Day, PlanKind::Week, PlanKind::Month, PlanKind::Once};
constexpr std::string_view kWeekdays[] = {"0Sun", "1Mon", "2Tue", "3Wed", "4Thu", "5Fri", "6Sat"};
// The editor opens on the clock's day, 10 July 2026, at 09:00:00.
constexpr tarvik::WallTime kEditorDay = 1'783'641'600;
constexpr std::int64_t kEditorOpenedAt = 9 * 3600;

EditedPlan EditedFrom(FuzzedDataProvider& input) {
  EditedPlan edited;
  edited.effect = input.ConsumeIntegral<std::int8_t>();
  edited.value = input.ConsumeIntegral<std::int8_t>();
  edited.time = kEditorDay + input.ConsumeIntegralInRange<std::int64_t>(0, 86399);
  // Any date from 1900 to 2100, at the time the editor opened.
  edited.date =
      tarvik::WallDate(kEditorDay) +
      input.ConsumeIntegralInRange<std::int64_t>(-46'000, 27'000) * tarvik::kSecondsPerDay +
      kEditorOpenedAt;
  edited.weekdayText = input.ConsumeBool() ? std::string(input.PickValueInArray(kWeekdays))
                                           : input.ConsumeRandomLengthString(6);
  edited.monthDayText = input.ConsumeRandomLengthString(6);
  return edited;
}

// The plan the editor gives back when it opened on `plan` and was left as it was; nothing when
// the plan holds an effect or value the editor's 8 bits cannot.
std::optional<EditedPlan> Unchanged(const tarvik::PlanItem& plan) {
  constexpr int kLow = std::numeric_limits<std::int8_t>::min();
  constexpr int kHigh = std::numeric_limits<std::int8_t>::max();
  const auto fits = [](std::int32_t number) { return number >= kLow && number <= kHigh; };
  // The reverse tables' "unknown" is 255, which the editor holds as -1 and which has no text
  // either; a brightness level is a number of its own.
  const bool brightness = plan.effect == static_cast<int>(tarvik::PlanEffect::Brightness);
  const bool value_fits = fits(plan.value) || (!brightness && plan.value == 255);
  if (!(fits(plan.effect) || plan.effect == 255) || !value_fits) return std::nullopt;
  EditedPlan edited;
  edited.effect = static_cast<std::int8_t>(plan.effect);
  edited.value = static_cast<std::int8_t>(plan.value);
  edited.time = plan.time;
  edited.date = plan.date;
  edited.weekdayText = plan.weekdayText;
  edited.monthDayText = plan.monthDayText;
  return edited;
}

std::vector<PlanRow> Contents(std::vector<PlanRow> rows) {
  for (PlanRow& row : rows)
    row.erase(row.begin());
  std::sort(rows.begin(), rows.end());
  return rows;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  static const tarvik::fuzz::FixedClock clock;
  const std::filesystem::path path = tarvik::fuzz::Folder() / "Planinfo.ini";
  const tarvik::PrivateProfile profile(path);
  tarvik::fuzz::WriteBytes(path, kFile);

  const PlanKind kind = input.PickValueInArray(kKinds);
  const auto index = static_cast<std::size_t>(kind);
  tarvik::PlanStore store(profile, clock);
  store.LoadCounts();
  Require(store.LoadPlans());
  PlanPage page(kind, store, profile);
  tarvik::ProfileBatch opening;
  page.Open(opening);
  Require(static_cast<bool>(profile.Apply(opening)));
  page.OpenSaved();

  for (int step = 0; step < 6 && input.remaining_bytes() > 0; ++step) {
    const std::string file_before = tarvik::fuzz::ReadBytes(path);
    const std::vector<PlanRow> rows_before = page.rows();
    const tarvik::PlanStore::KindPlans kind_before = store.kinds[index];
    const int rows = static_cast<int>(rows_before.size());
    const int row = rows == 0 ? 0 : input.ConsumeIntegralInRange(0, rows - 1);
    bool unchanged = false;
    PlanPage::Change change;
    switch (input.ConsumeIntegralInRange(0, 4)) {
      case 0:
        change = page.Add(EditedFrom(input));
        break;
      case 1:
        change = page.Add(std::nullopt);
        break;
      case 2:
        if (rows == 0) continue;
        change = page.Modify(row, EditedFrom(input));
        break;
      case 3: {
        if (rows == 0) continue;
        const std::optional<EditedPlan> given = Unchanged(page.GivenPlan(row));
        if (!given) continue;
        change = page.Modify(row, given);
        unchanged = true;
        break;
      }
      default:
        if (rows == 0) continue;
        change = page.Delete(row);
        break;
    }

    if (!change.written) {
      Require(change.written.fault() == tarvik::ProfileFault::kRefused);
      Require(change.outcome != PlanPage::Outcome::Saved);
      Require(tarvik::fuzz::ReadBytes(path) == file_before);
      Require(page.rows() == rows_before);
      Require(store.kinds[index].count == kind_before.count);
      Require(store.kinds[index].plans == kind_before.plans);
      continue;
    }
    if (unchanged) Require(Contents(page.rows()) == Contents(rows_before));
    tarvik::PlanStore reread(profile, clock);
    reread.LoadCounts();
    Require(reread.LoadPlans());
    Require(reread.Count(kind) == static_cast<std::int32_t>(page.rows().size()));
    Require(store.Count(kind) == reread.Count(kind));
    Require(reread.kinds[index].set_aside.empty());
    PlanPage reopened(kind, reread, profile);
    tarvik::ProfileBatch ignored;
    reopened.Open(ignored);
    Require(Contents(reopened.rows()) == Contents(page.rows()));
  }
  return 0;
}
