#include "platform/qt/control_table.h"

#include <qdrawutil.h>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTabWidget>
#include <QTimeEdit>
#include <QTreeWidget>

#include <algorithm>
#include <vector>

#include "platform/qt/dialog_units.h"
#include "platform/qt/up_down_arrows.h"

namespace tarvik {

namespace {

// A group box drawn as Windows draws one: the frame line runs through the middle of the title,
// which interrupts it. Fusion puts the title above the frame, which would push the frame into
// the controls the tables place just below a group's top edge.
class FramedGroupBox final : public QGroupBox {
 public:
  FramedGroupBox(const QString& title, QWidget* parent) : QGroupBox(title, parent) {
    // Frames surround controls that are their siblings: a frame must never take their clicks.
    setAttribute(Qt::WA_TransparentForMouseEvents);
  }

 protected:
  void paintEvent(QPaintEvent*) override {
    constexpr int kTitleInset = 8;
    QPainter painter(this);
    const QFontMetrics metrics = fontMetrics();
    const QRect frame = rect().adjusted(0, metrics.height() / 2 - 1, 0, 0);
    qDrawShadeRect(&painter, frame, palette(), /*sunken=*/true, /*lineWidth=*/1,
                   /*midLineWidth=*/0);
    if (title().isEmpty()) return;
    const QRect title_area(kTitleInset, 0, metrics.horizontalAdvance(title()), metrics.height());
    painter.fillRect(title_area.adjusted(-1, 0, 1, 0), palette().window());
    style()->drawItemText(&painter, title_area, Qt::AlignLeft | Qt::AlignTop, palette(),
                          isEnabled(), title(), QPalette::WindowText);
  }
};

QLabel* NewLabel(QWidget& window, const QString& text, Qt::Alignment alignment) {
  auto* label = new QLabel(&window);
  // Texts like ">>" or "<b>" are shown as typed, never as markup.
  label->setTextFormat(Qt::PlainText);
  label->setText(text);
  label->setAlignment(alignment | Qt::AlignTop);
  label->setWordWrap(true);
  return label;
}

QWidget* NewControl(QWidget& window, ControlKind kind, const QString& text) {
  switch (kind) {
    case ControlKind::GroupBox:
      return new FramedGroupBox(text, &window);
    case ControlKind::Label:
      return NewLabel(window, text, Qt::AlignLeft);
    case ControlKind::CenteredLabel:
      return NewLabel(window, text, Qt::AlignHCenter);
    case ControlKind::RightLabel:
      return NewLabel(window, text, Qt::AlignRight);
    case ControlKind::Button:
      return new QPushButton(text, &window);
    case ControlKind::RadioButton: {
      auto* radio = new QRadioButton(text, &window);
      radio->setAutoExclusive(false);
      return radio;
    }
    case ControlKind::CheckBox:
      return new QCheckBox(text, &window);
    case ControlKind::EditableList: {
      auto* list = new QComboBox(&window);
      list->setEditable(true);
      // A Windows drop-down list never takes the typed text in as an item.
      list->setInsertPolicy(QComboBox::NoInsert);
      list->setEditText(text);
      return list;
    }
    case ControlKind::DropDownList:
      return new QComboBox(&window);
    case ControlKind::Edit:
      return new QLineEdit(text, &window);
    case ControlKind::ReadOnlyEdit: {
      auto* edit = new QLineEdit(text, &window);
      edit->setReadOnly(true);
      return edit;
    }
    case ControlKind::Picture: {
      auto* picture = new QLabel(&window);
      // A Windows picture control shows its bitmap at its own size from the top-left corner.
      picture->setPixmap(QPixmap(text));
      picture->setAlignment(Qt::AlignLeft | Qt::AlignTop);
      return picture;
    }
    case ControlKind::DatePicker: {
      auto* picker = new QDateEdit(&window);
      picker->setCalendarPopup(true);
      picker->setDisplayFormat(QStringLiteral("yyyy/M/d"));
      // Wall times begin in 1900.
      picker->setMinimumDate(QDate(1900, 1, 1));
      return picker;
    }
    case ControlKind::TimePicker: {
      auto* picker = new QTimeEdit(&window);
      picker->setDisplayFormat(QStringLiteral("H:mm:ss"));
      return picker;
    }
    case ControlKind::ReportList: {
      auto* list = new QTreeWidget(&window);
      list->setRootIsDecorated(false);
      list->setItemsExpandable(false);
      list->setUniformRowHeights(true);
      list->setSelectionMode(QAbstractItemView::ExtendedSelection);
      list->setSelectionBehavior(QAbstractItemView::SelectRows);
      return list;
    }
    case ControlKind::TabControl:
      return new QTabWidget(&window);
    case ControlKind::UpDown:
      return new UpDownArrows(&window);
    case ControlKind::ProgressBar: {
      auto* bar = new QProgressBar(&window);
      bar->setTextVisible(false);
      return bar;
    }
  }
  return nullptr;
}

// The table gives a drop-down list the height of its dropped list; the list shows as many
// items as fit in it, the closed box keeps its natural height.
void FitDroppedList(QComboBox& list, int dropped_height) {
  const int item_height = list.fontMetrics().height();
  const int closed_height = list.sizeHint().height();
  list.setMaxVisibleItems(std::max(1, (dropped_height - closed_height) / item_height));
}

}  // namespace

void SetBackground(QWidget& control, Rgb rgb) {
  const QColor colour(rgb.red, rgb.green, rgb.blue);
  QPalette palette = control.palette();
  palette.setColor(QPalette::Window, colour);
  palette.setColor(QPalette::Base, colour);
  control.setPalette(palette);
  control.setAutoFillBackground(true);
}

ControlMap BuildControls(QWidget& window, const DialogSpec& spec) {
  const QFont font = DialogFont();
  window.setFont(font);
  window.setWindowTitle(QString::fromUtf8(spec.caption));
  const DialogBaseUnits base = BaseUnitsFor(font);
  window.setFixedSize(DialogUnitsToPixels(QRect(0, 0, spec.width, spec.height), base).size());

  ControlMap controls;
  std::vector<QWidget*> groups;
  for (const ControlSpec& control : spec.controls) {
    QWidget* widget = NewControl(window, control.kind, QString::fromUtf8(control.text));
    QRect place =
        DialogUnitsToPixels(QRect(control.x, control.y, control.width, control.height), base);
    if (auto* list = qobject_cast<QComboBox*>(widget)) {
      FitDroppedList(*list, place.height());
      place.setHeight(list->sizeHint().height());
    }
    widget->setGeometry(place);
    if (control.hidden) widget->hide();
    if (control.disabled) widget->setEnabled(false);
    if (control.background) SetBackground(*widget, *control.background);
    if (control.kind == ControlKind::GroupBox) groups.push_back(widget);
    controls.emplace(control.id, widget);
  }
  // Frames lie beneath every control, an outer frame beneath the frames inside it.
  for (auto group = groups.rbegin(); group != groups.rend(); ++group) {
    (*group)->lower();
  }
  return controls;
}

QWidget* CreateControlAt(QWidget& window, ControlKind kind, const QString& text,
                         const QRect& pixels) {
  QWidget* widget = NewControl(window, kind, text);
  widget->setGeometry(pixels);
  // A child made after its window was shown stays hidden until it is shown itself.
  widget->show();
  return widget;
}

}  // namespace tarvik
