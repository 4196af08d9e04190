// The port list of the main window on a /dev and /sys of our own with two USB adapters: what
// each entry says, the dropped list's width, the tooltip, reading again when it opens, and
// screenshots in both languages.

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QApplication>
#include <QFontMetrics>
#include <QLineEdit>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>

#include "app/main_window_ids.h"
#include "app/window/port_list_box.h"
#include "programs/window_program.h"
#include "tests/support/temp_folder.h"
#include "tests/ui/ui_checks.h"

namespace tarvik {
namespace {

namespace fs = std::filesystem;
namespace ids = main_window;

// Builds a small /dev and /sys in a temporary folder, points the main window's port box at them
// and checks the rows, the field, the tooltip and the popup. SetUp lays down two adapters, makes
// the window and has the box read both trees for the first time. The helpers that add ports change
// just the folders, so a new port shows up once ReadPorts or showPopup has read them again.
class PortListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    trace_ = std::fopen("/dev/null", "w");
    AddAdapter("ttyUSB0", "1-2", "FTDI", "FT232R USB UART", "A10K3YZ");
    AddAdapter("ttyUSB1", "1-3", "Silicon Labs", "CP2102 USB to UART Bridge Controller", "0001");
    window_ = MakeMainWindow("", kSettingsFilePath, trace_);
    box().ReadPortsFrom(dev(), sys());
    window_->show();
  }
  void TearDown() override {
    // The window was made with trace_, so it is destroyed while that file is still open.
    window_.reset();
    std::fclose(trace_);
  }

  fs::path dev() const { return folder_.path() / "dev"; }
  fs::path sys() const { return folder_.path() / "sys"; }
  std::string Dev(const std::string& name) const { return (dev() / name).string(); }
  PortListBox& box() const { return window_->port_list(); }

  // A usb-serial adapter as the kernel shows it; its device node a link to /dev/null.
  void AddAdapter(const std::string& tty, const std::string& usb_device, const std::string& maker,
                  const std::string& model, const std::string& serial) const {
    // The maker, model and serial files lie in the USB device's folder, two levels above the port
    // folder that the class entry links to: "1-2" holds them for "1-2/1-2:1.0/ttyUSB0".
    const fs::path device = sys() / "devices" / "pci0000:00" / "usb1" / usb_device;
    const fs::path port = device / (usb_device + ":1.0") / tty;
    fs::create_directories(port);
    const std::map<std::string, std::string> attributes = {
        {"idVendor", "0403"}, {"manufacturer", maker}, {"product", model}, {"serial", serial}};
    // An empty serial still makes a file, holding just a line break; the description of such an
    // adapter then ends after the model, as for ttyUSB2 below.
    for (const auto& [file, value] : attributes)
      std::ofstream(device / file) << value << '\n';
    const fs::path entry = sys() / "class" / "tty" / tty;
    fs::create_directories(entry);
    fs::create_directory_symlink(port, entry / "device");
    fs::create_directories(dev());
    fs::create_symlink("/dev/null", dev() / tty);
  }

  // A port of the board's own UART, as the 8250 driver shows it.
  void AddUart(const std::string& tty) const {
    const fs::path device = sys() / "devices" / "platform" / "serial8250" / tty;
    fs::create_directories(device);
    const fs::path entry = sys() / "class" / "tty" / tty;
    fs::create_directories(entry);
    fs::create_directory_symlink(device, entry / "device");
    std::ofstream(entry / "type") << "4\n";
    fs::create_symlink("/dev/null", dev() / tty);
  }

  QString Cell(int row, int column) const {
    return box().model()->index(row, column).data().toString();
  }

  // folder_ comes first because current_ is built from its path. Members are destroyed in reverse
  // order, so the folder outlasts the window too.
  testing::TempFolder folder_{"tarvik-ports"};
  testing::CurrentFolder current_{folder_.path()};
  std::FILE* trace_ = nullptr;
  std::unique_ptr<MainWindow> window_;
};

TEST_F(PortListTest, EachPortWithItsAdapterThenTheComNames) {
  // Two adapters and then COM1 to COM20, so COMn stands in row n + 1: COM1 in row 2, COM20 in row
  // 21.
  ASSERT_EQ(box().count(), 2 + 20);
  EXPECT_EQ(Cell(0, 0).toStdString(), Dev("ttyUSB0"));
  EXPECT_EQ(Cell(0, 1).toStdString(), "FTDI FT232R USB UART, serial number A10K3YZ");
  EXPECT_EQ(Cell(1, 0).toStdString(), Dev("ttyUSB1"));
  EXPECT_EQ(Cell(1, 1).toStdString(),
            "Silicon Labs CP2102 USB to UART Bridge Controller, serial number 0001");
  EXPECT_EQ(Cell(2, 0).toStdString(), "COM1");
  EXPECT_EQ(Cell(2, 1).toStdString(), "/dev/ttyS0");
  EXPECT_EQ(Cell(21, 0).toStdString(), "COM20");
  EXPECT_EQ(box().model()->index(0, 1).data(Qt::ToolTipRole).toString().toStdString(),
            Dev("ttyUSB0") + "\nFTDI FT232R USB UART, serial number A10K3YZ");
}

