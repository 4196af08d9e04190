#include "remote/http_server.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <limits>
#include <optional>
#include <string>
#include <tuple>

#include "link/commands.h"
#include "platform/system_clock.h"
#include "remote/event_feed.h"
#include "remote/remote_call.h"
#include "remote/remote_state.h"
#include "remote/web_assets.h"
#include "tests/remote/http_client.h"
#include "tests/remote/remote_fixture.h"
#include "tests/remote/still_clock.h"
#include "tests/support/thread_sync.h"

namespace tarvik::remote {
namespace {

using ::tarvik::testing::Bytes;
using ::tarvik::testing::Eventually;
using ::tarvik::testing::ReplyBytes;
using testing::EventClient;
using testing::HttpResult;
using testing::RemoteFixture;
using testing::Request;
using testing::StillClock;

constexpr const char* kToken = "00112233445566778899aabbccddeeff";

class HttpServerTest : public ::testing::Test, public RemoteFixture {
 protected:
  // A fatal failure here skips the test body, but GoogleTest still runs TearDown, so the Stop
  // calls there can meet a server or feed that was not started.
  void SetUp() override {
    ASSERT_TRUE(Connect());
    feed.Start();
    ASSERT_EQ(server.Start(Options()), "");
    // The options ask for port 0, which lets the system pick a free one; the real number is known
    // only after Start.
    port = server.Port();
    ASSERT_GT(port, 0);
  }
  void TearDown() override {
    server.Stop();
    feed.Stop();
  }
  // Both waits are cut to 300 ms so that the tests of a stalled request and of a silent event
  // socket see the server give up well inside their own 5000 ms limits.
  static HttpServer::Options Options() {
    HttpServer::Options options{"127.0.0.1", 0, kToken};
    options.request_timeout_ms = 300;
    options.token_wait_ms = 300;
    return options;
  }
  HttpResult Post(const std::string& path, const std::string& body) {
    return Request(port, "POST", path, body, std::string(kToken));
  }

