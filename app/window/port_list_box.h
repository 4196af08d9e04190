#pragma once

#include <QComboBox>
#include <QString>
#include <filesystem>
#include <vector>

#include "app/language.h"
#include "link/serial_port_list.h"

class QTreeView;

namespace tarvik {

// The port list: an editable drop-down of the system's serial ports, each shown with what the
// system knows of its adapter, then COM1 to COM20 but those that name a port listed above (each
// device once). An item puts its port name in the edit field, and what the field holds, picked or
// typed, is what Connect opens. The ports are read again each time the list opens, so an adapter
// plugged in meanwhile is there; the dropped list is as wide as its longest line; a path too long
// for the field loses its middle, and the tooltip has the full path of the field's port.
class PortListBox final : public QComboBox {
  Q_OBJECT

 public:
  PortListBox(const LanguageFlag& language, QWidget* parent);

  // A box in the place of `table_box`, the drop-down the control table made, which it deletes.
  static PortListBox* Replace(QComboBox& table_box, const LanguageFlag& language);

  // Reads the system's ports and fills the list again, keeping the edit field's text.
  void ReadPorts();
  // The ports are looked for under these roots instead of /dev and /sys.
  void ReadPortsFrom(std::filesystem::path dev_root, std::filesystem::path sys_root);
  // The system's ports of the last reading, in the list's order.
  const std::vector<SerialPortEntry>& ports() const { return ports_; }

  // The field's text as it is drawn: a long path with its middle elided unless being edited.
  QString ShownText() const;

  void showPopup() override;

 private:
  void MakeRowsView();
  void AddRow(const QString& name, const QString& description, const QString& tooltip);
  void UpdateToolTip();
  void FitPopupWidth();

  const LanguageFlag& language_;
  QTreeView* rows_ = nullptr;  // the dropped list's view, once it has been opened
  std::filesystem::path dev_root_ = "/dev";
  std::filesystem::path sys_root_ = "/sys";
  std::vector<SerialPortEntry> ports_;
};

}  // namespace tarvik
