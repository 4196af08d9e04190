/*
 * Keeps what the view was told in two forms under one mutex: controls_ holds the latest state of
 * each control, log_ a text line for each setter call. A setter writes both inside one lock, so
 * the log order matches the order in which the states changed, even with several threads. The
 * getters return copies, which later calls do not alter.
 */
#include "tests/support/fake_view.h"

namespace tarvik::testing {

void FakeView::SetText(ControlId id, std::string_view text) {
  std::lock_guard lock(mutex_);
  controls_[id].text = std::string(text);
  log_.push_back("SetText " + std::to_string(id) + " " + std::string(text));
}

void FakeView::Show(ControlId id, bool visible) {
  std::lock_guard lock(mutex_);
  controls_[id].visible = visible;
  log_.push_back("Show " + std::to_string(id) + (visible ? " 1" : " 0"));
}

void FakeView::Enable(ControlId id, bool enabled) {
  std::lock_guard lock(mutex_);
  controls_[id].enabled = enabled;
  log_.push_back("Enable " + std::to_string(id) + (enabled ? " 1" : " 0"));
}

void FakeView::SetCheck(ControlId id, bool checked) {
  std::lock_guard lock(mutex_);
  controls_[id].checked = checked;
  log_.push_back("SetCheck " + std::to_string(id) + (checked ? " 1" : " 0"));
}

void FakeView::SelectItem(ControlId id, int index) {
  std::lock_guard lock(mutex_);
  controls_[id].selected = index;
  log_.push_back("SelectItem " + std::to_string(id) + " " + std::to_string(index));
}

bool FakeView::IsChecked(ControlId id) const {
  std::lock_guard lock(mutex_);
  // Looks up with find, not operator[], so that asking about an untouched control adds no entry;
  // it reads as unchecked.
  auto found = controls_.find(id);
  return found != controls_.end() && found->second.checked;
}

FakeView::Control FakeView::Get(ControlId id) const {
  std::lock_guard lock(mutex_);
  auto found = controls_.find(id);
  return found == controls_.end() ? Control{} : found->second;
}

std::vector<std::string> FakeView::Log() const {
  std::lock_guard lock(mutex_);
  return log_;
}

void FakeView::Clear() {
  std::lock_guard lock(mutex_);
  controls_.clear();
  log_.clear();
}

}  // namespace tarvik::testing