  EventFeed feed{control, session.presenter().changes()};
  // The workers' virtual time runs far ahead of real time; the server keeps to real time, as
  // the clients do.
  SystemClock real_time;
  HttpServer server{control, feed, real_time};
  int port = 0;
};

TEST_F(HttpServerTest, ACommandIsAnsweredOnceTheDeviceAnswered) {
  const HttpResult result = Post("/api/v1/source", R"({"source":"HDMI"})");
  EXPECT_EQ(result.status, 200) << result.body;
  EXPECT_EQ(result.Json()["status"], "ok");
  EXPECT_TRUE(result.body.ends_with("}\n")) << "an answer is one line";
  EXPECT_EQ(result.headers.at("Content-Type"), "application/json");
  EXPECT_EQ(Written(SelectSourceByte(SourceCode::HDMI)), 1);

  device.AnswerCommands(ReplyBytes(kDeviceId, command::kSetBrightness, Bytes(9, 0xFF)));
  const HttpResult busy = Post("/api/v1/brightness", R"({"level":5})");
  EXPECT_EQ(busy.status, 503);
  EXPECT_EQ(busy.Json()["code"], "device-busy");
  EXPECT_EQ(busy.headers.at("Retry-After"), "1");
}

// A client's id comes back in its answer; a bad one is refused naming the field; what the model
// offers is there to ask, connected or not.
TEST_F(HttpServerTest, AnIdIsEchoedAndTheCapabilitiesAreAnswered) {
  const HttpResult named = Post("/api/v1/source", R"({"source":"HDMI","id":"deck-1"})");
  EXPECT_EQ(named.status, 200) << named.body;
  EXPECT_EQ(named.Json()["id"], "deck-1");
  const HttpResult refused = Post("/api/v1/source", R"({"source":"HDMI","id":"\u0007"})");
  EXPECT_EQ(refused.status, 400);
  EXPECT_EQ(refused.Json()["field"], "id");
  EXPECT_EQ(Written(SelectSourceByte(SourceCode::HDMI)), 1) << "a refused id sent its command";

  const HttpResult capabilities =
      Request(port, "GET", "/api/v1/capabilities", "", std::string(kToken));
  EXPECT_EQ(capabilities.status, 200) << capabilities.body;
  EXPECT_EQ(capabilities.Json()["link_up"], true);
  EXPECT_EQ(capabilities.Json()["sources"].size(), 7u);
  EXPECT_EQ(capabilities.Json()["brightness"]["max"], 16);
}

// GET /api/v1/state is answered from the text made once for the state: it is what the control's
// own state call answers, and a change is in the next answer.
TEST_F(HttpServerTest, TheStatesAnswerIsTheControlsAndFollowsAChange) {
  const auto over_http = [this] {
    return Request(port, "GET", "/api/v1/state", "", std::string(kToken));
  };
  const auto controls = [this] {
    Call call;
    call.verb = Verb::State;
    std::optional<Reply> reply;
    control.Run(call, [&reply](Reply answered) { reply = std::move(answered); });
    return reply ? reply->Body() : nlohmann::json();
  };
  const HttpResult before = over_http();
  ASSERT_EQ(before.status, 200);
  EXPECT_TRUE(before.body.ends_with("}\n")) << "an answer is one line";
  EXPECT_EQ(before.headers.at("Content-Type"), "application/json");
  EXPECT_EQ(before.headers.at("Content-Length"), std::to_string(before.body.size()));
  EXPECT_EQ(before.Json(), controls());
  ASSERT_EQ(before.Json()["timer_carried_out"], 0);

  TimerView timer;
  timer.carried_out = 3;
  host.SetTimer(timer);
  const HttpResult after = over_http();
  EXPECT_EQ(after.Json()["timer_carried_out"], 3);
  EXPECT_EQ(after.Json(), controls());
}

TEST_F(HttpServerTest, ThePanelsPageIsServedFromMemoryWithoutTheToken) {
  const HttpResult page = Request(port, "GET", "/");
  ASSERT_EQ(page.status, 200);
  EXPECT_EQ(page.headers.at("Content-Type"), "text/html; charset=utf-8");
  EXPECT_EQ(page.body, std::string(FindWebAsset("/")->body));
  const std::string etag = page.headers.at("ETag");
  EXPECT_EQ(page.headers.at("Cache-Control"), "no-cache");
  // The browser's copy is still good: nothing is sent again.
  const HttpResult again =
      Request(port, "GET", "/", "", std::nullopt, 10000, {{"If-None-Match", etag}});
  EXPECT_EQ(again.status, 304);
  EXPECT_TRUE(again.body.empty());
  // Each asset in the table is asked for without a token, so a new asset is covered as soon as it
  // is listed.
  for (const WebAsset& asset : WebAssets()) {
    const HttpResult file = Request(port, "GET", std::string(asset.path));
    EXPECT_EQ(file.status, 200) << asset.path;
    EXPECT_EQ(file.headers.at("Content-Type"), asset.content_type) << asset.path;
  }
  // The method is judged without a token too: a POST to the page is 405, not 401.
  EXPECT_EQ(Request(port, "POST", "/").status, 405);
  EXPECT_EQ(Request(port, "GET", "/../remote-token").status, 404);
}

// The page's words are one of its files: the token's prompt is among them.
TEST_F(HttpServerTest, ThePagesWordsAreServedBesideItsFilesWithoutTheToken) {
  const HttpResult texts = Request(port, "GET", std::string(kPageTextsPath));
  ASSERT_EQ(texts.status, 200) << texts.body;
  EXPECT_EQ(texts.headers.at("Content-Type"), "application/json; charset=utf-8");
  EXPECT_EQ(texts.body, host.PageTexts().body);
  const HttpResult again = Request(port, "GET", std::string(kPageTextsPath), "", std::nullopt,
                                   10000, {{"If-None-Match", texts.headers.at("ETag")}});
  EXPECT_EQ(again.status, 304);
  EXPECT_EQ(Request(port, "PUT", std::string(kPageTextsPath), "{}").status, 405);
  // Under the API, a path is a verb's and needs the token.
  EXPECT_EQ(Request(port, "GET", "/api/v1/texts").status, 401);
}

TEST_F(HttpServerTest, APortInUseIsSaidAsSuch) {
  HttpServer second(control, feed, real_time);
  const std::string error = second.Start({"127.0.0.1", port, kToken});
  EXPECT_NE(error.find("Address already in use"), std::string::npos) << error;
  EXPECT_EQ(second.Port(), 0);
}

TEST_F(HttpServerTest, BadRequestsAreAnsweredWithTheirStatusAndSendNothing) {
  struct BadCase {
    const char* method;
    const char* path;
    std::string body;
    std::optional<std::string> token;
    int status;
    const char* code;
  };
  const std::string wrong = "00112233445566778899aabbccddeefe";
  const BadCase cases[] = {
      {"GET", "/api/v1/state", "", std::nullopt, 401, "unauthorized"},
      {"GET", "/api/v1/state", "", wrong, 401, "unauthorized"},
      {"GET", "/api/v1/state", "", std::string(""), 401, "unauthorized"},
      {"POST", "/api/v1/source", R"({"source":"HDMI"})", std::nullopt, 401, "unauthorized"},
      {"POST", "/api/v1/source", R"({"source":"HDMI")", kToken, 400, "bad-json"},
      {"POST", "/api/v1/source", R"({"source":["HDMI"]})", kToken, 400, "bad-value"},
      {"POST", "/api/v1/source", R"({"source":"HDMI","x":1})", kToken, 400, "unknown-field"},
      {"POST", "/api/v1/source", std::string(70 * 1024, ' '), kToken, 413, "too-large"},
      {"GET", "/api/v1/reboot", "", kToken, 404, "not-found"},
      {"GET", "/index.html", "", std::nullopt, 404, "not-found"},
      {"PUT", "/api/v1/source", "", kToken, 405, "method-not-allowed"},
      {"GET", "/api/v1/events", "", kToken, 426, "upgrade-required"},
  };
  for (const BadCase& c : cases) {
    const HttpResult result = Request(port, c.method, c.path, c.body, c.token);
    EXPECT_EQ(result.status, c.status) << c.method << " " << c.path << ": " << result.body;
    EXPECT_EQ(result.Json()["code"], c.code) << c.method << " " << c.path;
    EXPECT_TRUE(result.body.ends_with("}\n")) << "an answer is one line: " << result.body;
    if (c.status == 401) {
      EXPECT_EQ(result.headers.count("WWW-Authenticate"), 1u);
    }
    if (c.status == 405) {
      EXPECT_EQ(result.headers.at("Allow"), "POST");
    }
  }
  EXPECT_EQ(Written(SelectSourceByte(SourceCode::HDMI)), 0);
  // And the server still serves.
  EXPECT_EQ(Request(port, "GET", "/api/v1/state", "", std::string(kToken)).status, 200);
}

// The server hands the route the path as it came: a name with an escaped '/' or dot-segments is
// refused and never reaches the layouts.
TEST_F(HttpServerTest, ALayoutsNameIsTakenFromThePathAsTheClientSentIt) {
  const std::pair<const char*, int> cases[] = {
      {"/api/v1/layouts/q%2F..%2FStage%20A/save", 400},
      {"/api/v1/layouts/%2Fx/save", 400},
      {"/api/v1/layouts/..%2Fx/save", 400},
      {"/api/v1/layouts/a%00b/recall", 400},
      {"/api/v1/layouts/Stage%20A/save?x=1", 200},
  };
  for (const auto& [path, status] : cases) {
    const HttpResult result = Post(path, "");
    EXPECT_EQ(result.status, status) << path << ": " << result.body;
  }
  EXPECT_EQ(host.Calls(), std::vector<std::string>{"layouts/save Stage A"});
}

// Every method of the plans reaches the program with its kind, row and body; a request the
// route refuses never does.
TEST_F(HttpServerTest, ThePlansAreReachedWithEveryMethodTheyTake) {
  struct Case {
    const char* method;
    const char* path;
    const char* body;
    int status;
  };
  const Case cases[] = {
      {"GET", "/api/v1/plans", "", 200},
      {"POST", "/api/v1/plans/week", R"({"time":"08:00:00"})", 200},
      {"PUT", "/api/v1/plans/once/2", R"({"effect":"Cut"})", 200},
      {"DELETE", "/api/v1/plans/month/0", "", 200},
      {"DELETE", "/api/v1/plans/month/0", R"({"key":0})", 400},
      {"PUT", "/api/v1/plans/year/0", "{}", 400},
      {"POST", "/api/v1/plans/day", "[1]", 400},
      {"PATCH", "/api/v1/plans/day/0", "{}", 405},
      // The ports are the system's, never the program's to answer.
      {"GET", "/api/v1/ports", "", 200},
  };
  for (const Case& c : cases) {
    const HttpResult result = Request(port, c.method, c.path, c.body, std::string(kToken));
    EXPECT_EQ(result.status, c.status) << c.method << " " << c.path << ": " << result.body;
  }
  EXPECT_EQ(host.Calls(), (std::vector<std::string>{
                              "plans",
                              R"(plans/add 1 0 {"time":"08:00:00"})",
                              R"(plans/modify 3 2 {"effect":"Cut"})",
                              "plans/delete 2 0 {}",
                          }));
}

// The layout verbs reach the program with the name as the path spelt it and their bodies; a
// request the route refuses, an upload over the cap among them, never does.
TEST_F(HttpServerTest, TheLayoutVerbsAreReachedWithTheirNameAndBody) {
  struct Case {
    const char* method;
    const char* path;
    std::string body;
    int status;
  };
  const Case cases[] = {
      {"POST", "/api/v1/layouts/Stage%20A/compare", "", 200},
      {"POST", "/api/v1/layouts/A/compare", R"({"with":"B"})", 200},
      {"DELETE", "/api/v1/layouts/%E8%88%9E%E5%8F%B0", "", 200},
      {"GET", "/api/v1/layouts/A/file", "", 200},
      {"PUT", "/api/v1/layouts/A/file", R"({"file":"[MODE0]"})", 200},
      {"PUT", "/api/v1/layouts/A/file", R"({"file":")" + std::string(64 * 1024, 'x') + R"("})",
       413},
      {"PUT", "/api/v1/layouts/A/file", "", 400},
      {"DELETE", "/api/v1/layouts/a%2F..%2FB", "", 400},
      {"PATCH", "/api/v1/layouts/A/file", "{}", 405},
  };
  for (const Case& c : cases) {
    const HttpResult result = Request(port, c.method, c.path, c.body, std::string(kToken));
    EXPECT_EQ(result.status, c.status) << c.method << " " << c.path << ": " << result.body;
  }
  EXPECT_EQ(host.Calls(), (std::vector<std::string>{
                              "layouts/compare Stage A {}",
                              R"(layouts/compare A {"with":"B"})",
                              "layouts/delete 舞台 {}",
                              "layouts/download A {}",
                              R"(layouts/upload A {"file":"[MODE0]"})",
                          }));
}

// The connection's verbs over the wire: what they take reaches the program, a body they do not
// take is refused naming its field and reaches nothing.
TEST_F(HttpServerTest, TheConnectionsVerbsTakeStrictBodies) {
  struct Case {
    const char* method;
    const char* path;
    const char* body;
    int status;
    const char* named;  // what the refusal's message names
  };
  const Case cases[] = {
      {"POST", "/api/v1/connect", R"({"port":"/dev/ttyUSB1"})", 200, ""},
      {"POST", "/api/v1/connect", R"({"port":1})", 400, "port"},
      {"POST", "/api/v1/connect", R"({"port":"COM1","speed":9600})", 400, "speed"},
      {"POST", "/api/v1/device-id", R"({"device_id":42})", 200, ""},
      {"POST", "/api/v1/device-id", R"({"device_id":300})", 400, "device_id"},
      {"POST", "/api/v1/device-id", R"({"id":4})", 400, "id"},
      {"GET", "/api/v1/connect-flags", "", 200, ""},
      {"PUT", "/api/v1/connect-flags", R"({"auto_connect":false})", 200, ""},
      {"PUT", "/api/v1/connect-flags", R"({"start_timer":"yes"})", 400, "start_timer"},
      {"PUT", "/api/v1/connect-flags", R"({"timer":true})", 400, "timer"},
  };
  for (const Case& c : cases) {
    const HttpResult result = Request(port, c.method, c.path, c.body, std::string(kToken));
    EXPECT_EQ(result.status, c.status) << c.method << " " << c.path << " " << c.body;
    if (c.status == 400) {
      EXPECT_NE(result.Json()["message"].get<std::string>().find(c.named), std::string::npos)
          << c.body << ": " << result.body;
    }
  }
  EXPECT_EQ(session.device_id(), 42);
  EXPECT_EQ(host.Calls(), (std::vector<std::string>{"connect /dev/ttyUSB1", "connect-flags",
                                                    "connect-flags/keep 0 -"}));
}

// A Mosaic Setup verb's body reaches the host whole; one that is no JSON object never does.
TEST_F(HttpServerTest, AMosaicVerbsBodyGoesToTheHostAsItCame) {
  const std::pair<const char*, int> cases[] = {
      {R"({"channel":3,"mode":1,"field":"input-width","value":"1000"})", 200},
      {R"(["input-width"])", 400},
      {R"({"channel":3)", 400},
  };
  for (const auto& [body, status] : cases) {
    const HttpResult result = Post("/api/v1/mosaic/set", body);
    EXPECT_EQ(result.status, status) << body << ": " << result.body;
  }
  EXPECT_EQ(Request(port, "GET", "/api/v1/mosaic/read", "", std::string(kToken)).status, 405);
  EXPECT_EQ(host.Calls(),
            std::vector<std::string>{
                R"(mosaic/set {"channel":3,"field":"input-width","mode":1,"value":"1000"})"});
}

// Fast Mosaic's verbs reach the host with the address that names a browser's hold.
TEST_F(HttpServerTest, AFastMosaicVerbGoesToTheHostWithItsClientsAddress) {
  const std::tuple<const char*, const char*, int> cases[] = {
      {"/api/v1/fast-mosaic/hold", "", 200},
      {"/api/v1/fast-mosaic/mode", R"({"hold":"h","mode":1})", 200},
      {"/api/v1/fast-mosaic/set", R"(["input"])", 400},
  };
  for (const auto& [path, body, status] : cases) {
    const HttpResult result = Post(path, body);
    EXPECT_EQ(result.status, status) << path << ": " << result.body;
  }
  EXPECT_EQ(host.Calls(), (std::vector<std::string>{
                              "fast-mosaic/hold 127.0.0.1 {}",
                              R"(fast-mosaic/mode 127.0.0.1 {"hold":"h","mode":1})",
                          }));
}

TEST_F(HttpServerTest, ARequestThatNeverEndsIsClosedAndOthersAreServedMeanwhile) {
  const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  // The blank line that ends the headers is left out, so the server must go on waiting for the
  // rest.
  const std::string half = "GET /api/v1/state HTTP/1.1\r\nHost: 127.0.0.1\r\n";
  ASSERT_EQ(::write(fd, half.data(), half.size()), static_cast<ssize_t>(half.size()));
  EXPECT_EQ(Request(port, "GET", "/api/v1/state", "", std::string(kToken)).status, 200);
  // The server gives up on it: the socket is closed, with or without an error status.
  pollfd waiting{fd, POLLIN, 0};
  ASSERT_EQ(::poll(&waiting, 1, 5000), 1);
  char buffer[512];
  ssize_t got = 0;
  // Drains an error answer if one was sent. `read` gives 0 at an orderly close and -1 on a reset,
  // so the check below accepts only the former.
  while ((got = ::read(fd, buffer, sizeof buffer)) > 0) {
  }
  EXPECT_EQ(got, 0);
  ::close(fd);
}

TEST_F(HttpServerTest, AnEventSocketShowsItsTokenThenGetsTheStateAndEveryChange) {
  EventClient client(port);
  ASSERT_TRUE(client.connected());
  client.Send(std::string(R"({"token":")") + kToken + "\"}");
  std::vector<nlohmann::json> events = client.WaitFor(1);
  ASSERT_GE(events.size(), 1u);
  EXPECT_EQ(events[0]["event"], "state");
  EXPECT_EQ(events[0]["link_up"], true);
  EXPECT_EQ(events[0]["signal_HDMI"], true) << "the device's HDMI with its signal";
  EXPECT_EQ(server.EventSockets(), 1);

  // A press on the panel, not through remote control: the socket hears of it all the same.
  ASSERT_EQ(panel.OnSourceButton(main_window::kDviButton).kind, PanelPress::Kind::Stored);
  device.AnswerStatus(::tarvik::testing::StatusBytes(kDeviceId, {0, 5, 0, 0, 0, 1, 0}));
  // With the signal the report tells of the source it shows (DVI's flag clear), a change of
  // its own; HDMI's, shown before, is not told any more.
  const auto saw_dvi = [&client] {
    for (const nlohmann::json& event : client.WaitFor(0, 0)) {
      if (event["event"] == "state" && event["source"] == "DVI" && event["signal_DVI"] == false &&
          event["signal_HDMI"].is_null() &&
          std::ranges::count(event["changed"], "signal_DVI") == 1) {
        return true;
      }
    }
    return false;
  };
  EXPECT_TRUE(Eventually(saw_dvi));
}

// A client that reads nothing loses events; it is told so, and the next event it gets is the
// whole state, so that one applying only the fields changed keeps no stale value.
TEST_F(HttpServerTest, AfterAnOverflowTheNextEventIsTheWholeState) {
  EventClient slow(port, "/api/v1/events", {{"Authorization", std::string("Bearer ") + kToken}},
                   /*reading=*/false);
  ASSERT_TRUE(slow.connected());
  ASSERT_TRUE(Eventually([this] { return feed.Subscribers() == 1; }));
  // Far more than the socket's buffers and its queue hold together.
  const std::string pad(32 * 1024, 'x');
  for (int i = 0; i < 1000; ++i)
    feed.Publish({{"event", "layout"}, {"pad", pad}});
  feed.Publish({{"event", "layout"}, {"last", true}});
  slow.StartReading();
  const auto saw_last = [&slow] {
    const std::vector<nlohmann::json> events = slow.WaitFor(0, 0);
    return !events.empty() && events.back().value("last", false);
  };
  for (int waited = 0; waited < 100 && !saw_last(); ++waited)
    slow.WaitFor(std::numeric_limits<std::size_t>::max(), 100);
  ASSERT_TRUE(saw_last());
  const std::vector<nlohmann::json> events = slow.WaitFor(0, 0);
  const auto overflow = std::find_if(events.begin(), events.end(), [](const nlohmann::json& e) {
    return e["event"] == "overflow";
  });
  ASSERT_NE(overflow, events.end());
  EXPECT_LT(events.size(), 1000u) << "nothing was dropped";
  ASSERT_NE(overflow + 1, events.end());
  const nlohmann::json& whole = *(overflow + 1);
  EXPECT_EQ(whole["event"], "state");
  const nlohmann::json state = StateJson(control.CurrentState());
  EXPECT_EQ(whole["changed"].size(), state.size());
  for (const auto& [field, value] : state.items())
    EXPECT_NE(std::find(whole["changed"].begin(), whole["changed"].end(), field),
              whole["changed"].end())
        << field;
}

TEST_F(HttpServerTest, AnEventSocketWithAWrongTokenOrNoneIsClosed) {
  EventClient wrong(port);
  ASSERT_TRUE(wrong.connected());
  wrong.Send(R"({"token":"guess"})");
  const std::vector<nlohmann::json> told = wrong.WaitFor(1);
  ASSERT_EQ(told.size(), 1u);
  EXPECT_EQ(told[0]["code"], "unauthorized");
  EXPECT_TRUE(wrong.WaitForClose());

  // This client sends nothing, so the server's 300 ms limit for the token must close it.
  EventClient silent(port);
  ASSERT_TRUE(silent.connected());
  EXPECT_TRUE(silent.WaitForClose(5000));
  EXPECT_TRUE(silent.WaitFor(1, 0).empty()) << "a socket without a token heard something";
}

TEST_F(HttpServerTest, EventSocketsBeyondTheCapAreRefused) {
  // The sockets wait for their tokens while the others connect: longer than the fixture's
  // short deadline, which a loaded machine can pass before the last one is in.
  server.Stop();
  HttpServer::Options patient = Options();
  patient.token_wait_ms = 10000;
  ASSERT_EQ(server.Start(patient), "");
  port = server.Port();
  std::vector<std::unique_ptr<EventClient>> clients;
  for (int i = 0; i < HttpServer::kMaxEventSockets; ++i) {
    clients.push_back(std::make_unique<EventClient>(port));
    ASSERT_TRUE(clients.back()->connected()) << i;
  }
  // Each is counted once the server has taken the upgrade.
  EXPECT_TRUE(Eventually([this] { return server.EventSockets() == HttpServer::kMaxEventSockets; }));
  EventClient one_more(port);
  EXPECT_FALSE(one_more.connected() && !one_more.WaitForClose(1000));
  EXPECT_EQ(server.EventSockets(), HttpServer::kMaxEventSockets);
}

// A client that floods is told to slow down once its burst is spent.
TEST(HttpServerFloodTest, AFloodIsAnswered429AfterItsBurst) {
  RemoteFixture fixture;
  StillClock still;
  EventFeed feed(fixture.control, fixture.session.presenter().changes());
  HttpServer server(fixture.control, feed, still);
  ASSERT_EQ(server.Start({"127.0.0.1", 0, kToken}), "");
  int ok = 0;
  int refused = 0;
  std::string retry_after;
  for (int i = 0; i < HttpServer::kRequestBurst + 20; ++i) {
    const HttpResult result =
        Request(server.Port(), "GET", "/api/v1/state", "", std::string(kToken));
    ok += result.status == 200;
    if (result.status == 429) {
      ++refused;
      retry_after = result.headers.at("Retry-After");
    }
  }
  EXPECT_EQ(ok, HttpServer::kRequestBurst);
  EXPECT_EQ(refused, 20);
  EXPECT_EQ(retry_after, "1");
}

}  // namespace
}  // namespace tarvik::remote
