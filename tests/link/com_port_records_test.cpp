#include "link/com_port_records.h"

#include <gtest/gtest.h>

#include <vector>

#include "link/serial_port_list.h"

namespace tarvik {
namespace {

// What a Windows machine with a built-in port, three USB adapters, a printer port and a mapped
// port tells: the port list has each COM port once, in number order, with its adapter.
TEST(ComPortRecordsTest, EachComPortOnceInNumberOrderWithItsAdapter) {
  const std::vector<ComPortRecord> records = {
      {"COM5", {}, {}, {}},  // SERIALCOMM's name of the FTDI adapter, read before its device
      {"COM12", "USB Serial Device (COM12)", "Microsoft",
       R"(USB\VID_2341&PID_0043\85734323231351E0B1A1)"},
      {"COM5", "USB Serial Port (COM5)", "FTDI", R"(FTDIBUS\VID_0403+PID_6001+A10K3YZA\0000)"},
      {"COM3", "Prolific USB-to-Serial Comm Port (COM3)", "Prolific",
       R"(USB\VID_067B&PID_2303\5&2A1B3C&0&2)"},
      {"COM1", "Communications Port (COM1)", "(Standard port types)", R"(ACPI\PNP0501\0)"},
      {"LPT1", "Printer Port (LPT1)", "(Standard port types)", R"(ACPI\PNP0400\0)"},
      {"COM2", {}, {}, {}},
  };
  const std::vector<SerialPortEntry> expected = {
      {"COM1", "", "Communications Port", ""},
      {"COM2", "", "", ""},
      // Windows made the instance's last part up: no serial number.
      {"COM3", "Prolific", "Prolific USB-to-Serial Comm Port", ""},
      {"COM5", "FTDI", "USB Serial Port", "A10K3YZA"},
      // Microsoft's driver names no maker: the adapter's USB id does, as on Linux.
      {"COM12", "", "USB 2341:0043", "85734323231351E0B1A1"},
  };
  const std::vector<SerialPortEntry> ports = PortsOfRecords(records);
  EXPECT_EQ(ports, expected);
  EXPECT_EQ(FindSerialPort(ports), "COM12") << "the last port, a plugged adapter";
  EXPECT_TRUE(PortsOfRecords({}).empty());
}

TEST(ComPortRecordsTest, AComPortsNameIsItsOwnComName) {
  struct Case {
    const char* path;
    const char* com;
  };
  const Case cases[] = {
      {"COM1", "COM1"}, {"COM12", "COM12"}, {"COM0", ""}, {"COM01", ""}, {"LPT1", ""}, {"COM", ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ComPortName(c.path), c.com) << c.path;
}

}  // namespace
}  // namespace tarvik
