/*
 * Drives the wall layouts dialog: it lists layouts, opens and copies layout files, and starts the
 * operations on the device. Those go through Run, which works on worker_ and posts progress and
 * result through posts_ back to the interface thread, where the widgets are updated. Comparing two
 * layouts and handling files happen directly in the click handlers. FillList builds the rows and
 * entries_ together, and Selected relies on the two matching index by index. While running_ is
 * set, the controls that would start something else are disabled and closing becomes a cancel.
 */
#include "layouts/window/wall_layouts_dialog.h"

#include <QAbstractButton>
#include <QCloseEvent>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTreeWidget>
#include <memory>
#include <utility>

#include "app/main_window_texts.h"
#include "layouts/wall_layouts_ids.h"
#include "layouts/window/wall_layouts_table.h"
#include "platform/qt/message_box.h"

namespace tarvik {

namespace ids = wall_layouts;
namespace dialog_texts = wall_layouts::texts;

namespace {

QString FromUtf8(std::string_view text) {
  // The size is passed along because a string_view need not end in a null character.
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

std::string ToUtf8(const QString& text) {
  return text.toUtf8().toStdString();
}

// The share of the list's width each column takes, in hundredths.
constexpr int kListColumnShares[] = {28, 22, 12, 14, 24};
// Like the shares above, these add up to 100, so the columns together take the list's width.
constexpr int kDifferenceColumnShares[] = {10, 10, 10, 18, 10, 10, 32};

// What the operator may not touch while an operation runs: everything but Cancel and Exit that
// takes input.
constexpr ControlId kIdleControls[] = {
    ids::kLayoutList,     ids::kRecallButton, ids::kCompareButton,  ids::kOpenFileButton,
    ids::kSaveFileButton, ids::kNameBox,      ids::kReadSaveButton,
};

// Titles and shares have the same N, so a column added to one and not to the other fails to
// compile.
template <std::size_t N>
void SetColumns(QTreeWidget& list, const std::array<Bilingual, N>& titles, const int (&shares)[N],
                Language language) {
  QStringList labels;
  for (const Bilingual& title : titles)
    labels << FromUtf8(title.In(language));
  list.setHeaderLabels(labels);
  // The list's own place: its viewport has no size until the window is first laid out.
  const int width = list.width() - 2 * list.frameWidth();
  // Integer division rounds down: a share of 28 of 503 pixels gives 140. The columns can fall a
  // few pixels short of the width but do not exceed it.
  for (std::size_t column = 0; column < N; ++column)
    list.setColumnWidth(static_cast<int>(column), width * shares[column] / 100);
}

}  // namespace

// Only stores the line source. The line is first asked for when an operation on the device begins,
// so working with files alone does not claim it.
WallLayoutsDialog::WallLayoutsDialog(LineSource line, FileChooser choose_file,
                                     const std::filesystem::path& settings_file, Language language,
                                     QWidget* parent)
    : QDialog(parent),
      language_(language),
      line_source_(std::move(line)),
      choose_file_(std::move(choose_file)),
      layouts_(settings_file),
      controls_(BuildControls(*this, WallLayoutsSpec())) {
  // CustomizeWindowHint drops the default title bar, leaving just the title and the close box
  // named here.
  setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                 Qt::WindowCloseButtonHint);
  // Enter in the name box presses no button.
  for (auto* button : findChildren<QPushButton*>()) {
    // Push buttons inside a QDialog are auto-default unless told otherwise.
    button->setAutoDefault(false);
    button->setDefault(false);
  }
  auto& differences = ControlAs<QTreeWidget>(ids::kDifferenceList);
  differences.setSelectionMode(QAbstractItemView::NoSelection);
  SetTexts();
  FillList();
  ConnectSignals();
}

// Members are destroyed in reverse order, so worker_ goes first: its destructor requests a stop
// and joins, holding up the interface thread until the work returns.
WallLayoutsDialog::~WallLayoutsDialog() = default;

QWidget* WallLayoutsDialog::Control(ControlId id) const {
  const auto found = controls_.find(id);
  // An unknown id gives null; ControlAs hands that on to CheckedControl together with the id.
  return found == controls_.end() ? nullptr : found->second;
}

void WallLayoutsDialog::SetTexts() {
  setWindowTitle(FromUtf8(dialog_texts::kCaption.In(language_)));
  for (const dialog_texts::ControlText& control : dialog_texts::kControlTexts) {
    const QString text = FromUtf8(control.text.In(language_));
    QWidget* widget = Control(control.id);
    // qobject_cast gives null for a widget of another class and for a null one, so a text takes
    // effect only where the control is of a fitting kind.
    if (auto* button = qobject_cast<QAbstractButton*>(widget)) button->setText(text);
    if (auto* label = qobject_cast<QLabel*>(widget)) label->setText(text);
    if (auto* group = qobject_cast<QGroupBox*>(widget)) group->setTitle(text);
  }
  SetColumns(ControlAs<QTreeWidget>(ids::kLayoutList), dialog_texts::kListColumns,
             kListColumnShares, language_);
  // Passing no rows empties the difference list and still sets its headings, here the general ones
  // for layout and device.
  ShowRows({}, dialog_texts::kDifferenceColumns[4].In(language_),
           dialog_texts::kDifferenceColumns[5].In(language_));
}

void WallLayoutsDialog::ConnectSignals() {
  const auto on_click = [this](ControlId id, void (WallLayoutsDialog::*handler)()) {
    // The lambda drops the checked flag that clicked carries, so the handlers need no parameter.
    connect(&ControlAs<QAbstractButton>(id), &QAbstractButton::clicked, this,
            [this, handler] { (this->*handler)(); });
  };
  on_click(ids::kReadSaveButton, &WallLayoutsDialog::OnReadAndSave);
  on_click(ids::kRecallButton, &WallLayoutsDialog::OnRecall);
  on_click(ids::kCompareButton, &WallLayoutsDialog::OnCompare);
  on_click(ids::kOpenFileButton, &WallLayoutsDialog::OnOpenFile);
  on_click(ids::kSaveFileButton, &WallLayoutsDialog::OnSaveFile);
  on_click(ids::kCancelButton, &WallLayoutsDialog::OnCancel);
  // Exit uses the same path as Escape, so it too cancels a running operation before closing.
  on_click(ids::kExitButton, &WallLayoutsDialog::reject);
}

// Rebuilds the list from the store and then the opened files. Pointers obtained from Selected are
// invalid afterwards, because entries_ is cleared. An empty select leaves no row selected.
void WallLayoutsDialog::FillList(const std::string& select) {
  auto& list = ControlAs<QTreeWidget>(ids::kLayoutList);
  list.clear();
  entries_.clear();
  for (const LayoutListing& listing : layouts_.List()) {
    // Added for unreadable files as well, since each row needs its entry at the same index.
    entries_.push_back({LayoutAddress::Named(listing.name), listing.name});
    const WallLayout& layout = listing.layout;
    auto* item =
        new QTreeWidgetItem(QStringList{FromUtf8(listing.name), FromUtf8(layout.read_at),
                                        FromUtf8(dialog_texts::ModelText(layout.model_code)),
                                        FromUtf8(ResolutionName(layout.resolution_index)),
                                        FromUtf8(dialog_texts::IncompleteText(language_, layout))});
    // A file of the folder that does not read as a layout is listed, and says why.
    if (!listing.outcome) {
      item->setToolTip(
          0, FromUtf8(dialog_texts::FailureText(language_, listing.name, listing.outcome)));
      // Only the colour is that of a disabled row: it can still be selected, and using it then
      // reports the failure.
      item->setForeground(0, palette().brush(QPalette::Disabled, QPalette::Text));
    }
    list.addTopLevelItem(item);
  }
  for (const Entry& opened : opened_) {
    entries_.push_back(opened);
    auto* item = new QTreeWidgetItem(QStringList{FromUtf8(opened.label)});
    item->setToolTip(0, QString::fromStdString(opened.address.path().string()));
    list.addTopLevelItem(item);
  }
  for (std::size_t row = 0; row < entries_.size(); ++row) {
    if (!select.empty() && entries_[row].label == select) {
      list.topLevelItem(static_cast<int>(row))->setSelected(true);
    }
  }
}

// The pointers lead into entries_ and last until the next FillList. They come in row order, so of
// two selected layouts the upper one is the first in a comparison.
std::vector<const WallLayoutsDialog::Entry*> WallLayoutsDialog::Selected() const {
  const auto& list = ControlAs<QTreeWidget>(ids::kLayoutList);
  std::vector<const Entry*> selected;
  for (int row = 0; row < list.topLevelItemCount(); ++row) {
    if (list.topLevelItem(row)->isSelected()) {
      selected.push_back(&entries_[static_cast<std::size_t>(row)]);
    }
  }
  return selected;
}

void WallLayoutsDialog::ShowRows(const std::vector<dialog_texts::DifferenceRow>& rows,
                                 std::string_view first, std::string_view second) {
  auto& list = ControlAs<QTreeWidget>(ids::kDifferenceList);
  // A copy, because two headings change with each comparison.
  std::array<Bilingual, 7> columns = dialog_texts::kDifferenceColumns;
  // The two sides compared: the layout and the device, or two layouts by their names.
  columns[4] = {first, first};
  // The same text stands for both languages, so a layout's name shows unchanged whichever language
  // is in use.
  columns[5] = {second, second};
  SetColumns(list, columns, kDifferenceColumnShares, language_);
  list.clear();
  QList<QTreeWidgetItem*> items;
  for (const dialog_texts::DifferenceRow& row : rows) {
    QStringList cells;
    for (const std::string& cell : row)
      cells << FromUtf8(cell);
    items << new QTreeWidgetItem(cells);
  }
  // The items have no parent until this call hands them to the list, which owns them from then on.
  list.addTopLevelItems(items);
}

void WallLayoutsDialog::SetInfo(std::string_view text) {
  ControlAs<QLineEdit>(ids::kInfoLine).setText(FromUtf8(text));
}

// Must be called on the interface thread with no operation running. `work` must not touch widgets;
// `done` may, as it runs from the post queue once the controls are enabled again.
template <class Result>
void WallLayoutsDialog::Run(
    std::function<Result(const Link&, std::stop_token, const LayoutProgressFn&)> work,
    std::function<void(const Result&, int seconds)> done) {
  BeginOperation();
  // Assigning to a jthread first stops and joins the one it held. That thread has already posted
  // its result by then, as the buttons come back only through that post, so the wait is short.
  worker_ = std::jthread(
      [this, work = std::move(work), done = std::move(done)](std::stop_token stop) mutable {
        // Runs here because the line source may wait. Later operations reuse the link, and it
        // needs no lock, since one worker is joined before the next starts.
        if (!link_) link_.emplace(line_source_());
        const LayoutProgressFn progress = [this](const LayoutProgress& at) {
          posts_.Post([this, at] { ShowProgress(at); });
        };
        // Held by a shared pointer, so the posted function carries a pointer instead of the whole
        // result.
        auto result = std::make_shared<Result>(work(*link_, stop, progress));
        posts_.Post([this, result, done = std::move(done)] {
          // Whole seconds, rounded down: 29.9 becomes 29. The time includes any wait for the line.
          const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(
              std::chrono::steady_clock::now() - started_);
          // Comes before `done` so that the dialog is idle again when the result is shown, and
          // before the close below, which must not happen while an operation counts as running.
          EndOperation();
          done(*result, static_cast<int>(seconds.count()));
          if (close_requested_) QDialog::reject();
        });
      });
}

// Called before the worker starts, so running_ is already set when the first progress arrives.
void WallLayoutsDialog::BeginOperation() {
  running_ = true;
  started_ = std::chrono::steady_clock::now();
  for (const ControlId id : kIdleControls)
    Control(id)->setEnabled(false);
  Control(ids::kCancelButton)->setEnabled(true);
  auto& bar = ControlAs<QProgressBar>(ids::kProgressBar);
  // A range of 0 to 1 shows an empty bar until the first progress gives a total; 0 to 0 would make
  // Qt show its busy animation.
  bar.setRange(0, 1);
  bar.setValue(0);
  SetInfo("");
}

void WallLayoutsDialog::EndOperation() {
  running_ = false;
  for (const ControlId id : kIdleControls)
    Control(id)->setEnabled(true);
  Control(ids::kCancelButton)->setEnabled(false);
  ControlAs<QLabel>(ids::kProgressText).clear();
  auto& bar = ControlAs<QProgressBar>(ids::kProgressBar);
  // The bar is filled however the operation ended; the info line tells the outcome.
  bar.setValue(bar.maximum());
}

void WallLayoutsDialog::ShowProgress(const LayoutProgress& progress) {
  // A cancel asked for stays on screen until the operation has ended.
  if (!running_ || worker_.get_stop_token().stop_requested()) return;
  ControlAs<QLabel>(ids::kProgressText)
      .setText(FromUtf8(dialog_texts::ProgressText(language_, progress)));
  auto& bar = ControlAs<QProgressBar>(ids::kProgressBar);
  // Set each time because the steps have totals of their own. At 8 of 32 the bar stands at a
  // quarter, and it starts over with the next step.
  bar.setRange(0, progress.total);
  bar.setValue(progress.done);
}

// Only asks for the stop. The operation goes on until the work notices, and the function posted by
// Run then resets the controls.
void WallLayoutsDialog::OnCancel() {
  if (!running_) return;
  worker_.request_stop();
  ControlAs<QLabel>(ids::kProgressText).setText(FromUtf8(dialog_texts::kCancelling.In(language_)));
  Control(ids::kCancelButton)->setEnabled(false);
}

void WallLayoutsDialog::reject() {
  if (!running_) {
    QDialog::reject();
    return;
  }
  // The function posted by Run looks at this flag after showing the result and closes the dialog
  // then.
  close_requested_ = true;
  OnCancel();
}

void WallLayoutsDialog::closeEvent(QCloseEvent* event) {
  if (!running_) {
    QDialog::closeEvent(event);
    return;
  }
  // Without this the window would close while the worker still runs and has results to post.
  event->ignore();
  reject();
}

void WallLayoutsDialog::OnReadAndSave() {
  const std::string name = ToUtf8(ControlAs<QLineEdit>(ids::kNameBox).text());
  // Checked before an address is made from the name, and before any exchange with the device.
  if (const NameCheck check = CheckLayoutName(name); !check) {
    SetInfo(dialog_texts::NameProblemText(language_, check));
    return;
  }
  const LayoutAddress address = LayoutAddress::Named(name);
  // The question is asked here, before the worker starts, because a message box belongs on the
  // interface thread.
  if (layouts_.Exists(address) && !AskYesNo(this, dialog_texts::ReplaceQuestion(language_, name),
                                            dialog_texts::kReplaceCaption.In(language_))) {
    return;
  }
  // The functions capture the address and name by value, since this handler returns long before
  // they run.
  Run<SavedWall>(
      [this, address](const Link& link, std::stop_token stop, const LayoutProgressFn& progress) {
        return layouts_.ReadAndSave(link, address, std::move(stop), progress);
      },
      [this, name](const SavedWall& saved, int seconds) {
        // A cancel is something the operator asked for, so it gets its own message and not a
        // failure text.
        if (saved.outcome.failure == LayoutFailure::kCancelled) {
          SetInfo(dialog_texts::kReadCancelled);
          return;
        }
        if (!saved.outcome) {
          SetInfo(dialog_texts::FailureText(language_, name, saved.outcome));
          return;
        }
        // Lists the store again so that the new layout appears, and selects it.
        FillList(name);
        SetInfo(dialog_texts::SavedText(language_, name, saved.read, seconds));
      });
}

void WallLayoutsDialog::OnRecall() {
  const std::vector<const Entry*> selected = Selected();
  if (selected.size() != 1) {
    SetInfo(dialog_texts::kSelectOne);
    return;
  }
  // Copied, because the functions below outlive this handler and must not depend on a pointer into
  // entries_.
  const Entry entry = *selected.front();
  if (!AskYesNo(this, dialog_texts::PutBackQuestion(language_, entry.label),
                dialog_texts::kPutBackCaption.In(language_))) {
    return;
  }
  Run<RecalledLayout>(
      [this, entry](const Link& link, std::stop_token stop, const LayoutProgressFn& progress) {
        return layouts_.Recall(link, entry.address, std::move(stop), progress);
      },
      [this, entry](const RecalledLayout& recalled, int seconds) {
        // A put-back cut short says what it sent.
        const bool reached_the_device =
            recalled.outcome || recalled.outcome.failure == LayoutFailure::kCancelled ||
            recalled.outcome.failure == LayoutFailure::kStoppedAnswering;
        // With other failures only the reason is shown, and the difference list keeps its earlier
        // rows.
        if (!reached_the_device) {
          SetInfo(dialog_texts::FailureText(language_, entry.label, recalled.outcome));
          return;
        }
        ShowRows(dialog_texts::RecallRows(language_, recalled.report),
                 dialog_texts::kDifferenceColumns[4].In(language_),
                 dialog_texts::kDifferenceColumns[5].In(language_));
        SetInfo(dialog_texts::RecalledText(language_, entry.label, recalled.report, seconds));
      });
}

// Two selected layouts are compared with each other at once, without the device; a single one is
// compared with the device on the worker.
void WallLayoutsDialog::OnCompare() {
  const std::vector<const Entry*> selected = Selected();
  if (selected.size() == 2) {
    // References are enough here: nothing refills the list before this branch returns.
    const Entry& first = *selected[0];
    const Entry& second = *selected[1];
    const ComparedLayouts compared = layouts_.Compare(first.address, second.address);
    if (!compared.outcome) {
      // The outcome names the failed file by its path, so the first layout's path is worked out,
      // through the store if it is a named one. If it does not match, the failure is put down to
      // the second.
      const std::filesystem::path first_path = first.address.named()
                                                   ? layouts_.store().PathOf(first.address.name())
                                                   : first.address.path();
      const Entry& failed = compared.outcome.path == first_path ? first : second;
      SetInfo(dialog_texts::FailureText(language_, failed.label, compared.outcome));
      return;
    }
    ShowRows(dialog_texts::LayoutComparisonRows(language_, first.label, second.label,
                                                compared.comparison),
             first.label, second.label);
    SetInfo(dialog_texts::ComparedLayoutsText(language_, first.label, second.label,
                                              compared.comparison));
    return;
  }
  if (selected.size() != 1) {
    SetInfo(dialog_texts::kSelectOneOrTwo);
    return;
  }
  const Entry entry = *selected.front();
  Run<ComparedWithDevice>(
      [this, entry](const Link& link, std::stop_token stop, const LayoutProgressFn& progress) {
        return layouts_.Compare(link, entry.address, std::move(stop), progress);
      },
      [this, entry](const ComparedWithDevice& compared, int seconds) {
        // A cancelled comparison shows no rows, unlike a cancelled put-back, which may have
        // changed the device.
        if (compared.outcome.failure == LayoutFailure::kCancelled) {
          SetInfo(dialog_texts::kCompareCancelled);
          return;
        }
        if (!compared.outcome) {
          SetInfo(dialog_texts::FailureText(language_, entry.label, compared.outcome));
          return;
        }
        ShowRows(dialog_texts::DeviceComparisonRows(language_, compared.report),
                 dialog_texts::kDifferenceColumns[4].In(language_),
                 dialog_texts::kDifferenceColumns[5].In(language_));
        SetInfo(dialog_texts::ComparedText(language_, entry.label, compared.report, seconds));
      });
}

// No value means that no file was chosen; both callers then leave without a message. The ini
// suffix is passed only for saving.
std::optional<std::filesystem::path> WallLayoutsDialog::ChooseFile(bool save) {
  const Bilingual& caption = save ? dialog_texts::kSaveFileCaption : dialog_texts::kOpenFileCaption;
  return choose_file_(*this, {.save = save,
                              .caption = std::string(caption.In(language_)),
                              .filter = std::string(dialog_texts::kFileFilter.In(language_)),
                              .suffix = save ? "ini" : ""});
}

void WallLayoutsDialog::OnOpenFile() {
  const std::optional<std::filesystem::path> path = ChooseFile(false);
  if (!path) return;
  const std::string label = path->filename().string();
  const LayoutAddress address = LayoutAddress::AtPath(*path);
  // Loaded only to find out whether the file reads as a layout. The content is not kept: the entry
  // holds the address, and later operations load the file again.
  const LoadedLayout loaded = layouts_.Load(address);
  if (!loaded.outcome) {
    SetInfo(dialog_texts::FailureText(language_, label, loaded.outcome));
    return;
  }
  // Opening the same path again replaces its row and moves it to the end. Paths are compared as
  // written, so two spellings of one file give two rows.
  std::erase_if(opened_, [&](const Entry& entry) { return entry.address.path() == *path; });
  opened_.push_back({address, label});
  FillList(label);
  SetInfo(dialog_texts::OpenedText(language_, label));
}

void WallLayoutsDialog::OnSaveFile() {
  const std::vector<const Entry*> selected = Selected();
  if (selected.size() != 1) {
    SetInfo(dialog_texts::kSelectOne);
    return;
  }
  const Entry entry = *selected.front();
  // Loaded before the file is chosen, so an unreadable layout is reported without asking for a
  // target. The content is then in memory, even if the chosen target is the file it came from.
  const LoadedLayout loaded = layouts_.Load(entry.address);
  if (!loaded.outcome) {
    SetInfo(dialog_texts::FailureText(language_, entry.label, loaded.outcome));
    return;
  }
  const std::optional<std::filesystem::path> path = ChooseFile(true);
  if (!path) return;
  const std::string file = path->string();
  const LayoutOutcome saved = layouts_.Save(LayoutAddress::AtPath(*path), loaded.layout);
  // On failure the target file is named, as the layout itself was read successfully.
  SetInfo(saved ? dialog_texts::CopiedText(language_, entry.label, file)
                : dialog_texts::FailureText(language_, file, saved));
}

}  // namespace tarvik
