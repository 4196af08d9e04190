#pragma once

#include <QPointer>
#include <functional>
#include <map>
#include <string>

#include "platform/control_view.h"
#include "platform/qt/control_table.h"
#include "platform/qt/post_queue.h"

namespace tarvik {

// ControlView over a window's widgets. Every change may come from any thread: it is queued and
// applied on the interface thread in the order it was made, to a widget that still exists. id 0 is
// the window's caption. IsChecked reads the widget and is for the interface thread only; it sees
// every change made before it on that thread.
class QtControlView final : public ControlView {
 public:
  QtControlView(QWidget& window, ControlMap controls);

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

  QPointer<QWidget> window_;
  std::map<ControlId, QPointer<QWidget>> controls_;
  mutable PostQueue queue_;
};

}  // namespace tarvik
