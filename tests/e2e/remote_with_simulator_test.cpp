// Remote control end to end: a tool's HTTP requests and event socket against the program's own
// server, link and workers, with tarvik-sim on the other end of the line and the real clock.

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <optional>
#include <string>

#include "app/control_panel.h"
#include "app/link_session.h"
#include "link/serial_port.h"
#include "platform/private_profile.h"
#include "platform/system_clock.h"
#include "remote/event_feed.h"
#include "remote/http_server.h"
#include "remote/osc_codec.h"
#include "remote/osc_endpoint.h"
#include "remote/remote_control.h"
#include "schedule/plan_store.h"
#include "schedule/scheduler.h"
#include "tests/remote/http_client.h"
#include "tests/remote/osc_peer.h"
#include "tests/remote/remote_fixture.h"
#include "tests/support/fake_view.h"
#include "tests/support/sim_process.h"
#include "tests/support/temp_folder.h"
#include "tests/support/thread_sync.h"

namespace tarvik::remote {
namespace {

using ::tarvik::testing::SimProcess;
using testing::EventClient;
using testing::FakeHost;
using testing::HttpResult;
using testing::Request;

// Builds the whole remote-control stack in one fixture and drives it over HTTP, an event socket
// and OSC, while a simulator process plays the device. A test calls Start first, which brings the
// link up before it opens the feed and the server; the OSC test starts its endpoint itself. HTTP
// and OSC commands go through the shared control object to the link session and its serial port,
// whose frames land in a trace file, "->" for sent and "<-" for received. The tests compare what
// the client was told with what that trace shows.
constexpr const char* kToken = "0f1e2d3c4b5a69788796a5b4c3d2e1f0";

class RemoteWithSimulatorTest : public ::testing::Test {
 protected:
  // The listeners stop first so that no new request reaches the control, scheduler or session
  // while those shut down. The trace is closed last because the port writes to it for as long as
  // the session works.
  void TearDown() override {
    osc.Stop();
    server.Stop();
    feed.Stop();
    control.StopWatching();
    scheduler.Shutdown();
    session.Shutdown();
    if (trace_ != nullptr) std::fclose(trace_);
  }

  // The simulator with `options`, the program connected to it and remote control listening.
  void Start(std::vector<std::string> options) {
    sim_.emplace(TARVIK_SIM_PATH, std::move(options));
    const std::string path = ::tarvik::testing::StartSimulator(*sim_);
    ASSERT_FALSE(path.empty()) << sim_->Stderr();
    // Set before connecting, since the frames the tests search for carry this id as their second
    // byte, the 01 in "7a 01 17".
    session.device_id() = 1;
    ASSERT_EQ(session.RunConnectSequence(path), ConnectOutcome::Connected) << Trace();
    control.StartWatching();
    feed.Start();
    // Port 0 lets the system pick a free port, so clients must ask server.Port() for the real one.
    ASSERT_EQ(server.Start({"127.0.0.1", 0, kToken}), "");
  }

  HttpResult Post(const std::string& path, const std::string& body) {
    return Request(server.Port(), "POST", path, body, std::string(kToken));
  }

  // Read beside the port's own writes: the file's position is the port's and stays where it is.
  std::string Trace() const {
    std::string text;
    char buffer[4096];
    // Each read starts at the length gathered so far, so a trace longer than the buffer is joined
    // without gaps; end of file (0) or an error (-1) ends the loop. Reading by descriptor sees
    // only what has been flushed from the stream.
    for (ssize_t got; (got = ::pread(::fileno(trace_), buffer, sizeof buffer,
                                     static_cast<off_t>(text.size()))) > 0;) {
      text.append(buffer, static_cast<std::size_t>(got));
    }
    return text;
  }

