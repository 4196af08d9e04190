#pragma once

#include <QPointer>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>

#include "platform/control_view.h"
#include "platform/qt/control_table.h"
#include "platform/qt/post_queue.h"

namespace tarvik {

// ControlView over a window's widgets. Every change may come from any thread: it is queued and
// applied on the interface thread in the order it was made, to a widget that still exists. id 0 is
// the window's caption. IsChecked reads the widget and is for the interface thread only; it sees
// every change made before it on that thread.
//
// A window that changes its controls only through its view (and the operator's input) makes it
// with `only_changes`: then a text, visibility or enabled state that a control already has, as
// this view last set it, is not queued at all, and a worker's report that changes nothing wakes
// no interface thread. The texts of controls the operator edits are always queued.
class QtControlView final : public ControlView {
 public:
  QtControlView(QWidget& window, ControlMap controls, bool only_changes = false);

  void SetText(ControlId id, std::string_view text) override;
  void Show(ControlId id, bool visible) override;
  void Enable(ControlId id, bool enabled) override;
  void SetCheck(ControlId id, bool checked) override;
  void SelectItem(ControlId id, int index) override;
  bool IsChecked(ControlId id) const override;
  // The text an edit field shows, once what is queued has been applied; interface thread only.
  std::string EditText(ControlId id) const;

  // The widget of `id` (the window for 0), or nullptr when there is none or it was deleted.
  QWidget* Widget(ControlId id) const;

 private:
  // Runs `apply` on the interface thread with the widget of `id`, when that still exists.
  void Post(ControlId id, std::function<void(QWidget&)> apply);
  // Whether `value` changes what `id` has as this view last set it (always when the view does
  // not keep track); remembered when it does.
  template <class Value>
  bool Changes(std::map<ControlId, Value>& last, ControlId id, const Value& value);

  QPointer<QWidget> window_;
  std::map<ControlId, QPointer<QWidget>> controls_;
  const bool only_changes_;
  std::set<ControlId> edited_;  // the controls whose text the operator may change
  std::mutex last_mutex_;
  std::map<ControlId, std::string> last_text_;  // guarded by last_mutex_, as the rest below
  std::map<ControlId, bool> last_visible_;
  std::map<ControlId, bool> last_enabled_;
  mutable PostQueue queue_;
};

}  // namespace tarvik
