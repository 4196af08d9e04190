/*
 * Shows the plans of one kind as a list with Add, Modify and Delete buttons, and leaves the rules
 * and the storing to the page object behind it. Construction builds the controls and connects the
 * buttons; Open must follow to give them texts, column widths and rows. Each button then takes the
 * same path: ask the user, hand the answer to the page, rebuild the list from the page's rows, and
 * report the outcome. A row's position in the list is its index in the page, and this link carries
 * Modify and Delete.
 */
#include "schedule/window/plan_page_widget.h"

#include <QAbstractButton>
#include <QList>
#include <QStringList>
#include <string>

#include "app/settings_texts.h"
#include "platform/qt/message_box.h"
#include "schedule/plan_dialog_texts.h"
#include "schedule/window/plan_editor_dialog.h"
#include "schedule/window/program_dialog_table.h"

namespace tarvik {

namespace texts = plan_dialog::texts;

namespace {

Bilingual TitleOf(PlanColumn column) {
  switch (column) {
    case PlanColumn::Weekday:
      return texts::kWeekdayColumn;
    case PlanColumn::MonthDay:
      return texts::kMonthDayColumn;
    case PlanColumn::Date:
      return texts::kDateColumn;
    case PlanColumn::Time:
      return texts::kTimeColumn;
    case PlanColumn::Effect:
      return texts::kEffectColumn;
    case PlanColumn::Value:
      return texts::kValueColumn;
    case PlanColumn::Name:
      break;
  }
  // Name leaves the switch to end here, together with any value outside the enumerators.
  return texts::kNameColumn;
}

// `text` with "%d" and "%s" replaced.
std::string Formatted(std::string_view text, int number, std::string_view name) {
  // Only the first "%d" and the first "%s" are replaced. The number goes in first, so a "%d"
  // inside `name` is left alone: "%d in %s" with 3 and "a.ini" gives "3 in a.ini".
  std::string formatted(text);
  if (const std::size_t at = formatted.find("%d"); at != std::string::npos)
    formatted.replace(at, 2, std::to_string(number));
  if (const std::size_t at = formatted.find("%s"); at != std::string::npos)
    formatted.replace(at, 2, name);
  return formatted;
}

}  // namespace

// At most one message appears. A failed write hides the count of plans set aside, and a successful
// write with none set aside says nothing.
void TellPlansSaved(QWidget* parent, const PrivateProfile& profile, Language language,
                    ProfileResult written, int set_aside) {
  const std::string_view caption = kSettingsCaption.In(language);
  if (!written) {
    ShowInformation(
        parent, SettingsFaultText(written.fault(), language, profile.path().filename().string()),
        caption);
  } else if (set_aside > 0) {
    ShowInformation(parent,
                    Formatted(texts::kSetAside.In(language), set_aside,
                              profile.AsidePath().filename().string()),
                    caption);
  }
}

PlanPageWidget::PlanPageWidget(PlanKind kind, PlanStore& plans, const PrivateProfile& profile,
                               const Clock& clock, Language language, QWidget* parent)
    : QWidget(parent),
      page_(kind, plans, profile),
      profile_(profile),
      clock_(clock),
      language_(language),
      controls_(BuildControls(*this, PlanPageSpec(kind))) {
  const PlanPageTraits& traits = page_.traits();
  list_ = &ControlAs<QTreeWidget>(traits.list);
  const auto on_click = [this](ControlId id, void (PlanPageWidget::*handler)()) {
    connect(&ControlAs<QAbstractButton>(id), &QAbstractButton::clicked, this, handler);
  };
  on_click(traits.add_button, &PlanPageWidget::OnAdd);
  on_click(traits.modify_button, &PlanPageWidget::OnModify);
  on_click(traits.delete_button, &PlanPageWidget::OnDelete);
}

QWidget* PlanPageWidget::Control(ControlId id) const {
  const auto found = controls_.find(id);
  return found == controls_.end() ? nullptr : found->second;
}

// Hands the number of plans set aside to the caller instead of telling the user, unlike the button
// handlers, which report through Tell.
int PlanPageWidget::Open(ProfileBatch& batch) {
  const PlanPageTraits& traits = page_.traits();
  ControlAs<QAbstractButton>(traits.add_button)
      .setText(QString::fromUtf8(texts::kAddButton.In(language_)));
  ControlAs<QAbstractButton>(traits.modify_button)
      .setText(QString::fromUtf8(texts::kModifyButton.In(language_)));
  ControlAs<QAbstractButton>(traits.delete_button)
      .setText(QString::fromUtf8(texts::kDeleteButton.In(language_)));
  QStringList titles;
  for (const PlanColumn column : traits.columns)
    titles << QString::fromUtf8(TitleOf(column).In(language_));
  list_->setHeaderLabels(titles);
  // Computed from the width the widget has at this moment, so it should have its size before Open
  // is called.
  const std::vector<int> widths = PlanColumnWidths(traits.kind, width());
  for (int column = 0; column < static_cast<int>(widths.size()); ++column)
    list_->setColumnWidth(column, widths[static_cast<std::size_t>(column)]);

  // Asked before the page is opened. It is a notice only: opening goes on after the message.
  if (page_.ExceedsLimit()) {
    ShowInformation(this, Formatted(texts::kLimitFormat, kPlanPageLimit, {}), texts::kLimitCaption);
  }
  const int set_aside = page_.Open(batch);
  ShowRows();
  return set_aside;
}

// A cancelled editor arrives at the page as an empty optional, so the page decides what that means
// and the steps after it run all the same. The list is rebuilt before Tell, so it is up to date
// while a message box is open.
void PlanPageWidget::OnAdd() {
  const PlanPage::Change change = page_.Add(RunEditor(std::nullopt));
  ShowRows();
  Tell(change);
}

void PlanPageWidget::OnModify() {
  const std::optional<int> row = SelectedRow();
  if (!row) return;
  // The same row number serves for the plan given to the editor and for the change. It stays valid
  // because the editor is modal and the list is not rebuilt until afterwards.
  const PlanPage::Change change = page_.Modify(*row, RunEditor(page_.GivenPlan(*row)));
  ShowRows();
  Tell(change);
}

void PlanPageWidget::OnDelete() {
  const std::optional<int> row = SelectedRow();
  if (!row) return;
  // Anything but yes leaves page and list untouched.
  if (!AskYesNo(this, page_.traits().delete_question, texts::kDeleteCaption)) return;
  const PlanPage::Change change = page_.Delete(*row);
  ShowRows();
  Tell(change);
}

// Empty when the dialog was closed without OK. The result is returned by value because the editor
// ends with this call.
std::optional<EditedPlan> PlanPageWidget::RunEditor(const std::optional<PlanItem>& given) {
  PlanEditorDialog editor(page_.traits().kind, given, clock_, language_, this);
  if (editor.exec() != QDialog::Accepted) return std::nullopt;
  return editor.Result();
}

// The topmost selected row, whatever order selectedItems gives: with rows 4 and 2 selected it is
// 2. With nothing selected it tells the user itself, so callers simply return.
std::optional<int> PlanPageWidget::SelectedRow() {
  std::optional<int> first;
  for (QTreeWidgetItem* item : list_->selectedItems()) {
    const int row = list_->indexOfTopLevelItem(item);
    if (!first || row < *first) first = row;
  }
  if (!first) ShowInformation(this, texts::kSelectItem, texts::kSelectItemCaption);
  return first;
}

// A refusal does not end the report: the state of the write and the plans set aside are still
// passed on.
void PlanPageWidget::Tell(const PlanPage::Change& change) {
  if (change.outcome == PlanPage::Outcome::Refused) {
    ShowInformation(this, texts::kConflict.In(language_), texts::kConflictCaption.In(language_));
  }
  TellPlansSaved(this, profile_, language_, change.written, change.set_aside);
}

void PlanPageWidget::ShowRows() {
  // Deletes the old items, and the selection goes with them; item pointers must not be kept across
  // this call.
  list_->clear();
  QList<QTreeWidgetItem*> items;
  items.reserve(static_cast<qsizetype>(page_.rows().size()));
  for (const PlanRow& row : page_.rows()) {
    QStringList cells;
    for (const std::string& cell : row)
      cells << QString::fromStdString(cell);
    // The tree widget takes ownership when the items are added below. They go in page order, which
    // SelectedRow's numbers depend on.
    items << new QTreeWidgetItem(cells);
  }
  // All rows in one insertion, so the list lays itself out once.
  list_->addTopLevelItems(items);
}

}  // namespace tarvik
