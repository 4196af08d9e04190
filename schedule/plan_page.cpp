/*
 * Keeps the plans of one kind as sorted list rows and turns those rows into the records of the
 * kind's section in the settings file. A static table supplies what differs between the kinds.
 * Add, Modify and Delete copy the kind's state, change the shared store and end in Save, which
 * sorts, rebuilds the rows, checks that they read back and applies one batch. Opening is split:
 * Open fills the caller's batch, and OpenSaved must follow once that batch is in the file.
 */
#include "schedule/plan_page.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "schedule/plan_texts.h"

namespace tarvik {
namespace {

using C = PlanColumn;

// The seconds within which a new plan conflicts with one of its kind.
constexpr std::int64_t kConflictSeconds = 10;

// The order here is the order of cells in a row. Name must stay first, because ReadsBack skips the
// first cell.
constexpr PlanColumn kDayColumns[] = {C::Name, C::Time, C::Effect, C::Value};
constexpr PlanColumn kWeekColumns[] = {C::Name, C::Weekday, C::Time, C::Effect, C::Value};
constexpr PlanColumn kMonthColumns[] = {C::Name, C::MonthDay, C::Time, C::Effect, C::Value};
constexpr PlanColumn kOnceColumns[] = {C::Name, C::Date, C::Time, C::Effect, C::Value};
// The halves of a kind add up to twice its width_units: 4 + 4 + 6 + 6 = 20 for the 10 units of day
// plans, 22 for the 11 of the others.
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

// Indexed by the PlanKind code, so the entries must stay in the order Day, Week, Month, Once.
constexpr PlanPageTraits kPages[kPlanKinds] = {
    {PlanKind::Day, 1121, 1122, 1123, 1124, kDayColumns, kDayHalves, 10, kDeleteQuestionWithBlank},
    {PlanKind::Week, 1210, 1207, 1208, 1209, kWeekColumns, kWeekHalves, 11, kDeleteQuestion},
    {PlanKind::Month, 1129, 1130, 1131, 1132, kMonthColumns, kWeekHalves, 11,
     kDeleteQuestionWithBlank},
    {PlanKind::Once, 1096, 1105, 1102, 1106, kOnceColumns, kOnceHalves, 11, kOnceDeleteQuestion},
};

// Month and day get no leading zero, as in 2024-3-5. Three ints of up to 11 characters, two dashes
// and the terminator need 36 bytes at most.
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

// Both divisions round down, so the columns may leave a few pixels free. A week page 560 wide has
// a unit of 50 and columns of 75, 75, 100, 150 and 150, 550 in all.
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

PlanStore::KindPlans& PlanPage::Kind() const {
  return plans_.kinds[static_cast<std::size_t>(traits_.kind)];
}

bool PlanPage::ExceedsLimit() const {
  return Kind().count > 0 && Kind().plans.size() > static_cast<std::size_t>(kPlanPageLimit);
}

int PlanPage::Open(ProfileBatch& batch) {
  // A count of 0 or less lists nothing, and the section stays as it is until the page's first
  // change writes it.
  if (Kind().count <= 0) return 0;
  // Rewrite takes the records from the rows, so they have to be rebuilt first.
  Resort();
  return Rewrite(batch);
}

// Relies on the rows Open built. Until this runs the store keeps the old count and set-aside
// lines, as the file does.
void PlanPage::OpenSaved() {
  if (Kind().count <= 0) return;
  Kind().count = static_cast<std::int32_t>(rows_.size());
  Kind().set_aside.clear();
}

PlanPage::Change PlanPage::Add(const std::optional<EditedPlan>& edited) {
  // Copied before the insertion, so that Save can put back the state the file still holds.
  PlanStore::KindPlans before = Kind();
  std::vector<PlanRow> rows_before = rows_;
  Outcome outcome = Outcome::Cancelled;
  if (edited) outcome = InsertIfFree(*edited, std::nullopt) ? Outcome::Saved : Outcome::Refused;
  return Save(outcome, std::move(before), std::move(rows_before));
}

// A row out of range throws from at(). A time or date that cannot be read becomes 0.
PlanItem PlanPage::GivenPlan(int row) const {
  const PlanRow& cells = rows_.at(static_cast<std::size_t>(row));
  PlanItem plan;
  plan.time = ReadPlanTime(Cell(cells, C::Time)).value_or(0);
  plan.effect = EffectFromText(Cell(cells, C::Effect));
  const std::string& value = Cell(cells, C::Value);
  // The value cell holds a level or a source name depending on the effect, so the effect has to be
  // read first.
  plan.value = plan.effect == static_cast<int>(PlanEffect::Brightness) ? DecimalValue(value)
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

PlanPage::Change PlanPage::Modify(int row, const std::optional<EditedPlan>& edited) {
  PlanStore::KindPlans before = Kind();
  std::vector<PlanRow> rows_before = rows_;
  Outcome outcome = Outcome::Cancelled;
  if (edited) {
    outcome = InsertIfFree(*edited, row) ? Outcome::Saved : Outcome::Refused;
    // The row number serves as the key of the old plan. The new plan went in under a key above all
    // others, so this erases only the old one: with keys 0 to 4, modifying row 2 leaves 0, 1, 3, 4
    // and 5 for Resort.
    if (outcome == Outcome::Saved) Kind().plans.erase(row);
  }
  return Save(outcome, std::move(before), std::move(rows_before));
}

PlanPage::Change PlanPage::Delete(int row) {
  // Gives Cancelled without sorting or writing anything.
  if (row < 0 || static_cast<std::size_t>(row) >= rows_.size()) return {};
  PlanStore::KindPlans before = Kind();
  std::vector<PlanRow> rows_before = rows_;
  Kind().plans.erase(row);
  return Save(Outcome::Saved, std::move(before), std::move(rows_before));
}

PlanPage::Change PlanPage::Save(Outcome outcome, PlanStore::KindPlans before,
                                std::vector<PlanRow> rows_before) {
  Resort();
  ProfileBatch batch;
  const int set_aside = Rewrite(batch);
  // A day text typed with a comma, or starting with a blank, would read back as another plan.
  const bool faithful = std::all_of(rows_.begin(), rows_.end(),
                                    [this](const PlanRow& row) { return ReadsBack(row); });
  // One row that does not read back holds up the whole write, whichever row the operation touched.
  Change change{outcome, faithful ? profile_.Apply(batch) : ProfileFault::kRefused, 0};
  if (change.written) {
    // Only now may the count change: Rewrite compares it with the rows to decide whether the file
    // needs a new one.
    Kind().count = static_cast<std::int32_t>(rows_.size());
    Kind().set_aside.clear();
    change.set_aside = set_aside;
  } else {
    Kind() = std::move(before);
    rows_ = std::move(rows_before);
    // Refused and Cancelled stay as they are, since no plan was accepted; the failed write shows
    // in `written`.
    if (outcome == Outcome::Saved) change.outcome = Outcome::NotSaved;
  }
  return change;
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
    // When modifying, the plan being replaced must not conflict with its own new version.
    if (own_key && key == *own_key) continue;
    if (kind == PlanKind::Week && plan.weekdayText != weekday) continue;
    if (kind == PlanKind::Month && plan.monthDayText != edited.monthDayText) continue;
    const WallTime other =
        (once ? WallDate(plan.date) : WallDate(edited.time)) + WallTimeOfDay(plan.time);
    // The limit itself conflicts: beside a plan at 08:00:00, 08:00:10 is refused and 08:00:11
    // accepted.
    if (std::abs(other - moment) <= kConflictSeconds) return false;
  }

  PlanItem plan;
  plan.time = moment;
  plan.effect = edited.effect;
  plan.value = edited.value;
  if (kind == PlanKind::Week) plan.weekdayText = weekday;
  if (kind == PlanKind::Month) plan.monthDayText = edited.monthDayText;
  if (once) plan.date = edited.date;
  // The map is ordered, so its last key is the largest and the new key is always unused.
  const int key = plans.empty() ? 0 : plans.rbegin()->first + 1;
  plans.emplace(key, std::move(plan));
  return true;
}

void PlanPage::Resort() {
  plans_.Resort(traits_.kind);
  const PlanMap& plans = Kind().plans;
  rows_.clear();
  rows_.reserve(plans.size());
  for (const auto& [key, plan] : plans)
    rows_.push_back(RowOf(key, plan));
}

// Only fills the batch; store and file stay untouched until the caller applies it.
int PlanPage::Rewrite(ProfileBatch& batch) const {
  const std::string_view section = plan_file::SectionOf(traits_.kind);
  const PlanStore::KindPlans& kind = Kind();
  batch.SetAside(section, kind.set_aside);
  // The count first, as Add and Delete always wrote it: a new PLANCOUNT comes before the records.
  if (kind.count != static_cast<std::int64_t>(rows_.size())) {
    batch.Write(plan_file::kCountSection, plan_file::CountKeyOf(traits_.kind),
                std::to_string(rows_.size()));
  }
  std::vector<std::pair<std::string, std::string>> records;
  records.reserve(rows_.size());
  for (std::size_t row = 0; row < rows_.size(); ++row) {
    // Records are numbered by their place in the list, which leaves no gaps after a deletion.
    records.emplace_back(plan_file::RecordKey(static_cast<int>(row)), RecordOf(rows_[row]));
  }
  batch.ReplaceSection(section, std::move(records));
  return static_cast<int>(kind.set_aside.size());
}

// Pushes one cell per column in the table's order, which Cell depends on to find them again.
PlanRow PlanPage::RowOf(int key, const PlanItem& plan) const {
  PlanRow row;
  for (const PlanColumn column : traits_.columns) {
    switch (column) {
      case C::Name:
        row.push_back(plan_file::RecordKey(key));
        break;
      case C::Weekday:
        row.emplace_back(WeekdayText(DecimalValue(plan.weekdayText)));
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
  // The fields are the day or date if the kind has one, then time, effect and value. A week plan
  // for weekday 1 with Fade and HDMI starts with 1 and ends with 1,5; Brightness at level 12 ends
  // with 2,12.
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

// Runs the row through RecordOf, the parser and RowOf, then compares the texts. A different number
// of cells also counts as a mismatch.
bool PlanPage::ReadsBack(const PlanRow& row) const {
  const std::optional<PlanItem> plan = ParsePlanRecord(traits_.kind, RecordOf(row));
  if (!plan) return false;
  const PlanRow read = RowOf(0, *plan);
  // The names aside: the row's is its place.
  return std::equal(row.begin() + 1, row.end(), read.begin() + 1, read.end());
}

// A column the kind lacks gives an index one past the last cell, and at() throws; callers
// therefore ask for day and date columns only under the matching kind.
const std::string& PlanPage::Cell(const PlanRow& row, PlanColumn column) const {
  const auto at = std::find(traits_.columns.begin(), traits_.columns.end(), column);
  return row.at(static_cast<std::size_t>(at - traits_.columns.begin()));
}

}  // namespace tarvik
