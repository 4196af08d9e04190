#pragma once

#include <QDialog>
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "app/language.h"
#include "layouts/wall_layouts.h"
#include "layouts/wall_layouts_texts.h"
#include "link/transact.h"
#include "platform/qt/control_table.h"
#include "platform/qt/file_chooser.h"
#include "platform/qt/post_queue.h"

namespace tarvik {

// Wall layouts: the saved layouts of the whole wall, the wall read and saved as a new one, a
// layout put back on the device or compared with it (or with another layout), layouts opened
// from and saved to any file.
//
// A reading or a put-back takes half a minute: it runs on a thread of the dialog's own while the
// window stays live, with its progress and Cancel. Closing the window meanwhile cancels it, and
// the dialog ends once the exchange under way is over.
class WallLayoutsDialog final : public QDialog {
  Q_OBJECT

 public:
  // Gives the dialog the line it owns from then on. Called once, off the interface thread, as
  // the first operation on the device begins; it may wait for others to leave the line meanwhile.
  using LineSource = std::function<Link()>;

  // `choose_file` asks for the files opened and saved to.
  WallLayoutsDialog(LineSource line, FileChooser choose_file,
                    const std::filesystem::path& settings_file, Language language,
                    QWidget* parent = nullptr);
  ~WallLayoutsDialog() override;

  QWidget* Control(ControlId id) const;
  // The control as the class its table made it.
  template <class Widget>
  Widget& ControlAs(ControlId id) const {
    return CheckedControl<Widget>(Control(id), id);
  }

  // True while an operation on the device runs.
  bool Running() const { return running_; }

  // Exit, Escape and the close box: while an operation runs, it is cancelled and the dialog
  // closes once it has ended.
  void reject() override;

 protected:
  void closeEvent(QCloseEvent* event) override;

 private:
  // A row of the layout list: a layout of the store, or a file opened while the dialog is open.
  struct Entry {
    LayoutAddress address;
    std::string label;  // its name, or its file's name
  };

  void SetTexts();
  void ConnectSignals();
  void FillList(const std::string& select = {});
  std::vector<const Entry*> Selected() const;
  void ShowRows(const std::vector<wall_layouts::texts::DifferenceRow>& rows, std::string_view first,
                std::string_view second);

  void OnReadAndSave();
  void OnRecall();
  void OnCompare();
  void OnOpenFile();
  void OnSaveFile();
  void OnCancel();

  // Runs `work` on the dialog's thread with the line; `done` takes its result on the interface
  // thread.
  template <class Result>
  void Run(std::function<Result(const Link&, std::stop_token, const LayoutProgressFn&)> work,
           std::function<void(const Result&, int seconds)> done);
  void BeginOperation();
  void EndOperation();
  void ShowProgress(const LayoutProgress& progress);

  std::optional<std::filesystem::path> ChooseFile(bool save);
  void SetInfo(std::string_view text);
  void SetInfo(const Bilingual& text) { SetInfo(text.In(language_)); }

  const Language language_;
  LineSource line_source_;
  const FileChooser choose_file_;
  // Set by the first operation on the device, on the dialog's thread, and used there only.
  std::optional<Link> link_;
  const WallLayouts layouts_;
  ControlMap controls_;
  std::vector<Entry> entries_;  // by the list's rows
  std::vector<Entry> opened_;   // files opened, listed after the store's layouts

  bool running_ = false;
  bool close_requested_ = false;
  std::chrono::steady_clock::time_point started_;
  PostQueue posts_;
  // Last: it ends (and is joined) before what it posts to.
  std::jthread worker_;
};

}  // namespace tarvik
