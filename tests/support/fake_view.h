#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/control_view.h"

namespace tarvik::testing {

// Records what the core did to a window: the last state of every control
// and the order of the calls.
class FakeView final : public ControlView {
 public:
  struct Control {
    std::optional<std::string> text;
    std::optional<bool> visible;
    std::optional<bool> enabled;
    bool checked = false;
    std::optional<int> selected;  // list item, -1 for none
  };

  void SetText(ControlId id, std::string_view text) override;
  void Show(ControlId id, bool visible) override;
  void Enable(ControlId id, bool enabled) override;
  void SetCheck(ControlId id, bool checked) override;
  void SelectItem(ControlId id, int index) override;
  bool IsChecked(ControlId id) const override;

  // The control's recorded state; a control never touched has all fields empty.
  Control Get(ControlId id) const;
  std::optional<std::string> Text(ControlId id) const { return Get(id).text; }
  std::optional<bool> Visible(ControlId id) const { return Get(id).visible; }
  std::optional<bool> Enabled(ControlId id) const { return Get(id).enabled; }
  // Every call in order, as "SetText 1088 Successful ", "Show 1006 1", ...
  std::vector<std::string> Log() const;
  void Clear();

 private:
  mutable std::mutex mutex_;
  std::map<ControlId, Control> controls_;
  std::vector<std::string> log_;
};

}  // namespace tarvik::testing
