// The HTTP server's end: every event socket is told it goes away, and a command still under way
// when the server stops finds nobody to answer.

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "link/commands.h"
#include "platform/system_clock.h"
#include "remote/event_feed.h"
#include "remote/http_server.h"
#include "tests/remote/http_client.h"
#include "tests/remote/remote_fixture.h"

namespace tarvik::remote {
namespace {

using testing::EventClient;
using testing::RemoteFixture;
using testing::Request;

constexpr const char* kToken = "00112233445566778899aabbccddeeff";

class HttpServerStopTest : public ::testing::Test, public RemoteFixture {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Connect());
    feed.Start();
    ASSERT_EQ(server.Start({"127.0.0.1", 0, kToken}), "");
  }
  void TearDown() override { feed.Stop(); }

  EventFeed feed{control, session.presenter().changes()};
  SystemClock real_time;
  HttpServer server{control, feed, real_time};
};

TEST_F(HttpServerStopTest, EveryEventSocketIsToldItGoesAway) {
  EventClient admitted(server.Port(), "/api/v1/events",
                       {{"Authorization", std::string("Bearer ") + kToken}});
  EventClient waiting(server.Port());
  ASSERT_TRUE(admitted.connected());
  ASSERT_TRUE(waiting.connected());
  ASSERT_FALSE(admitted.WaitFor(1).empty());
  server.Stop();
  for (EventClient* client : {&admitted, &waiting}) {
    ASSERT_TRUE(client->WaitForClose(1000));
    EXPECT_EQ(client->CloseCode(), 1001);
  }
  EXPECT_EQ(server.Port(), 0);
  EXPECT_EQ(server.Connections(), 0);
}

// Sockets still in their upgrade when the server stops: each one that got its answer is told
// it goes away as well, in a frame it can read.
TEST_F(HttpServerStopTest, ASocketStillInItsUpgradeIsToldItGoesAway) {
  std::vector<std::future<std::unique_ptr<EventClient>>> upgrading;
  for (int i = 0; i < 16; ++i) {
    upgrading.push_back(std::async(std::launch::async, [port = server.Port()] {
      return std::make_unique<EventClient>(
          port, "/api/v1/events",
          std::map<std::string, std::string>{{"Authorization", std::string("Bearer ") + kToken}});
    }));
  }
  ASSERT_TRUE(::tarvik::testing::Eventually([this] { return server.EventSockets() > 0; }));
  server.Stop();
  int told = 0;
  for (auto& future : upgrading) {
    const std::unique_ptr<EventClient> client = future.get();
    if (!client->connected()) continue;
    ASSERT_TRUE(client->WaitForClose(1000));
    EXPECT_EQ(client->CloseCode(), 1001);
    ++told;
  }
  EXPECT_GT(told, 0);
}

TEST_F(HttpServerStopTest, ACommandUnderWayWhenTheServerStopsIsAnsweredToNobody) {
  const std::uint8_t hdmi = SelectSourceByte(SourceCode::HDMI);
  device.OnRequest(
      [this, hdmi, held = std::make_shared<std::atomic<bool>>(false)](const DeviceFrame& request) {
        if (request[2] == hdmi && !held->exchange(true)) gate.Hold();
      });
  const int http_port = server.Port();
  auto asked = std::async(std::launch::async, [http_port] {
    return Request(http_port, "POST", "/api/v1/source", R"({"source":"HDMI"})",
                   std::string(kToken));
  });
  ASSERT_TRUE(gate.WaitUntilEntered());
  server.Stop();
  // The client's connection is closed without an answer; the port is free at once.
  EXPECT_EQ(asked.get().status, 0);
  ASSERT_EQ(server.Start({"127.0.0.1", http_port, kToken}), "");
  // The command ends after the server that took it has gone: its answer goes nowhere.
  gate.Open();
  session.Shutdown();
  EXPECT_EQ(Written(hdmi), 1);
  server.Stop();
}

}  // namespace
}  // namespace tarvik::remote
