// The Windows service under Wine against tarvik-sim, as a Windows machine beside a processor
// runs it: the simulator's terminal is COM5 in the Wine prefix, and the tools on this machine
// (HTTP, WebSocket, OSC written by another library's hand) reach the service on loopback.
// Run by ./build.sh test --windows with the service in TARVIK_WINDOWS_SERVICE and the prefix in
// WINEPREFIX.

#include <lo/lo.h>
#include <signal.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "remote/osc_codec.h"
#include "tests/remote/http_client.h"
#include "tests/remote/osc_peer.h"
#include "tests/support/free_port.h"
#include "tests/support/sim_process.h"
#include "tests/support/temp_folder.h"
#include "tests/support/thread_sync.h"

namespace tarvik {
namespace {

using remote::testing::EventClient;
using remote::testing::HttpResult;
using remote::testing::Request;
using Clock = std::chrono::steady_clock;

// Debian's wine, which starts 64-bit programs.
constexpr const char* kWine = "/usr/bin/wine";

// The path as the Windows program names it: Wine's drive Z: is the root.
std::string OnDriveZ(std::string path) {
  for (char& c : path)
    if (c == '/') c = '\\';
  return "Z:" + path;
}

// The simulator's terminal as COM5 of the prefix: Wine's mount manager makes the port and
// names it in the registry when its server starts, as Windows lists a driver's ports.
bool MapComPort(const std::string& terminal) {
  const std::string add = "wine reg add 'HKLM\\Software\\Wine\\Ports' /v COM5 /d " + terminal +
                          " /f >/dev/null 2>&1 && wineserver -k; wineserver -w; wineserver -p";
  // The server started here keeps running: it must not hold the test's own output open.
  const std::string quiet = "(" + add + ") </dev/null >/dev/null 2>&1";
  return std::system(quiet.c_str()) == 0;
}

class ServiceUnderWineTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    sim_ = new testing::SimProcess(TARVIK_SIM_PATH, {});
    terminal_ = testing::StartSimulator(*sim_);
  }
  static void TearDownTestSuite() {
    delete sim_;
    sim_ = nullptr;
  }

  void SetUp() override {
    const char* service = std::getenv("TARVIK_WINDOWS_SERVICE");
    ASSERT_NE(service, nullptr) << "TARVIK_WINDOWS_SERVICE names no service";
    ASSERT_NE(std::getenv("WINEPREFIX"), nullptr);
    ASSERT_FALSE(terminal_.empty());
    if (!mapped_) {
      mapped_ = MapComPort(terminal_);
      ASSERT_TRUE(mapped_);
    }
    std::ofstream(folder_.path() / "Planinfo.ini")
        << "[REMOTE]\r\nHttpPort=" << http_port_ << "\r\nOscPort=" << osc_port_ << "\r\n";
    service_.emplace(kWine,
                     std::vector<std::string>{service, "--headless", "--settings",
                                              OnDriveZ(folder_.path() / "Planinfo.ini"), "COM5"});
    ASSERT_TRUE(service_->Start());
    ASSERT_TRUE(ToldWithin("connected on COM5", 15000)) << err_;
  }
  void TearDown() override {
    if (!service_) return;
    service_->Signal(SIGINT);
    EXPECT_EQ(service_->ExitStatus(5000), 0);
  }

  // Waits up to `wait_ms` for `text` on the service's standard error, the trace read meanwhile.
  bool ToldWithin(const std::string& text, int wait_ms) {
    return testing::ToldWithin(*service_, text, wait_ms, err_, trace_);
  }
  std::string Token() const {
    std::ifstream file(folder_.path() / "remote-token");
    std::string token;
    std::getline(file, token);
    while (!token.empty() && token.back() == '\r')
      token.pop_back();
    return token;
  }

  static inline testing::SimProcess* sim_ = nullptr;
  static inline std::string terminal_;
  static inline bool mapped_ = false;
  testing::TempFolder folder_{"tarvik-wine"};
  int http_port_ = testing::FreePort(testing::PortKind::Tcp);
  int osc_port_ = testing::FreePort(testing::PortKind::Udp);
  std::optional<testing::SimProcess> service_;
  std::string err_;
  std::string trace_;
};

