#pragma once

#include <string_view>

namespace tarvik {

// A window's controls are addressed by their numeric control ids.
using ControlId = int;

// What the core may do to a window. The Qt windows implement it by posting
// each change to the interface thread; tests implement it with a recording fake.
class ControlView {
 public:
  virtual ~ControlView() = default;

  // Texts are UTF-8.
  virtual void SetText(ControlId id, std::string_view text) = 0;
  virtual void Show(ControlId id, bool visible) = 0;
  virtual void Enable(ControlId id, bool enabled) = 0;
  virtual void SetCheck(ControlId id, bool checked) = 0;
  // Selects item `index` of a list, or no item for -1.
  virtual void SelectItem(ControlId id, int index) = 0;
  virtual bool IsChecked(ControlId id) const = 0;
};

// A view that shows nothing: for what runs with no window to show it (benchmarks, a service).
class NullControlView final : public ControlView {
 public:
  void SetText(ControlId, std::string_view) override {}
  void Show(ControlId, bool) override {}
  void Enable(ControlId, bool) override {}
  void SetCheck(ControlId, bool) override {}
  void SelectItem(ControlId, int) override {}
  bool IsChecked(ControlId) const override { return false; }
};

}  // namespace tarvik
