#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/control_view.h"
#include "platform/private_profile.h"
#include "schedule/plan_item.h"
#include "schedule/plan_store.h"

namespace tarvik {

// What the plan editor gives back at OK.
struct EditedPlan {
  std::int8_t effect = 0;    // PlanEffect code
  std::int8_t value = 0;     // PlanSource code or brightness level
  WallTime date = 0;         // the date picker's date, at the time of day it opened with
  WallTime time = 0;         // the time picker's time, on the date it opened with
  std::string weekdayText;   // the weekday box as it stands, "1Mon" or whatever was typed
  std::string monthDayText;  // the day-of-month box as it stands, "05" or whatever was typed
};

// The columns a plan list may have.
enum class PlanColumn { Name, Weekday, MonthDay, Date, Time, Effect, Value };

// What sets the four plan pages apart.
struct PlanPageTraits {
  PlanKind kind;
  ControlId list, add_button, modify_button, delete_button;
  // Every column from Name on, and its width in halves of the page's width unit.
  std::span<const PlanColumn> columns;
  std::span<const int> half_units;
  int width_units;  // the page's width is cut into this many units
  std::string_view delete_question;
};
const PlanPageTraits& PageTraitsOf(PlanKind kind);

// The widths in pixels of the kind's columns on a page `page_width` pixels wide.
std::vector<int> PlanColumnWidths(PlanKind kind, int page_width);

// A row of a plan list: the texts of its cells, one per column of the page.
using PlanRow = std::vector<std::string>;

// The most plans a page lists without complaint when it opens.
inline constexpr int kPlanPageLimit = 240;

// The list of one plan page and its operations on the store and the settings file. The rows, the
// keys of the kind's container and the "Time%d" keys of its section are always the same numbers
// 0 to n - 1 in the same order, and the count the file holds is n. Every operation writes what it
// changes (the section, and the count when it differs) as one replacement of the file, so a crash
// never leaves a count that disagrees with the records or a section half rewritten. The lines of
// the section that became no plan go to the side file with the first write of the section. A
// write that fails changes nothing: store and rows are as they were before the operation, and
// so does a record that would not read back as its row (a day text typed with a comma).
class PlanPage {
 public:
  PlanPage(PlanKind kind, PlanStore& plans, const PrivateProfile& profile);

  const PlanPageTraits& traits() const { return traits_; }
  const std::vector<PlanRow>& rows() const { return rows_; }

  // Whether the limit message is shown when the page opens: more than 240 plans to list.
  bool ExceedsLimit() const;
  // Lists the kind's plans in its order and adds the rewrite of its section to `batch`, which
  // the caller applies (the Program dialog once for all four pages); nothing while the count
  // is 0 or less. Gives the number of lines the batch moves to the side file.
  int Open(ProfileBatch& batch);
  // The batch of Open is in the file: the store's count and lines set aside follow it.
  void OpenSaved();

  enum class Outcome {
    Saved,      // the plan is in the store, the list and the file
    NotSaved,   // the plan was accepted, but the file could not be written: nothing changed
    Refused,    // a plan of the kind lies 10 seconds or less from it
    Cancelled,  // the editor was closed without OK
  };
  struct Change {
    Outcome outcome = Outcome::Cancelled;
    // The rewrite that follows every operation; when it failed, store and rows are as before.
    ProfileResult written;
    int set_aside = 0;  // lines of the section that the write moved to the side file
  };
  // `edited` is what the editor gave at OK, nothing when it was cancelled. Either way the page is
  // re-sorted and rewritten.
  Change Add(const std::optional<EditedPlan>& edited);
  // The plan the editor opens with to modify `row`, read back from the row's texts.
  PlanItem GivenPlan(int row) const;
  Change Modify(int row, const std::optional<EditedPlan>& edited);
  Change Delete(int row);

 private:
  // The conflict test; an accepted plan goes into the container under the next key.
  bool InsertIfFree(const EditedPlan& edited, std::optional<int> own_key);
  // Re-sorts and writes the page after the store has been changed from `before`, or puts
  // `before` back when the write fails.
  Change Save(Outcome outcome, PlanStore::KindPlans before, std::vector<PlanRow> rows_before);
  void Resort();
  // The section, the count when it differs from the rows, and the lines to set aside.
  int Rewrite(ProfileBatch& batch) const;
  PlanRow RowOf(int key, const PlanItem& plan) const;
  std::string RecordOf(const PlanRow& row) const;
  // Whether the row's record reads back as the row.
  bool ReadsBack(const PlanRow& row) const;
  const std::string& Cell(const PlanRow& row, PlanColumn column) const;
  PlanStore::KindPlans& Kind() const;

  const PlanPageTraits& traits_;
  PlanStore& plans_;
  const PrivateProfile& profile_;
  std::vector<PlanRow> rows_;
};

}  // namespace tarvik