TEST_F(PortListTest, APortAComNameOpensIsListedOnceAndTheComNameStillTyped) {
  AddUart("ttyS0");
  box().ReadPorts();
  // ttyS0 gets a row of its own and the COM1 row goes, so the total stays 22. The count alone
  // could not tell this from an unchanged list, hence the search for both names.
  ASSERT_EQ(box().count(), 3 + 19);
  int entries_of_com1 = 0;
  for (int row = 0; row < box().count(); ++row) {
    if (Cell(row, 0) == "COM1" || Cell(row, 0).toStdString() == Dev("ttyS0")) ++entries_of_com1;
  }
  EXPECT_EQ(entries_of_com1, 1);
  EXPECT_EQ(Cell(0, 0).toStdString(), Dev("ttyS0"));
  EXPECT_EQ(Cell(0, 1).toStdString(), "COM1");
  EXPECT_EQ(Cell(3, 0).toStdString(), "COM2");
  EXPECT_EQ(Cell(21, 0).toStdString(), "COM20");
  box().setEditText("COM1");
  box().ReadPorts();
  EXPECT_EQ(box().currentText().toStdString(), "COM1");
  EXPECT_EQ(box().toolTip().toStdString(), "/dev/ttyS0");
}

TEST_F(PortListTest, APathTooLongForTheFieldLosesItsMiddleUntilEdited) {
  const QString path = QStringLiteral("/tmp/tarvik-sim-tty-of-the-second-rack");
  box().setEditText(path);
  // ShownText may be shortened while currentText keeps the whole path. The checks take both ends,
  // the ellipsis U+2026 and the fit, but not the number of letters left, which depends on the
  // font.
  const QString shown = box().ShownText();
  EXPECT_TRUE(shown.startsWith(QStringLiteral("/tm"))) << shown.toStdString();
  EXPECT_TRUE(shown.endsWith(QStringLiteral("ack"))) << shown.toStdString();
  EXPECT_TRUE(shown.contains(QChar(0x2026))) << shown.toStdString();
  EXPECT_LT(box().lineEdit()->fontMetrics().horizontalAdvance(shown), box().lineEdit()->width());
  EXPECT_EQ(box().currentText(), path) << "what Connect opens is whole";
  testing::SaveScreenshot(*window_, "port-field-elided");
  // A short one is shown as it is.
  box().setEditText(QStringLiteral("COM3"));
  EXPECT_EQ(box().ShownText(), QStringLiteral("COM3"));

  box().setEditText(path);
  // A widget gets keyboard focus once its window is active, and activation arrives through the
  // event loop, hence the wait. Without focus the field would still show the shortened path.
  window_->activateWindow();
  box().lineEdit()->setFocus();
  ASSERT_TRUE(QTest::qWaitFor([this] { return box().lineEdit()->hasFocus(); }, 2000));
  EXPECT_EQ(box().ShownText(), path);
}

TEST_F(PortListTest, OpensWideEnoughAndReadsThePortsAgain) {
  // SetUp's reading is past and ReadPorts is not called here, so this adapter has to reach the
  // list through showPopup.
  AddAdapter("ttyUSB2", "1-4", "Prolific", "USB-Serial Controller", "");
  box().showPopup();
  QAbstractItemView* rows = box().view();
  ASSERT_TRUE(rows->isVisible());
  ASSERT_EQ(box().count(), 3 + 20) << "an adapter plugged in after start-up";
  EXPECT_EQ(Cell(2, 1).toStdString(), "Prolific USB-Serial Controller");
  const QFontMetrics metrics(rows->font());
  const int longest = metrics.horizontalAdvance(Cell(1, 0) + Cell(1, 1));
  EXPECT_GT(rows->width(), longest);
  EXPECT_GT(rows->width(), box().width());
  box().hidePopup();
}

TEST_F(PortListTest, PickingPutsThePortNameInTheFieldAndTypedNamesStay) {
  box().setEditText("COM7");
  box().showPopup();
  EXPECT_EQ(box().currentText().toStdString(), "COM7") << "reading again keeps the field";
  // A click on the description picks the row's port.
  QAbstractItemView* rows = box().view();
  // visualRect gives viewport coordinates, so the click goes to the viewport and not to the view.
  // Column 1 is clicked, yet the field gets the text of column 0.
  const QRect description = rows->visualRect(box().model()->index(1, 1));
  QTest::mouseClick(rows->viewport(), Qt::LeftButton, {}, description.center());
  EXPECT_FALSE(rows->isVisible());
  EXPECT_EQ(box().currentText().toStdString(), Dev("ttyUSB1"));
  EXPECT_EQ(
      box().toolTip().toStdString(),
      Dev("ttyUSB1") + "\nSilicon Labs CP2102 USB to UART Bridge Controller, serial number 0001");

  const std::string by_id = "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A10K3YZ-if00-port0";
  box().setEditText(QString::fromStdString(by_id));
  EXPECT_EQ(box().toolTip().toStdString(), by_id);
  box().setEditText("COM3");
  EXPECT_EQ(box().toolTip().toStdString(), "/dev/ttyS2");
}

TEST_F(PortListTest, ScreenshotsInBothLanguages) {
  box().setEditText(QString::fromStdString(Dev("ttyUSB1")));
  for (const auto& [radio, name] :
       {std::pair{ids::kEnglishRadio, "english"}, std::pair{ids::kChineseRadio, "chinese"}}) {
    // The popup opens after the language switch, so its reading describes the ports in the new
    // language. Chinese comes last, which the check after the loop relies on.
    qobject_cast<QAbstractButton*>(window_->Control(radio))->click();
    QCoreApplication::processEvents();
    box().showPopup();
    QCoreApplication::processEvents();
    testing::SaveScreenshotWithPopup(*window_, *box().view()->window(),
                                     std::string("port-list-") + name);
    box().hidePopup();
  }
  EXPECT_EQ(Cell(0, 1).toStdString(), "FTDI FT232R USB UART，序列号 A10K3YZ");
}

}  // namespace
}  // namespace tarvik