  // Members are built in the order declared and many take references to earlier ones: the trace
  // must precede the port, the port the session, and the session the panel, scheduler, control and
  // feed.
  std::FILE* trace_ = std::tmpfile();
  SystemClock clock;
  SerialPort port{clock, trace_};
  ::tarvik::testing::FakeView view;
  LanguageFlag language{Language::English};
  LinkSession session{port, clock, view, language};
  ControlPanel panel{LinksOf(session), view, language};
  ::tarvik::testing::TempFolder folder;
  PrivateProfile profile{folder.path() / "Planinfo.ini"};
  PlanStore plans{profile, clock};
  Scheduler scheduler{session, plans, clock, view, language};
  FakeHost host;
  Control control{session, panel, host, clock};
  EventFeed feed{control, session.presenter().changes()};
  HttpServer server{control, feed, clock};
  OscEndpoint osc{control, feed, clock};
  // Optional because the process starts only in Start, with the options each test chooses.
  std::optional<SimProcess> sim_;
};

TEST_F(RemoteWithSimulatorTest, SourceHdmiIsAnsweredAfterItsFrameWentOutAndCameBack) {
  Start({});
  const HttpResult result = Post("/api/v1/source", R"({"source":"HDMI"})");
  ASSERT_EQ(result.status, 200) << result.body;
  const std::string trace = Trace();
  const std::size_t sent = trace.find("-> 7a 01 17 ");
  ASSERT_NE(sent, std::string::npos) << trace;
  // Searching from the sent frame's position keeps an earlier received frame from passing as this
  // command's reply.
  EXPECT_NE(trace.find("<- 7a 01 17 ", sent), std::string::npos) << trace;
  EXPECT_EQ(result.Json()["reply"].get<std::string>().substr(0, 8), "7a 01 17");
  // The state is polled because it may show the new source a little later than the command's own
  // reply.
  ASSERT_TRUE(::tarvik::testing::Eventually([this] {
    return Request(server.Port(), "GET", "/api/v1/state", "", std::string(kToken))
               .Json()["source"] == "HDMI";
  }));
}

TEST_F(RemoteWithSimulatorTest, BusySilentAndDisconnectedDevicesGiveTheirCodes) {
  Start({"--busy-every", "5"});
  // Every fifth frame is answered busy, polls included: within a few commands one is. (A command
  // and its status query are two frames: with an even count, commands sent one after the other
  // could all miss it.)
  bool busy = false;
  // If only commands ran, two frames each, their first frames would fall on five different places
  // in the cycle of five within five commands, so one would meet the busy answer; polls shift the
  // count, and twelve tries leave room for that.
  for (int i = 0; i < 12 && !busy; ++i) {
    const HttpResult result = Post("/api/v1/brightness", "{\"level\":" + std::to_string(i) + "}");
    ASSERT_TRUE(result.status == 200 || result.status == 503) << result.body;
    if (result.status == 503) {
      EXPECT_EQ(result.Json()["code"], "device-busy");
      EXPECT_EQ(result.headers.at("Retry-After"), "1");
      busy = true;
    }
  }
  EXPECT_TRUE(busy);

  // Silence is tested while the link is still up, so the command goes unanswered rather than being
  // turned away for want of a connection.
  sim_->Signal(SIGUSR1);  // silence
  const HttpResult silent = Post("/api/v1/source", R"({"source":"DVI"})");
  EXPECT_EQ(silent.status, 504) << silent.body;
  EXPECT_EQ(silent.Json()["code"], "no-reply");

  session.Disconnect();
  const HttpResult down = Post("/api/v1/source", R"({"source":"DVI"})");
  EXPECT_EQ(down.status, 503);
  // A busy device also gives 503, so the code is what tells the two cases apart.
  EXPECT_EQ(down.Json()["code"], "link-down");
}

TEST_F(RemoteWithSimulatorTest, TheRunningTimerHoldsTheLine) {
  Start({});
  ASSERT_EQ(scheduler.StartTimer(), Scheduler::StartResult::Started);
  const HttpResult held = Post("/api/v1/source", R"({"source":"SDI"})");
  EXPECT_EQ(held.status, 409) << held.body;
  EXPECT_EQ(held.Json()["code"], "line-held");
  EXPECT_EQ(held.Json()["held_by"], "timer");
  scheduler.StopTimer();
  EXPECT_EQ(Post("/api/v1/source", R"({"source":"SDI"})").status, 200);
  // First and last match coincide only if the frame was not repeated; had the refused request
  // reached the wire too, the two positions would differ.
  EXPECT_EQ(Trace().find("-> 7a 01 19 "), Trace().rfind("-> 7a 01 19 ")) << "sent once";
}

TEST_F(RemoteWithSimulatorTest, AnEventSocketGetsTheStateThenThePanelsChange) {
  Start({});
  EventClient client(server.Port());
  ASSERT_TRUE(client.connected());
  // The token travels as the socket's first message, and the state event is awaited only after it.
  client.Send(std::string("{\"token\":\"") + kToken + "\"}");
  const std::vector<nlohmann::json> first = client.WaitFor(1);
  ASSERT_FALSE(first.empty());
  EXPECT_EQ(first[0]["event"], "state");
  EXPECT_EQ(first[0]["model"], "Tarvik-B");
  EXPECT_EQ(first[0]["resolution"], "1920x1080");

  // The change is made at the panel, not through a remote request, so the event shows that clients
  // also learn of local operation.
  ASSERT_EQ(panel.OnSourceButton(main_window::kSdiButton).kind, PanelPress::Kind::Stored);
  const auto saw = [&client] {
    // Every event is checked, not just the newest, because others may arrive around the one
    // sought; Eventually does the waiting.
    for (const nlohmann::json& event : client.WaitFor(0, 0)) {
      if (event["event"] == "state" && event["source"] == "SDI") return true;
    }
    return false;
  };
  EXPECT_TRUE(::tarvik::testing::Eventually(saw));
}

TEST_F(RemoteWithSimulatorTest, OscSourceAndBrightnessReachTheWireAndAreAnswered) {
  Start({});
  ASSERT_EQ(osc.Start({"127.0.0.1", 0, {}, "", 0}), "");
  testing::Peer surface;
  ASSERT_TRUE(surface.bound());

  // The source is named in lower case here, while the HTTP tests send "DVI"; both spellings must
  // be accepted.
  surface.Send(EncodeOscMessage("/tarvik/source", {std::string("dvi")}), osc.Port());
  const std::optional<OscMessage> source = surface.Next();
  ASSERT_TRUE(source.has_value());
  EXPECT_EQ(source->address, "/reply/tarvik/source");
  EXPECT_EQ(testing::Body(source)["status"], "ok") << testing::Body(source);
  EXPECT_NE(Trace().find("-> 7a 01 15 "), std::string::npos) << "DVI's frame";

  // A fader's float: 9.0 is level 9, sent as 18 on the wire.
  surface.Send(EncodeOscMessage("/tarvik/brightness", {9.0f}), osc.Port());
  const std::optional<OscMessage> brightness = surface.Next();
  ASSERT_TRUE(brightness.has_value());
  EXPECT_EQ(brightness->address, "/reply/tarvik/brightness");
  EXPECT_EQ(testing::Body(brightness)["status"], "ok") << testing::Body(brightness);
  const std::string trace = Trace();
  // The trace is hexadecimal: level 9 doubled is 18, written 12.
  const std::size_t sent = trace.find("-> 7a 01 41 12 ");
  ASSERT_NE(sent, std::string::npos) << trace;
  EXPECT_NE(trace.find("<- 7a 01 41 ", sent), std::string::npos) << trace;

  // Text where a number belongs must still get an answer, one that carries an error code.
  surface.Send(EncodeOscMessage("/tarvik/brightness", {std::string("bright")}), osc.Port());
  EXPECT_EQ(testing::Body(surface.Next())["code"], "bad-arguments");
}

}  // namespace
}  // namespace tarvik::remote
