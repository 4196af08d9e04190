#include "schedule/plan_page.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "schedule/plan_texts.h"

namespace tarvik {
namespace {

using C = PlanColumn;

// The seconds within which a new plan conflicts with one of its kind.
constexpr std::int64_t kConflictSeconds = 10;

constexpr PlanColumn kDayColumns[] = {C::Name, C::Time, C::Effect, C::Value};
constexpr PlanColumn kWeekColumns[] = {C::Name, C::Weekday, C::Time, C::Effect, C::Value};
constexpr PlanColumn kMonthColumns[] = {C::Name, C::MonthDay, C::Time, C::Effect, C::Value};
constexpr PlanColumn kOnceColumns[] = {C::Name, C::Date, C::Time, C::Effect, C::Value};
constexpr int kDayHalves[] = {4, 4, 6, 6};
constexpr int kWeekHalves[] = {3, 3, 4, 6, 6};
constexpr int kOnceHalves[] = {3, 4, 4, 5, 6};

// The pages' own delete questions, blanks as they have them.
constexpr std::string_view kDeleteQuestionWithBlank =
    "Are you Sure  want to delete the current timing settings? ";
constexpr std::string_view kDeleteQuestion =
    "Are you Sure  want to delete the current timing settings?";
constexpr std::string_view kOnceDeleteQuestion =
    "Are you sure  want to delete the current timing settings?";

constexpr PlanPageTraits kPages[kPlanKinds] = {
    {PlanKind::Day, 1121, 1122, 1123, 1124, kDayColumns, kDayHalves, 10, kDeleteQuestionWithBlank},
    {PlanKind::Week, 1210, 1207, 1208, 1209, kWeekColumns, kWeekHalves, 11, kDeleteQuestion},
    {PlanKind::Month, 1129, 1130, 1131, 1132, kMonthColumns, kWeekHalves, 11,
     kDeleteQuestionWithBlank},
    {PlanKind::Once, 1096, 1105, 1102, 1106, kOnceColumns, kOnceHalves, 11, kOnceDeleteQuestion},
};

std::int32_t Saturated(std::int64_t value) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(
      value, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

std::string DateText(WallTime date) {
  const LocalDateTime fields = WallFields(date);
  char text[40];
  std::snprintf(text, sizeof text, "%d-%d-%d", fields.year, fields.month, fields.day);
  return text;
}

}  // namespace

const PlanPageTraits& PageTraitsOf(PlanKind kind) {
  return kPages[static_cast<int>(kind)];
}

std::vector<int> PlanColumnWidths(PlanKind kind, int page_width) {
  const PlanPageTraits& traits = PageTraitsOf(kind);
  const int unit = page_width / traits.width_units;
  std::vector<int> widths;
  for (const int halves : traits.half_units)
    widths.push_back(halves * unit / 2);
  return widths;
}

PlanPage::PlanPage(PlanKind kind, PlanStore& plans, const PrivateProfile& profile)
    : traits_(PageTraitsOf(kind)), plans_(plans), profile_(profile) {}

int PlanPage::LimitMessages() const {
  // A damaged count may be huge: only plans that are really there are complained about.
  const std::int64_t held = std::min<std::int64_t>(
      plans_.Count(traits_.kind), static_cast<std::int64_t>(plans_.Plans(traits_.kind).size()));
  return static_cast<int>(std::max<std::int64_t>(0, held - kPlanPageLimit));
}

void PlanPage::Open(ProfileBatch& batch) {
  if (plans_.Count(traits_.kind) == 0) return;
  Resort(batch);
}

PlanPage::Outcome PlanPage::Add(const std::optional<EditedPlan>& edited) {
  ProfileBatch batch;
  Outcome outcome = Outcome::Cancelled;
  if (edited) {
    outcome = InsertIfFree(*edited, std::nullopt) ? Outcome::Saved : Outcome::Refused;
    if (outcome == Outcome::Saved) ChangeCount(+1, batch);
  }
  Resort(batch);
  profile_.Apply(batch);
  return outcome;
}

PlanItem PlanPage::GivenPlan(int row) const {
  const PlanRow& cells = rows_.at(static_cast<std::size_t>(row));
  PlanItem plan;
  plan.time = ReadPlanTime(Cell(cells, C::Time)).value_or(0);
  plan.effect = EffectFromText(Cell(cells, C::Effect));
  const std::string& value = Cell(cells, C::Value);
  plan.value = plan.effect == static_cast<int>(PlanEffect::Brightness) ? ReadPlanNumber(value)
                                                                       : SourceFromText(value);
  switch (traits_.kind) {
    case PlanKind::Week:
      plan.weekdayText = Cell(cells, C::Weekday);
      break;
    case PlanKind::Month:
      plan.monthDayText = Cell(cells, C::MonthDay);
      break;
    case PlanKind::Once:
      plan.date = ReadPlanDate(Cell(cells, C::Date)).value_or(0);
      break;
    case PlanKind::Day:
      break;
  }
  return plan;
}

PlanPage::Outcome PlanPage::Modify(int row, const std::optional<EditedPlan>& edited) {
  ProfileBatch batch;
  Outcome outcome = Outcome::Cancelled;
  if (edited) {
    outcome = InsertIfFree(*edited, row) ? Outcome::Saved : Outcome::Refused;
    if (outcome == Outcome::Saved) plans_.Plans(traits_.kind).erase(row);
  }
  Resort(batch);
  profile_.Apply(batch);
  return outcome;
}

void PlanPage::Delete(int row) {
  if (row < 0 || static_cast<std::size_t>(row) >= rows_.size()) return;
  ProfileBatch batch;
  plans_.Plans(traits_.kind).erase(row);
  ChangeCount(-1, batch);
  Resort(batch);
  profile_.Apply(batch);
}

bool PlanPage::InsertIfFree(const EditedPlan& edited, std::optional<int> own_key) {
  const PlanKind kind = traits_.kind;
  const bool once = kind == PlanKind::Once;
  // Week plans keep the weekday's number, whatever text the editor's box held.
  const std::string weekday = PlanCodeForFile(WeekdayFromText(edited.weekdayText));
  // Both plans on one date: the candidate's date, or for one-time plans each its own.
  const WallTime moment = once ? WallDate(edited.date) + WallTimeOfDay(edited.time) : edited.time;
  PlanMap& plans = plans_.Plans(kind);
  for (const auto& [key, plan] : plans) {
    if (own_key && key == *own_key) continue;
    if (kind == PlanKind::Week && plan.weekdayText != weekday) continue;
    if (kind == PlanKind::Month && plan.monthDayText != edited.monthDayText) continue;
    const WallTime other =
        (once ? WallDate(plan.date) : WallDate(edited.time)) + WallTimeOfDay(plan.time);
    if (std::abs(other - moment) <= kConflictSeconds) return false;
  }

  PlanItem plan;
  plan.time = moment;
  plan.effect = edited.effect;
  plan.value = edited.value;
  if (kind == PlanKind::Week) plan.weekdayText = weekday;
  if (kind == PlanKind::Month) plan.monthDayText = edited.monthDayText;
  if (once) plan.date = edited.date;
  const int key = plans.empty() ? 0 : plans.rbegin()->first + 1;
  plans.emplace(key, std::move(plan));
  return true;
}

void PlanPage::Resort(ProfileBatch& batch) {
  PlanMap sorted;
  for (PlanItem plan; plans_.TakeEarliest(traits_.kind, plan);) {
    sorted.emplace(static_cast<int>(sorted.size()), std::move(plan));
  }
  PlanMap& plans = plans_.Plans(traits_.kind);
  plans = std::move(sorted);
  rows_.clear();
  rows_.reserve(plans.size());
  for (const auto& [key, plan] : plans)
    rows_.push_back(RowOf(key, plan));
  Rewrite(batch);
}

void PlanPage::Rewrite(ProfileBatch& batch) const {
  std::vector<std::pair<std::string, std::string>> records;
  records.reserve(rows_.size());
  for (std::size_t row = 0; row < rows_.size(); ++row) {
    records.emplace_back(plan_file::RecordKey(static_cast<int>(row)), RecordOf(rows_[row]));
  }
  batch.ReplaceSection(plan_file::SectionOf(traits_.kind), std::move(records));
}

void PlanPage::ChangeCount(int by, ProfileBatch& batch) {
  std::int32_t& count = plans_.Count(traits_.kind);
  count = Saturated(std::int64_t{count} + by);
  batch.Write(plan_file::kCountSection, plan_file::CountKeyOf(traits_.kind), std::to_string(count));
}

PlanRow PlanPage::RowOf(int key, const PlanItem& plan) const {
  PlanRow row;
  for (const PlanColumn column : traits_.columns) {
    switch (column) {
      case C::Name:
        row.push_back(plan_file::RecordKey(key));
        break;
      case C::Weekday:
        row.emplace_back(WeekdayText(ReadPlanNumber(plan.weekdayText)));
        break;
      case C::MonthDay:
        row.push_back(plan.monthDayText);
        break;
      case C::Date:
        row.push_back(DateText(plan.date));
        break;
      case C::Time:
        row.push_back(FormatPlanTime(plan.time));
        break;
      case C::Effect:
        row.emplace_back(EffectText(plan.effect));
        break;
      case C::Value:
        row.push_back(plan.effect == static_cast<int>(PlanEffect::Brightness)
                          ? std::to_string(plan.value)
                          : std::string(SourceText(plan.value)));
        break;
    }
  }
  return row;
}

// The record is rebuilt from what the row shows, so the file holds what the operator sees.
std::string PlanPage::RecordOf(const PlanRow& row) const {
  std::string record;
  switch (traits_.kind) {
    case PlanKind::Week:
      record = PlanCodeForFile(WeekdayFromText(Cell(row, C::Weekday))) + ",";
      break;
    case PlanKind::Month:
      record = Cell(row, C::MonthDay) + ",";
      break;
    case PlanKind::Once:
      record = Cell(row, C::Date) + ",";
      break;
    case PlanKind::Day:
      break;
  }
  const std::string& effect = Cell(row, C::Effect);
  const std::string& value = Cell(row, C::Value);
  record += Cell(row, C::Time);
  record += "," + PlanCodeForFile(EffectFromText(effect));
  record += "," + (effect == EffectText(static_cast<int>(PlanEffect::Brightness))
                       ? value
                       : PlanCodeForFile(SourceFromText(value)));
  return record;
}

const std::string& PlanPage::Cell(const PlanRow& row, PlanColumn column) const {
  const auto at = std::find(traits_.columns.begin(), traits_.columns.end(), column);
  return row.at(static_cast<std::size_t>(at - traits_.columns.begin()));
}

}  // namespace tarvik
