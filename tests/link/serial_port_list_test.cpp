#include "link/serial_port_list.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tarvik {
namespace {

namespace fs = std::filesystem;

TEST(SerialDevicePath, MapsPathsAndComNames) {
  struct Case {
    const char* name;
    const char* path;
  };
  const Case cases[] = {
      {"/dev/ttyUSB0", "/dev/ttyUSB0"},
      {"./ttyX", "./ttyX"},
      {"/dev/serial/by-id/usb-FTDI_FT232R-if00-port0",
       "/dev/serial/by-id/usb-FTDI_FT232R-if00-port0"},
      {"COM1", "/dev/ttyS0"},
      {"COM20", "/dev/ttyS19"},
      {"COM256", "/dev/ttyS255"},
      {"COM0", ""},
      {"COM01", ""},
      {"COM", ""},
      {"COM1 ", ""},
      {"COM-1", ""},
      {"COM99999999999", ""},
      {"com1", ""},
      {"ttyS0", ""},
      {"", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SerialDevicePath(c.name), c.path) << '"' << c.name << '"';
  }
}

TEST(ComPortName, IsTheComNameThatOpensTheDevice) {
  struct Case {
    const char* device;
    const char* name;
  };
  const Case cases[] = {
      {"/dev/ttyS0", "COM1"},
      {"/dev/ttyS19", "COM20"},
      {"/dev/ttyS255", "COM256"},
      {"/dev/ttyS01", ""},
      {"/dev/ttyS", ""},
      {"/dev/ttyS0x", ""},
      {"/dev/ttyUSB0", ""},
      {"/dev/pts/ttyS0", ""},
      {"/tmp/ttyS0", ""},
      {"/dev/ttyS4294967295", ""},
      {"/dev/ttyS99999999999", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ComPortName(c.device), c.name) << c.device;
    // Each name found opens its device again.
    if (*c.name != '\0') {
      EXPECT_EQ(SerialDevicePath(c.name), c.device) << c.device;
    }
  }
  EXPECT_EQ(ComPortName("/srv/dev/ttyS2", "/srv/dev"), "COM3");
}

// A /dev and /sys of our own. Device nodes are links to /dev/null, a character device every
// system has; sysfs entries are folders with a `device` link as the kernel makes them.
class FakeSystem : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "serial-list-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    root_ = pattern;
    fs::create_directories(dev());
    fs::create_directories(tty_class());
    fs::create_directories(by_id());
  }
  void TearDown() override { fs::remove_all(root_); }

  fs::path dev() const { return root_ / "dev"; }
  fs::path sys() const { return root_ / "sys"; }
  fs::path tty_class() const { return sys() / "class" / "tty"; }
  fs::path by_id() const { return dev() / "serial" / "by-id"; }

  void AddNode(const std::string& name) const { fs::create_symlink("/dev/null", dev() / name); }
  void AddById(const std::string& link, const std::string& device) const {
    fs::create_symlink(fs::path("../..") / device, by_id() / link);
  }
  // A tty the kernel knows; with a device behind it when `has_device`, and a serial-core UART
  // type when `type` is given.
  void AddTty(const std::string& name, bool has_device, std::optional<int> type = {}) const {
    const fs::path entry = tty_class() / name;
    fs::create_directories(entry);
    if (has_device) {
      const fs::path parent = sys() / "devices" / ("parent-of-" + name);
      fs::create_directories(parent);
      fs::create_directory_symlink(parent, entry / "device");
    }
    if (type) std::ofstream(entry / "type") << *type << '\n';
  }
  // A USB adapter as the kernel shows it: its tty a port folder below the adapter's interface
  // (`port_folder`, as usb-serial drivers make it) or the interface itself (cdc-acm), the
  // adapter's strings and ids in the device folder above. Empty strings are files it lacks.
  void AddUsbTty(const std::string& name, const std::string& usb_device,
                 const std::map<std::string, std::string>& attributes, bool port_folder) const {
    const fs::path device = sys() / "devices" / "pci0000:00" / "usb1" / usb_device;
    fs::path tty_device = device / (usb_device + ":1.0");
    if (port_folder) tty_device /= name;
    fs::create_directories(tty_device);
    for (const auto& [file, value] : attributes)
      std::ofstream(device / file) << value << '\n';
    fs::create_directories(tty_class() / name);
    // The kernel's links are relative; the walk up must work from where they lead.
    fs::create_directory_symlink(fs::relative(tty_device, tty_class() / name),
                                 tty_class() / name / "device");
    AddNode(name);
  }
  std::string Find() const { return FindSerialPort(List()); }
  std::vector<SerialPortEntry> List() const { return ListSerialPortsIn(dev(), sys()); }
  std::string Dev(const std::string& name) const { return (dev() / name).string(); }

  fs::path root_;
};

