#include "app/window/port_list_box.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QPainter>
#include <QScrollBar>
#include <QSet>
#include <QStandardItemModel>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTreeView>
#include <utility>

#include "app/port_texts.h"

namespace tarvik {
namespace {

constexpr int kComPorts = 20;
constexpr int kNameColumn = 0;
constexpr int kDescriptionColumn = 1;

QString FromUtf8(const std::string& text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The room QLineEdit leaves between its contents' edge and the text.
constexpr int kLineEditMargin = 2;

// The port field: a path longer than the field shows its start and its end, the part that tells
// ports apart, with the middle left out; while it is being edited, all of it as typed.
class PortField final : public QLineEdit {
 public:
  explicit PortField(QWidget* parent) : QLineEdit(parent) {}

  QString Shown() const {
    if (hasFocus()) return text();
    return fontMetrics().elidedText(text(), Qt::ElideMiddle, TextRect().width());
  }

 protected:
  void paintEvent(QPaintEvent* event) override {
    const QString shown = Shown();
    if (shown == text()) {
      QLineEdit::paintEvent(event);
      return;
    }
    QPainter painter(this);
    QStyleOptionFrame panel;
    initStyleOption(&panel);
    style()->drawPrimitive(QStyle::PE_PanelLineEdit, &panel, &painter, this);
    painter.setPen(
        palette().color(isEnabled() ? QPalette::Normal : QPalette::Disabled, QPalette::Text));
    painter.drawText(TextRect(), Qt::AlignLeft | Qt::AlignVCenter, shown);
  }

 private:
  QRect TextRect() const {
    QStyleOptionFrame panel;
    initStyleOption(&panel);
    return style()
        ->subElementRect(QStyle::SE_LineEditContents, &panel, this)
        .marginsRemoved(textMargins())
        .adjusted(kLineEditMargin, 0, -kLineEditMargin, 0);
  }
};

}  // namespace

PortListBox::PortListBox(const LanguageFlag& language, QWidget* parent)
    : QComboBox(parent), language_(language) {
  setLineEdit(new PortField(this));
  // A Windows drop-down list never takes the typed text in as an item.
  setInsertPolicy(QComboBox::NoInsert);
  // The port name and its description side by side; only the name goes into the edit field.
  setModel(new QStandardItemModel(0, 2, this));
  setModelColumn(kNameColumn);
  connect(this, &QComboBox::editTextChanged, this, [this] { UpdateToolTip(); });
}

PortListBox* PortListBox::Replace(QComboBox& table_box, const LanguageFlag& language) {
  auto* box = new PortListBox(language, table_box.parentWidget());
  box->setGeometry(table_box.geometry());
  box->setMaxVisibleItems(table_box.maxVisibleItems());
  box->setEnabled(table_box.isEnabled());
  // isHidden tells whether the box itself was hidden; isVisible would also be false merely because
  // the window is not shown yet.
  if (table_box.isHidden()) box->hide();
  box->setEditText(table_box.currentText());
  // Keyboard focus moves through the window in table order.
  QWidget::setTabOrder(&table_box, box);
  // The new box now follows the old one in the focus order, so removing the old one leaves it in
  // that place. References to the old box are invalid from here on.
  delete &table_box;
  return box;
}

void PortListBox::ReadPortsFrom(std::filesystem::path dev_root, std::filesystem::path sys_root) {
  dev_root_ = std::move(dev_root);
  sys_root_ = std::move(sys_root);
  ReadPorts();
}

void PortListBox::ReadPorts() {
  const QString text = currentText();
  ports_ = ListSerialPortsIn(dev_root_, sys_root_);
  auto& rows = static_cast<QStandardItemModel&>(*model());
  rows.removeRows(0, rows.rowCount());
  // A port a COM name opens is listed once, by its path, with the name it answers to as well.
  QSet<QString> listed;
  for (const SerialPortEntry& port : ports_) {
    const QString path = FromUtf8(port.path);
    const QString com = FromUtf8(ComPortName(port.path, dev_root_));
    QString description = FromUtf8(port_texts::PortDescription(port, language_));
    if (!com.isEmpty()) {
      listed.insert(com);
      description = description.isEmpty() ? com : com + QStringLiteral(" · ") + description;
    }
    AddRow(path, description, description.isEmpty() ? path : path + '\n' + description);
  }
  for (int n = 1; n <= kComPorts; ++n) {
    const QString name = QStringLiteral("COM%1").arg(n);
    if (listed.contains(name)) continue;
    const QString path = FromUtf8(SerialDevicePath(name.toStdString()));
    AddRow(name, path, path);
  }
  const int index = findText(text);
  setCurrentIndex(index);
  if (index < 0) setEditText(text);
  UpdateToolTip();
}

QString PortListBox::ShownText() const {
  return static_cast<const PortField&>(*lineEdit()).Shown();
}

void PortListBox::AddRow(const QString& name, const QString& description, const QString& tooltip) {
  auto* name_item = new QStandardItem(name);
  auto* description_item = new QStandardItem(description);
  for (QStandardItem* item : {name_item, description_item}) {
    item->setToolTip(tooltip);
    item->setEditable(false);
  }
  // The model takes ownership of both items.
  static_cast<QStandardItemModel&>(*model()).appendRow({name_item, description_item});
}

void PortListBox::UpdateToolTip() {
  const std::string text = currentText().toStdString();
  const std::string path = SerialDevicePath(text);
  // Text that maps to no device path is shown as it stands. The loop compares paths, so a COM name
  // whose device is a detected port gets that port's description as well.
  QString tooltip = FromUtf8(path.empty() ? text : path);
  for (const SerialPortEntry& port : ports_) {
    const std::string description = port_texts::PortDescription(port, language_);
    if (port.path == path && !description.empty()) tooltip += '\n' + FromUtf8(description);
  }
  setToolTip(tooltip);
}

void PortListBox::MakeRowsView() {
  auto* rows = new QTreeView(this);
  rows->setHeaderHidden(true);
  rows->setRootIsDecorated(false);
  rows->setItemsExpandable(false);
  rows->setUniformRowHeights(true);
  rows->setAllColumnsShowFocus(true);
  rows->setSelectionBehavior(QAbstractItemView::SelectRows);
  // A stretched last column would take its width from the view, and FitPopupWidth needs the width
  // of the content.
  rows->header()->setStretchLastSection(false);
  setView(rows);
  rows_ = rows;
}

void PortListBox::FitPopupWidth() {
  QTreeView& rows = *rows_;
  rows.resizeColumnToContents(kNameColumn);
  rows.resizeColumnToContents(kDescriptionColumn);
  // Columns of 60 and 200, a frame of 1 and a scroll bar of 16 give 278. Room for the scroll bar
  // is always counted in.
  const int width = rows.columnWidth(kNameColumn) + rows.columnWidth(kDescriptionColumn) +
                    2 * rows.frameWidth() + rows.verticalScrollBar()->sizeHint().width();
  rows.setMinimumWidth(width);
}

void PortListBox::showPopup() {
  // Made when first needed: at start-up it would cost a visible part of the first paint.
  if (rows_ == nullptr) MakeRowsView();
  ReadPorts();
  FitPopupWidth();
  QComboBox::showPopup();
}

}  // namespace tarvik
