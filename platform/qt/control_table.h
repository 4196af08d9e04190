#pragma once

#include <QString>
#include <QWidget>
#include <QtGlobal>
#include <map>
#include <optional>
#include <span>
#include <string_view>

#include "platform/control_view.h"

namespace tarvik {

enum class ControlKind {
  GroupBox,
  Label,          // left-aligned static text; may hold two lines
  CenteredLabel,  // centred static text
  RightLabel,     // right-aligned static text
  Button,
  RadioButton,
  CheckBox,
  EditableList,  // editable drop-down list; the height is that of the dropped list
  DropDownList,  // drop-down list of items only; the height is that of the dropped list
  Edit,          // one line the operator types in; any text is accepted
  ReadOnlyEdit,
  Picture,     // a bitmap from the resources, `text` holds its resource path
  DatePicker,  // short date, calendar dropping down
  TimePicker,  // hours, minutes and seconds with spin buttons
  ReportList,  // a list of rows and columns; several rows may be selected, each as a whole
  TabControl,
  UpDown,       // an up-down arrow pair (UpDownArrows) beside a box
  ProgressBar,  // a bar that fills as an operation goes on, without a text
};

// A colour by its red, green and blue parts, 0 to 255.
struct Rgb {
  int red, green, blue;
};

// One control of a window, at its place and size in dialog units.
struct ControlSpec {
  ControlId id;
  ControlKind kind;
  std::string_view text;  // UTF-8; for Picture the resource path
  int x, y, width, height;
  bool hidden = false;
  bool disabled = false;
  // Drawn behind the text and over the whole control; none keeps the style's colours.
  std::optional<Rgb> background = std::nullopt;
};

// A window: its size in dialog units, its caption and its controls.
struct DialogSpec {
  std::string_view caption;
  int width, height;
  std::span<const ControlSpec> controls;
};

// The controls of a window by id. Radio buttons are not grouped automatically: each window
// decides which radios exclude each other.
using ControlMap = std::map<ControlId, QWidget*>;

// `control`, the control `id` of a window, as the class its table made it. A missing control or
// one of another class is a fault of the table: the program ends there, naming the id.
template <class Widget>
Widget& CheckedControl(QWidget* control, ControlId id) {
  auto* widget = qobject_cast<Widget*>(control);
  if (!widget)
    qFatal("control %d is missing or not a %s", id, Widget::staticMetaObject.className());
  return *widget;
}

// Fills the whole control and the cell behind its text with `colour`, also later, when a window
// shows a state by the colour of a control.
void SetBackground(QWidget& control, Rgb colour);

// Gives `window` the table's font, caption and fixed size, and creates every control as its child
// at its place. Group boxes are drawn the Windows way (the title on the frame line).
ControlMap BuildControls(QWidget& window, const DialogSpec& spec);

// A control of `kind` made while the window is up, at a place in the window's pixels, shown.
// The window owns it; whoever made it may delete it again.
QWidget* CreateControlAt(QWidget& window, ControlKind kind, const QString& text,
                         const QRect& pixels);

}  // namespace tarvik