// curl's exchanges: the state of the device on COM5, a source put on the wire and read back,
// and the port list that names COM5 from the registry.
TEST_F(ServiceUnderWineTest, AnswersTheStatePutsASourceOnTheWireAndListsItsPort) {
  const HttpResult state = Request(http_port_, "GET", "/api/v1/state", "", Token());
  ASSERT_EQ(state.status, 200) << state.body;
  EXPECT_EQ(state.Json()["connected"], true) << state.body;
  EXPECT_EQ(state.Json()["port"], "COM5");

  const HttpResult source =
      Request(http_port_, "POST", "/api/v1/source", R"({"source":"HDMI"})", Token());
  EXPECT_EQ(source.status, 200) << source.body;
  ASSERT_TRUE(ToldWithin("", 500));
  EXPECT_NE(trace_.find("-> 7a 01 17 00 00 00 00 00 00 00 00 00 6c"), std::string::npos) << trace_;
  EXPECT_NE(trace_.find("<- 7a 01 17 00 00 00 00 00 00 00 00 00 6c"), std::string::npos)
      << "the simulator took it: " << trace_;
  EXPECT_EQ(Request(http_port_, "GET", "/api/v1/state", "", Token()).Json()["source"], "HDMI");

  const HttpResult ports = Request(http_port_, "GET", "/api/v1/ports", "", Token());
  ASSERT_EQ(ports.status, 200) << ports.body;
  const nlohmann::json list = ports.Json()["ports"];
  bool listed = false;
  for (const nlohmann::json& port : list)
    listed = listed || (port["path"] == "COM5" && port["com"] == "COM5");
  EXPECT_TRUE(listed) << ports.body;
}

// A WebSocket client that shows its token gets the state, then the change a command made.
TEST_F(ServiceUnderWineTest, AnEventSocketGetsTheStateAndItsChanges) {
  EventClient events(http_port_);
  ASSERT_TRUE(events.connected());
  events.Send(nlohmann::json{{"token", Token()}}.dump());
  const std::vector<nlohmann::json> first = events.WaitFor(1, 5000);
  ASSERT_FALSE(first.empty());
  EXPECT_EQ(first[0]["event"], "state");
  EXPECT_EQ(first[0]["port"], "COM5");

  ASSERT_EQ(Request(http_port_, "POST", "/api/v1/source", R"({"source":"DVI"})", Token()).status,
            200);
  const auto end = Clock::now() + std::chrono::seconds(5);
  bool changed = false;
  while (!changed && Clock::now() < end) {
    for (const nlohmann::json& event : events.WaitFor(first.size() + 1, 500))
      changed = changed || (event["event"] == "state" && event["source"] == "DVI");
  }
  EXPECT_TRUE(changed);
}

// An OSC message liblo wrote, answered to its sender with the reply's JSON.
TEST_F(ServiceUnderWineTest, AnOscMessageIsAnsweredToItsSender) {
  lo_message message = lo_message_new();
  lo_message_add_string(message, "SDI");
  std::size_t size = 0;
  void* bytes = lo_message_serialise(message, "/tarvik/source", nullptr, &size);
  const remote::OscDatagram datagram(static_cast<std::uint8_t*>(bytes),
                                     static_cast<std::uint8_t*>(bytes) + size);
  std::free(bytes);
  lo_message_free(message);

  const remote::testing::Peer peer;
  ASSERT_TRUE(peer.bound());
  peer.Send(datagram, osc_port_);
  const std::optional<remote::OscMessage> answer = peer.Next();
  ASSERT_TRUE(answer.has_value());
  EXPECT_EQ(answer->address, "/reply/tarvik/source");
  EXPECT_EQ(remote::testing::Body(answer)["status"], "ok") << remote::testing::Body(answer);
  EXPECT_EQ(remote::testing::Body(answer)["source"], "SDI");
  // The answer comes with the command's reply; the state, with the status query after it.
  EXPECT_TRUE(testing::Eventually([this] {
    return Request(http_port_, "GET", "/api/v1/state", "", Token()).Json()["source"] == "SDI";
  }));
}

}  // namespace
}  // namespace tarvik
