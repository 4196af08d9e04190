#include "remote/port_json.h"

#include <gtest/gtest.h>

namespace tarvik::remote {
namespace {

TEST(PortJsonTest, EachPortCarriesItsAdapterAndTheWindowsDescriptionInBothLanguages) {
  const std::vector<SerialPortEntry> ports = {
      {"/dev/ttyUSB0", "FTDI", "FTDI FT232R USB UART", "A10K3YZ"},
      {"/dev/ttyS0", "", "", ""},
  };
  const nlohmann::json json = PortsJson(ports);
  ASSERT_EQ(json["ports"].size(), 2U);
  EXPECT_EQ(json["ports"][0],
            nlohmann::json::parse(R"({"path":"/dev/ttyUSB0","com":"","maker":"FTDI",
                "model":"FTDI FT232R USB UART","serial_number":"A10K3YZ",
                "description":{"en":"FTDI FT232R USB UART, serial number A10K3YZ",
                               "zh":"FTDI FT232R USB UART，序列号 A10K3YZ"}})"));
  // A port that a COM name opens says which.
  EXPECT_EQ(json["ports"][1]["com"], "COM1");
  EXPECT_EQ(json["ports"][1]["description"]["en"], "");
  EXPECT_EQ(PortsJson({})["ports"], nlohmann::json::array());
  EXPECT_EQ(json["texts"]["connect"], nlohmann::json::parse(R"({"zh":"连接","en":"Connect"})"));
  EXPECT_EQ(json["texts"]["group"]["en"], "Com_Connect");
  // The Device_ID group's and the Auto group's words, and Set ID's question, as the window has
  // them.
  EXPECT_EQ(json["texts"]["device_id"]["en"], "Device_ID");
  EXPECT_EQ(json["texts"]["set_id"]["zh"], "设置ID");
  EXPECT_EQ(json["texts"]["start_timer"]["en"], "StartTimer");
  EXPECT_EQ(json["texts"]["set_id_question"]["en"], "Are you sure want to modify the device id? ");
}

}  // namespace
}  // namespace tarvik::remote