TEST_F(FakeSystem, NoSerialDeviceGivesEmpty) {
  EXPECT_EQ(Find(), "");
  EXPECT_EQ(FindSerialPort(ListSerialPortsIn(root_ / "missing-dev", root_ / "missing-sys")), "");
}

TEST_F(FakeSystem, TtyClassComesAfterByIdAndItsLastPortWins) {
  AddNode("ttyUSB0");
  AddNode("ttyACM0");
  AddById("usb-Maker_Adapter-if00-port0", "ttyUSB0");
  AddTty("ttyACM0", true);
  AddTty("ttyUSB0", true);
  AddTty("ttyUSB2", true);
  AddTty("ttyUSB10", true);
  AddNode("ttyUSB2");
  AddNode("ttyUSB10");
  EXPECT_EQ(Find(), Dev("ttyUSB10")) << "numbers compare by value";
}

TEST_F(FakeSystem, ByIdLinksResolveToTheirDevice) {
  AddNode("ttyUSB0");
  AddNode("ttyUSB1");
  AddById("usb-A-if00", "ttyUSB1");
  AddById("usb-B-if00", "ttyUSB0");
  AddById("usb-C-unplugged", "ttyUSB7");  // dangling: the adapter is gone
  std::ofstream(by_id() / "usb-D-not-a-link") << "x";
  fs::create_directory(dev() / "ttyUSB8");
  AddById("usb-E-folder", "ttyUSB8");
  EXPECT_EQ(Find(), Dev("ttyUSB0"));
}

TEST_F(FakeSystem, TtysWithoutALineBehindThemAreNeverTaken) {
  struct Case {
    const char* what;
    const char* name;  // sorts after ttyS0, so it would win if taken
    bool has_device;
    std::optional<int> type;
    bool has_node;
  };
  const Case cases[] = {
      {"virtual terminal", "ttyZ9", false, {}, true},
      {"reserved 8250 port without UART", "ttyS31", true, 0, true},
      {"kernel device without device node", "ttyZ1", true, {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TearDown();
    SetUp();
    AddNode("ttyS0");
    AddTty("ttyS0", true, 4);  // a 16550A: a real port
    AddTty(c.name, c.has_device, c.type);
    if (c.has_node) AddNode(c.name);
    EXPECT_EQ(Find(), Dev("ttyS0"));
  }
}

TEST_F(FakeSystem, ListDescribesEachAdapterFromSysfs) {
  AddNode("ttyS0");
  AddTty("ttyS0", true, 4);
  AddUsbTty("ttyUSB0", "1-2",
            {{"idVendor", "0403"},
             {"idProduct", "6001"},
             {"manufacturer", "FTDI"},
             {"product", "FT232R USB UART"},
             {"serial", "A10K3YZ"}},
            true);
  AddUsbTty("ttyUSB1", "1-3",
            {{"idVendor", "067b"},
             {"idProduct", "2303"},
             {"manufacturer", "Prolific Technology Inc. "},
             {"product", "USB-Serial Controller"}},
            true);
  AddUsbTty("ttyACM0", "1-4", {{"idVendor", "2341"}, {"idProduct", "0043"}}, false);
  EXPECT_EQ(List(), (std::vector<SerialPortEntry>{
                        {Dev("ttyACM0"), "", "USB 2341:0043", ""},
                        {Dev("ttyS0"), "", "", ""},
                        {Dev("ttyUSB0"), "FTDI", "FT232R USB UART", "A10K3YZ"},
                        {Dev("ttyUSB1"), "Prolific Technology Inc.", "USB-Serial Controller", ""},
                    }));
  EXPECT_EQ(Find(), Dev("ttyUSB1"));
}

TEST_F(FakeSystem, ListHasEachDeviceOnceAndNamesItByIdWhereSysfsCannot) {
  AddNode("ttyUSB0");
  AddNode("ttyUSB1");
  AddById("usb-FTDI_FT232R_USB_UART_A10K3YZ-if00-port0", "ttyUSB1");
  AddById("usb-Silicon_Labs_CP2102_0001-if00-port0", "ttyUSB0");
  AddTty("ttyUSB1", true);  // a tty whose sysfs says nothing of the adapter
  EXPECT_EQ(List(), (std::vector<SerialPortEntry>{
                        {Dev("ttyUSB0"), "", "Silicon Labs CP2102 0001", ""},
                        {Dev("ttyUSB1"), "", "FTDI FT232R USB UART A10K3YZ", ""},
                    }));
  EXPECT_EQ(Find(), Dev("ttyUSB1")) << "the tty class's sighting is the later one";
}

TEST(FindSerialPort, GivesAnOpenableDeviceOrNothing) {
  const std::string found = FindSerialPort(ListSerialPorts());
  if (found.empty()) return;
  EXPECT_EQ(found.rfind("/dev/", 0), 0u) << found;
  EXPECT_TRUE(fs::is_character_file(found)) << found;
}

}  // namespace
}  // namespace tarvik
