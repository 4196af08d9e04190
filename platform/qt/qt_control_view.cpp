#include "platform/qt/qt_control_view.h"

#include <utility>

#include <QAbstractButton>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>

namespace tarvik {

namespace {

void SetWidgetText(QWidget& widget, const QString& text) {
  if (widget.isWindow()) {
    widget.setWindowTitle(text);
  } else if (auto* button = qobject_cast<QAbstractButton*>(&widget)) {
    button->setText(text);
  } else if (auto* label = qobject_cast<QLabel*>(&widget)) {
    label->setText(text);
  } else if (auto* group = qobject_cast<QGroupBox*>(&widget)) {
    group->setTitle(text);
  } else if (auto* edit = qobject_cast<QLineEdit*>(&widget)) {
    edit->setText(text);
  } else if (auto* list = qobject_cast<QComboBox*>(&widget)) {
    // The text of a drop-down list is its edit field, whether or not an item has it.
    list->setEditText(text);
  }
}

// A drop-down list's edit field and an edit field that is not read-only.
bool OperatorEdits(const QWidget* widget) {
  if (const auto* list = qobject_cast<const QComboBox*>(widget)) return list->isEditable();
  const auto* edit = qobject_cast<const QLineEdit*>(widget);
  return edit != nullptr && !edit->isReadOnly();
}

}  // namespace

QtControlView::QtControlView(QWidget& window, ControlMap controls, bool only_changes)
    : window_(&window), only_changes_(only_changes) {
  for (const auto& [id, widget] : controls) {
    controls_.emplace(id, widget);
    if (OperatorEdits(widget)) edited_.insert(id);
  }
}

template <class Value>
bool QtControlView::Changes(std::map<ControlId, Value>& last, ControlId id, const Value& value) {
  // The window itself goes to the notification area and back by its own code.
  if (!only_changes_ || id == 0) return true;
  std::lock_guard lock(last_mutex_);
  const auto [found, added] = last.try_emplace(id, value);
  if (added) return true;
  if (found->second == value) return false;
  found->second = value;
  return true;
}

QWidget* QtControlView::Widget(ControlId id) const {
  if (id == 0) return window_.data();
  const auto found = controls_.find(id);
  return found == controls_.end() ? nullptr : found->second.data();
}

void QtControlView::Post(ControlId id, std::function<void(QWidget&)> apply) {
  // Only the id crosses threads; the widget is looked up when the change is applied, so one
  // that was deleted meanwhile is skipped.
  queue_.Post([this, id, apply = std::move(apply)] {
    if (QWidget* widget = Widget(id)) apply(*widget);
  });
}

void QtControlView::SetText(ControlId id, std::string_view text) {
  if (!edited_.contains(id) && !Changes(last_text_, id, std::string(text))) return;
  // Converted on the interface thread: no Qt allocation is made by a worker.
  Post(id, [text = std::string(text)](QWidget& widget) {
    SetWidgetText(widget, QString::fromStdString(text));
  });
}

void QtControlView::Show(ControlId id, bool visible) {
  if (!Changes(last_visible_, id, visible)) return;
  Post(id, [visible](QWidget& widget) { widget.setVisible(visible); });
}

void QtControlView::Enable(ControlId id, bool enabled) {
  if (!Changes(last_enabled_, id, enabled)) return;
  Post(id, [enabled](QWidget& widget) { widget.setEnabled(enabled); });
}

void QtControlView::SetCheck(ControlId id, bool checked) {
  Post(id, [checked](QWidget& widget) {
    if (auto* button = qobject_cast<QAbstractButton*>(&widget)) button->setChecked(checked);
  });
}

void QtControlView::SelectItem(ControlId id, int index) {
  Post(id, [index](QWidget& widget) {
    if (auto* list = qobject_cast<QComboBox*>(&widget)) list->setCurrentIndex(index);
  });
}

bool QtControlView::IsChecked(ControlId id) const {
  // A check made just before on this thread is still queued: apply what is queued first.
  queue_.RunPending();
  const auto* button = qobject_cast<const QAbstractButton*>(Widget(id));
  return button != nullptr && button->isChecked();
}

std::string QtControlView::EditText(ControlId id) const {
  queue_.RunPending();
  const auto* edit = qobject_cast<const QLineEdit*>(Widget(id));
  return edit == nullptr ? std::string() : edit->text().toStdString();
}

}  // namespace tarvik
