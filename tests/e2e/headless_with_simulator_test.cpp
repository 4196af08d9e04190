// The service without a window against tarvik-sim, as systemd runs it: started through
// tarvik-control --headless, told of by its standard error, driven by remote control and
// signals. The tests that do not check the wire's pacing run the service's test build on a
// clock eight times faster.

#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "link/commands.h"
#include "link/device_frame.h"
#include "mosaic/geometry_commands.h"
#include "mosaic/geometry_settings.h"
#include "platform/system_clock.h"
#include "tests/remote/http_client.h"
#include "tests/support/free_port.h"
#include "tests/support/sim_process.h"
#include "tests/support/temp_folder.h"

namespace tarvik {
namespace {

namespace fs = std::filesystem;
using remote::testing::EventClient;
using remote::testing::HttpResult;
using remote::testing::Request;
using Clock = std::chrono::steady_clock;

// A time of day `ahead` seconds from now, as the settings file pads it and as the log shows
// it; none near midnight.
struct PlanTime {
  std::string record;
  std::string shown;
};
std::optional<PlanTime> PlanTimeAhead(int ahead) {
  const LocalDateTime now = SystemClock().Now();
  const int due = now.hour * 3600 + now.minute * 60 + now.second + ahead;
  if (due >= 86400 - 5) return std::nullopt;
  char record[16];
  char shown[16];
  std::snprintf(record, sizeof record, "%2d:%2d:%2d", due / 3600, due / 60 % 60, due % 60);
  std::snprintf(shown, sizeof shown, "%02d:%02d:%02d", due / 3600, due / 60 % 60, due % 60);
  return PlanTime{record, shown};
}

std::string DayPlans(const std::string& time) {
  return "[PLANCOUNT]\ndaytimecount=1\n[DAYTIME]\nTime0=" + time + ",0,5\n";
}

class HeadlessWithSimulatorTest : public ::testing::Test {
 protected:
  HeadlessWithSimulatorTest()
      : folder_("tarvik-headless"),
        link_((folder_.path() / "tty").string()),
        settings_((folder_.path() / "Planinfo.ini").string()),
        http_port_(testing::FreePort(testing::PortKind::Tcp)),
        osc_port_(testing::FreePort(testing::PortKind::Udp)) {}

  void StartSimulator() {
    sim_.emplace(TARVIK_SIM_PATH, std::vector<std::string>{"--link", link_});
    ASSERT_FALSE(testing::StartSimulator(*sim_).empty());
  }
  // The service on the simulator's link with `settings` as its file (none: no file at all).
  void StartService(const std::optional<std::string>& settings,
                    std::vector<std::string> arguments = {}) {
    if (settings) {
      std::ofstream(settings_) << *settings << "[REMOTE]\nHttpPort=" << http_port_
                               << "\nOscPort=" << osc_port_ << "\n";
    }
    std::vector<std::string> all = {"--headless", "--settings", settings_};
    all.insert(all.end(), arguments.begin(), arguments.end());
    service_.emplace(program_, all);
    ASSERT_TRUE(service_->Start());
  }
  // Waits up to `wait_ms` for `text` on the service's standard error, the trace read meanwhile.
  bool ToldWithin(const std::string& text, int wait_ms) {
    return testing::ToldWithin(*service_, text, wait_ms, err_, trace_);
  }
  // The trace's last line is a request: its exchange waits for the reply.
  bool WaitsForAReply() const {
    if (trace_.size() < 2 || trace_.back() != '\n') return false;
    const std::size_t start = trace_.rfind('\n', trace_.size() - 2);
    return trace_.find(" -> ", start == std::string::npos ? 0 : start) != std::string::npos;
  }
  std::string Token() const {
    std::ifstream file(folder_.path() / "remote-token");
    std::string token;
    std::getline(file, token);
    return token;
  }
  // The simulator, the service connected to it, and an events socket that has shown its token.
  void StartWithEvents() {
    ASSERT_NO_FATAL_FAILURE(StartSimulator());
    ASSERT_NO_FATAL_FAILURE(StartService("", {link_}));
    ASSERT_TRUE(ToldWithin("connected on", 8000)) << err_;
    events_.emplace(http_port_);
    ASSERT_TRUE(events_->connected());
    events_->Send(nlohmann::json{{"token", Token()}}.dump());
  }
  // Ends the service with `signal` and how long it took.
  std::chrono::milliseconds EndWith(int signal, int& status) {
    const auto sent = Clock::now();
    service_->Signal(signal);
    status = service_->ExitStatus(5000).value_or(-1);
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - sent);
  }

  std::string program_ = TARVIK_CONTROL_PATH;
  testing::TempFolder folder_;
  std::string link_;
  std::string settings_;
  int http_port_;
  int osc_port_;
  std::optional<testing::SimProcess> sim_;
  std::optional<testing::SimProcess> service_;
  std::string err_;
  std::string trace_;
  std::optional<EventClient> events_;
};

// The service's test build, its pauses and time-outs eight times faster.
class HeadlessOnAFastClockTest : public HeadlessWithSimulatorTest {
 protected:
  HeadlessOnAFastClockTest() { program_ = TARVIK_FAST_SERVICE_PATH; }
};

// With nothing in the file but the remote ports: the service connects, keeps the port and the
// device id, takes a remote command to the wire, turns a wrong token away on its log and ends
// on SIGTERM.
TEST_F(HeadlessWithSimulatorTest, ConnectsServesRemoteControlAndEndsOnSigterm) {
  ASSERT_NO_FATAL_FAILURE(StartSimulator());
  std::ofstream(settings_) << "[REMOTE]\nHttpPort=" << http_port_ << "\nOscPort=" << osc_port_
                           << "\n";
  ASSERT_NO_FATAL_FAILURE(StartService(std::nullopt, {link_}));
  ASSERT_TRUE(ToldWithin("connected on " + link_, 8000)) << err_;
  EXPECT_NE(err_.find("settings file " + settings_ + ": writable"), std::string::npos) << err_;

  const HttpResult source =
      Request(http_port_, "POST", "/api/v1/source", R"({"source":"HDMI"})", Token());
  EXPECT_EQ(source.status, 200) << source.body;
  EXPECT_EQ(Request(http_port_, "GET", "/api/v1/state", "", std::string("wrong")).status, 401);
  ASSERT_TRUE(ToldWithin("remote client refused: 127.0.0.1", 3000)) << err_;
  EXPECT_NE(trace_.find("-> 7a 01 17 00 00 00 00 00 00 00 00 00 6c"), std::string::npos) << trace_;

  std::ifstream file(settings_);
  const std::string kept((std::istreambuf_iterator<char>(file)), {});
  EXPECT_NE(kept.find("\nPort=" + link_ + "\n"), std::string::npos) << kept;
  EXPECT_NE(kept.find("\nDeviceID=1\n"), std::string::npos) << kept;

  int status = -1;
  const auto took = EndWith(SIGTERM, status);
  EXPECT_EQ(status, 0);
  EXPECT_LE(took.count(), 500);
}

// Remote control moves the service to another port and device id as the window's Connect
// does after a Disconnect, and keeps them and the Auto group's boxes in the CONNECT section.
TEST_F(HeadlessOnAFastClockTest, RemoteControlConnectsOnAnotherPortAndIdAndKeepsThem) {
  ASSERT_NO_FATAL_FAILURE(StartSimulator());
  const std::string other_link = (folder_.path() / "tty-id7").string();
  testing::SimProcess other(TARVIK_SIM_PATH, {"--link", other_link, "--id", "7"});
  ASSERT_FALSE(testing::StartSimulator(other).empty());
  ASSERT_NO_FATAL_FAILURE(StartService("", {link_}));
  ASSERT_TRUE(ToldWithin("connected on " + link_, 8000)) << err_;

  const std::string to_other = nlohmann::json{{"port", other_link}}.dump();
  const HttpResult refused = Request(http_port_, "POST", "/api/v1/connect", to_other, Token());
  EXPECT_EQ(refused.status, 409) << refused.body;
  EXPECT_EQ(refused.Json()["code"], "connected");
  ASSERT_EQ(Request(http_port_, "POST", "/api/v1/disconnect", "", Token()).status, 200);
  ASSERT_EQ(Request(http_port_, "POST", "/api/v1/device-id", R"({"device_id":7})", Token()).status,
            200);
  const HttpResult connected = Request(http_port_, "POST", "/api/v1/connect", to_other, Token());
  EXPECT_EQ(connected.status, 200) << connected.body;
  ASSERT_TRUE(ToldWithin("connected on " + other_link, 8000)) << err_;
  const nlohmann::json state = Request(http_port_, "GET", "/api/v1/state", "", Token()).Json();
  EXPECT_EQ(state["port"], other_link);
  EXPECT_EQ(state["device_id"], 7);
  EXPECT_EQ(state["link_up"], true);
  // The page's words, beside the page's files and without a token, from the service too.
  const HttpResult words = Request(http_port_, "GET", "/texts.json");
  ASSERT_EQ(words.status, 200);
  EXPECT_EQ(words.Json()["page"]["tokenAsk"]["en"], "Enter the remote control token");

  const HttpResult flags = Request(http_port_, "PUT", "/api/v1/connect-flags",
                                   R"({"auto_connect":true,"start_timer":true})", Token());
  EXPECT_EQ(flags.status, 200) << flags.body;
  const nlohmann::json read =
      Request(http_port_, "GET", "/api/v1/connect-flags", "", Token()).Json();
  EXPECT_EQ(read["auto_connect"], true);
  EXPECT_EQ(read["start_timer"], true);
  std::ifstream file(settings_);
  const std::string kept((std::istreambuf_iterator<char>(file)), {});
  for (const std::string& key :
       {"\nPort=" + other_link + "\n", std::string("\nDeviceID=7\n"),
        std::string("\nConnectFlag=1\n"), std::string("\nStartTimerFlag=1\n")}) {
    EXPECT_NE(kept.find(key), std::string::npos) << key << " not in\n" << kept;
  }
}

// Event sockets open do not hold the end up: sixteen that read, and one that took the upgrade and
// then reads nothing, so never answers the close it is sent.
TEST_F(HeadlessWithSimulatorTest, SigtermWithEventSocketsOpenEndsWithinHalfASecond) {
  ASSERT_NO_FATAL_FAILURE(StartWithEvents());
  std::vector<std::unique_ptr<EventClient>> readers;
  for (int i = 1; i < 16; ++i) {
    readers.push_back(std::make_unique<EventClient>(http_port_));
    ASSERT_TRUE(readers.back()->connected());
    readers.back()->Send(nlohmann::json{{"token", Token()}}.dump());
  }
  const int silent = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(http_port_));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::connect(silent, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  const std::string upgrade =
      "GET /api/v1/events HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(http_port_) +
      "\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
      "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"
      "Sec-WebSocket-Version: 13\r\nAuthorization: Bearer " +
      Token() + "\r\n\r\n";
  ASSERT_EQ(::send(silent, upgrade.data(), upgrade.size(), 0), ssize_t(upgrade.size()));
  for (const auto& reader : readers)
    ASSERT_FALSE(reader->WaitFor(1, 3000).empty());

  int status = -1;
  const auto took = EndWith(SIGTERM, status);
  ::close(silent);
  EXPECT_EQ(status, 0);
  EXPECT_LE(took.count(), 500);
}

// An exchange that waits for a late reply is cut short: SIGINT ends the service at once.
TEST_F(HeadlessWithSimulatorTest, SigintDuringAnExchangeEndsItWithinHalfASecond) {
  sim_.emplace(TARVIK_SIM_PATH, std::vector<std::string>{"--link", link_, "--delay", "900"});
  ASSERT_FALSE(testing::StartSimulator(*sim_).empty());
  ASSERT_NO_FATAL_FAILURE(StartService("", {link_}));
  ASSERT_TRUE(ToldWithin("connected on", 15000)) << err_;
  // A request is out and its reply 900 ms away.
  const auto until = Clock::now() + std::chrono::seconds(10);
  while (!WaitsForAReply() && Clock::now() < until)
    trace_ += service_->Stdout();
  ASSERT_TRUE(WaitsForAReply()) << trace_;
  int status = -1;
  const auto took = EndWith(SIGINT, status);
  EXPECT_EQ(status, 0);
  EXPECT_LE(took.count(), 500);
}

// The timer started by StartTimerFlag carries out a day plan at its time; SIGHUP reads a plan
// added to the file afterwards, and the link stays up meanwhile.
TEST_F(HeadlessWithSimulatorTest, DayPlanRunsAndSighupPicksUpAPlanAdded) {
  const std::optional<PlanTime> first = PlanTimeAhead(5);
  const std::optional<PlanTime> second = PlanTimeAhead(12);
  if (!first || !second) GTEST_SKIP() << "too close to midnight";
  ASSERT_NO_FATAL_FAILURE(StartSimulator());
  ASSERT_NO_FATAL_FAILURE(
      StartService("[CONNECT]\nStartTimerFlag=1\nDeviceID=1\n" + DayPlans(first->record), {link_}));
  ASSERT_TRUE(ToldWithin("timer started", 8000)) << err_;
  ASSERT_TRUE(ToldWithin("plan carried out: " + first->shown + " Cut HDMI", 12000)) << err_;

  // The second plan, a V2 at its time, in place of the first.
  std::ofstream(settings_) << "[CONNECT]\nStartTimerFlag=1\nDeviceID=1\n"
                           << "[PLANCOUNT]\ndaytimecount=1\n[DAYTIME]\nTime0=" << second->record
                           << ",0,1\n[REMOTE]\nHttpPort=" << http_port_ << "\nOscPort=" << osc_port_
                           << "\n";
  service_->Signal(SIGHUP);
  ASSERT_TRUE(ToldWithin("settings read again", 3000)) << err_;
  ASSERT_TRUE(ToldWithin("plan carried out: " + second->shown + " Cut V2", 15000)) << err_;
  EXPECT_EQ(err_.find("link lost"), std::string::npos) << err_;
  int status = -1;
  EndWith(SIGTERM, status);
  EXPECT_EQ(status, 0);
}

// A day plan added over remote control while the timer runs, then changed before its time: the
// timer takes the plans as after a reload and carries out the changed one at its time, on the
// line it had all along.
TEST_F(HeadlessOnAFastClockTest, ADayPlanAddedAndChangedRemotelyWhileTheTimerRunsIsCarriedOut) {
  // The fast service's time of day runs eight times faster from its start; taken from just
  // before, this is never behind it.
  const std::int64_t started = SystemClock().NowMilliseconds();
  const auto service_second_of_day = [&] {
    const std::int64_t now = SystemClock().NowMilliseconds();
    const LocalDateTime at = ToLocalCalendar((started + (now - started) * 8) / 1000);
    return at.hour * 3600 + at.minute * 60 + at.second;
  };
  const auto clock_text = [](int second, const char* format) {
    char text[16];
    std::snprintf(text, sizeof text, format, second / 3600, second / 60 % 60, second % 60);
    return std::string(text);
  };
  const int at_start = service_second_of_day();
  if (at_start < 3600 || at_start > 86400 - 900) GTEST_SKIP() << "too close to midnight";
  ASSERT_NO_FATAL_FAILURE(StartSimulator());
  // A plan an hour gone, so that the timer has a plan to start on and nothing due.
  ASSERT_NO_FATAL_FAILURE(StartService("[CONNECT]\nStartTimerFlag=1\nDeviceID=1\n" +
                                           DayPlans(clock_text(at_start - 3600, "%2d:%2d:%2d")),
                                       {link_}));
  ASSERT_TRUE(ToldWithin("timer started", 8000)) << err_;

  const int due = service_second_of_day() + 48;  // six seconds of real time ahead
  const std::string time = clock_text(due, "%02d:%02d:%02d");
  const HttpResult added =
      Request(http_port_, "POST", "/api/v1/plans/day",
              nlohmann::json{{"time", time}, {"effect", "Cut"}, {"source", "DVI"}}.dump(), Token());
  ASSERT_EQ(added.status, 200) << added.body;
  int key = -1;
  const nlohmann::json rows = added.Json()["plans"]["day"];
  for (const nlohmann::json& row : rows) {
    if (row["time"] == time) key = row["key"].get<int>();
  }
  ASSERT_GE(key, 0) << added.body;
  const HttpResult changed =
      Request(http_port_, "PUT", "/api/v1/plans/day/" + std::to_string(key),
              nlohmann::json{{"time", time}, {"effect", "Cut"}, {"source", "VGA"}}.dump(), Token());
  ASSERT_EQ(changed.status, 200) << changed.body;

  ASSERT_TRUE(ToldWithin("plan carried out: " + time + " Cut VGA", 15000)) << err_;
  EXPECT_GE(service_second_of_day(), due) << "carried out before its time";
  const std::string vga = "-> " + HexBytes(SelectSource(1, SourceCode::VGA));
  for (int wait = 0; wait < 20 && trace_.find(vga) == std::string::npos; ++wait) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    trace_ += service_->Stdout();
  }
  EXPECT_NE(trace_.find(vga), std::string::npos) << trace_;
  EXPECT_EQ(trace_.find("-> " + HexBytes(SelectSource(1, SourceCode::DVI))), std::string::npos)
      << trace_;
  // One connect, no loss: the link was never dropped for the edits.
  EXPECT_EQ(err_.find("connected on"), err_.rfind("connected on")) << err_;
  EXPECT_EQ(err_.find("link lost"), std::string::npos) << err_;
  int status = -1;
  EndWith(SIGTERM, status);
  EXPECT_EQ(status, 0);
}

// The simulator ended and started again on the same path, as an adapter unplugged and plugged
// back: the service tells of the loss and finds the line again by itself. A device that is
// not there at the start is tried again until it is.
TEST_F(HeadlessOnAFastClockTest, UnpluggedAndPluggedBackTheLinkComesBack) {
  ASSERT_NO_FATAL_FAILURE(StartService("", {link_}));
  ASSERT_TRUE(ToldWithin("connect on " + link_ + " failed", 5000)) << err_;
  ASSERT_NO_FATAL_FAILURE(StartSimulator());
  ASSERT_TRUE(ToldWithin("connected on " + link_, 12000)) << err_;

  sim_->Signal(SIGTERM);
  ASSERT_EQ(sim_->ExitStatus(3000), 0);
  ASSERT_TRUE(ToldWithin("link lost on " + link_, 20000)) << err_;
  ASSERT_NO_FATAL_FAILURE(StartSimulator());
  ASSERT_TRUE(ToldWithin("link back on " + link_, 12000)) << err_;
  const HttpResult source =
      Request(http_port_, "POST", "/api/v1/source", R"({"source":"DVI"})", Token());
  EXPECT_EQ(source.status, 200) << source.body;
}

// Remote control keeps and puts back a wall layout: each job answers at once and tells its
// progress and end on the events socket; one job at a time; a name is never a path.
TEST_F(HeadlessOnAFastClockTest, RemoteControlSavesListsAndRecallsAWallLayout) {
  // A Tarvik-A: four channels, 25 exchanges a wall.
  sim_.emplace(TARVIK_SIM_PATH, std::vector<std::string>{"--link", link_, "--model", "1"});
  ASSERT_FALSE(testing::StartSimulator(*sim_).empty());
  ASSERT_NO_FATAL_FAILURE(StartService("", {link_}));
  ASSERT_TRUE(ToldWithin("connected on", 8000)) << err_;
  EventClient events(http_port_);
  ASSERT_TRUE(events.connected());
  events.Send(nlohmann::json{{"token", Token()}}.dump());
  // The end of the job `job` on the events socket.
  const auto ended = [&events](const std::string& job) -> std::optional<nlohmann::json> {
    for (int wait = 0; wait < 60; ++wait) {
      for (const nlohmann::json& event : events.WaitFor(1000000, 1000)) {
        if (event.value("event", "") == "layout" && event.value("job", "") == job &&
            event.value("state", "") != "running") {
          return event;
        }
      }
    }
    return std::nullopt;
  };

  const HttpResult save =
      Request(http_port_, "POST", "/api/v1/layouts/Stage%20A/save", "", Token());
  EXPECT_EQ(save.status, 202) << save.body;
  const HttpResult busy =
      Request(http_port_, "POST", "/api/v1/layouts/Stage%20B/save", "", Token());
  EXPECT_EQ(busy.status, 409) << busy.body;
  EXPECT_EQ(busy.Json().value("code", ""), "layout-busy");
  // Whoever else asks for the line meanwhile is refused at once and told who has it.
  for (const auto& [verb, body] :
       {std::pair{"/api/v1/disconnect", ""}, std::pair{"/api/v1/timer/start", "{}"},
        std::pair{"/api/v1/brightness", R"({"level":3})"}}) {
    const HttpResult refused = Request(http_port_, "POST", verb, body, Token());
    EXPECT_EQ(refused.status, 409) << verb << " " << refused.body;
    EXPECT_EQ(refused.Json().value("held_by", ""), "wall-layouts") << verb << " " << refused.body;
  }
  const std::optional<nlohmann::json> saved = ended("save");
  ASSERT_TRUE(saved) << err_;
  EXPECT_EQ(saved->value("state", ""), "done") << saved->dump();
  EXPECT_TRUE(fs::exists(folder_.path() / "layouts" / "Stage A.ini"));
  const std::vector<nlohmann::json> told = events.WaitFor(0, 0);
  EXPECT_GT(
      std::count_if(told.begin(), told.end(),
                    [](const nlohmann::json& e) { return e.value("state", "") == "running"; }),
      20);

  const HttpResult list = Request(http_port_, "GET", "/api/v1/layouts", "", Token());
  ASSERT_EQ(list.status, 200) << list.body;
  ASSERT_EQ(list.Json()["layouts"].size(), 1u) << list.body;
  EXPECT_EQ(list.Json()["layouts"][0]["name"], "Stage A");
  EXPECT_EQ(list.Json()["layouts"][0]["model"], "Tarvik-A");

  const HttpResult recall =
      Request(http_port_, "POST", "/api/v1/layouts/Stage%20A/recall", "", Token());
  EXPECT_EQ(recall.status, 202) << recall.body;
  const std::optional<nlohmann::json> recalled = ended("recall");
  ASSERT_TRUE(recalled) << err_;
  EXPECT_EQ(recalled->value("state", ""), "done") << recalled->dump();
  EXPECT_TRUE(recalled->value("holds_layout", false)) << recalled->dump();
  EXPECT_EQ(recalled->value("sent", -1), 0) << recalled->dump();
  ASSERT_TRUE(ToldWithin("layout recall \"Stage A\" done", 3000)) << err_;

  EXPECT_EQ(Request(http_port_, "POST", "/api/v1/layouts/No%20such/recall", "", Token()).status,
            404);
  EXPECT_EQ(Request(http_port_, "POST", "/api/v1/layouts/.hidden/save", "", Token()).status, 400);
  EXPECT_NE(Request(http_port_, "POST", "/api/v1/layouts/..%2F..%2Fx/save", "", Token()).status,
            202);
  EXPECT_FALSE(fs::exists(folder_.path().parent_path() / "x.ini"));
}

// The first event `matches` takes on the socket, waiting up to `wait_ms` for it.
template <class Match>
std::optional<nlohmann::json> EventWithin(EventClient& events, Match matches, int wait_ms) {
  const auto end = Clock::now() + std::chrono::milliseconds(wait_ms);
  do {
    for (const nlohmann::json& event : events.WaitFor(1000000, 100)) {
      if (matches(event)) return event;
    }
  } while (Clock::now() < end);
  return std::nullopt;
}

bool IsLayoutEvent(const nlohmann::json& event, const std::string& layout,
                   const std::string& state) {
  return event.value("event", "") == "layout" && event.value("layout", "") == layout &&
         event.value("state", "") == state;
}

// The cancel verb answers with the job's end and how far it came; the end is told once the line
// is free, so the next job starts as soon as it is heard of; a layout without all its channels
// is listed as such.
TEST_F(HeadlessWithSimulatorTest, ALayoutJobIsCancelledAndTheNextOneStartsOnItsEnd) {
  ASSERT_NO_FATAL_FAILURE(StartWithEvents());
  EventClient& events = *events_;
  const std::string cancel_path = "/api/v1/layouts/jobs/current/cancel";

  const HttpResult none = Request(http_port_, "POST", cancel_path, "", Token());
  EXPECT_EQ(none.status, 404) << none.body;
  EXPECT_EQ(none.Json().value("code", ""), "no-job");

  ASSERT_EQ(Request(http_port_, "POST", "/api/v1/layouts/Stage%20A/save", "", Token()).status, 202);
  const auto under_way = [](const nlohmann::json& event) {
    return IsLayoutEvent(event, "Stage A", "running") && event.value("done", 0) >= 3;
  };
  ASSERT_TRUE(EventWithin(events, under_way, 10000)) << err_;
  const HttpResult cancelled = Request(http_port_, "POST", cancel_path, "", Token());
  ASSERT_EQ(cancelled.status, 200) << cancelled.body;
  const nlohmann::json answer = cancelled.Json();
  EXPECT_EQ(answer.value("code", ""), "cancelled") << cancelled.body;
  EXPECT_EQ(answer.value("job", ""), "save");
  EXPECT_EQ(answer.value("layout", ""), "Stage A");
  EXPECT_EQ(answer.value("step", ""), "reading");
  EXPECT_GE(answer.value("done", 0), 3) << cancelled.body;
  EXPECT_EQ(answer.value("total", 0), 72);
  EXPECT_FALSE(fs::exists(folder_.path() / "layouts" / "Stage A.ini"));

  // Started the moment the end is heard of: the line is free by then.
  ASSERT_TRUE(EventWithin(
      events, [](const nlohmann::json& e) { return IsLayoutEvent(e, "Stage A", "cancelled"); },
      1000));
  const HttpResult next =
      Request(http_port_, "POST", "/api/v1/layouts/Stage%20B/save", "", Token());
  EXPECT_EQ(next.status, 202) << next.body;
  ASSERT_EQ(Request(http_port_, "POST", cancel_path, "", Token()).status, 200);

  // A layout file that lacks channels 2 and 4 of its Tarvik-A.
  std::string half = "[LAYOUT]\nModel=1\n";
  for (int mode = 0; mode < 3; ++mode) {
    half += "[MODE" + std::to_string(mode) + "]\n";
    for (const int channel : {1, 3})
      half += "In" + std::to_string(channel) + "=1920,1080,0,0\nOut" + std::to_string(channel) +
              "=1920,1080,0,0\n";
  }
  std::ofstream(folder_.path() / "layouts" / "half.ini") << half;
  const HttpResult list = Request(http_port_, "GET", "/api/v1/layouts", "", Token());
  ASSERT_EQ(list.Json()["layouts"].size(), 1u) << list.body;
  EXPECT_EQ(list.Json()["layouts"][0]["name"], "half");
  EXPECT_FALSE(list.Json()["layouts"][0].value("complete", true)) << list.body;
  EXPECT_EQ(list.Json()["layouts"][0]["missing_channels"], nlohmann::json({2, 4})) << list.body;

  // A file that cannot be written is refused before the wall is read.
  fs::permissions(folder_.path() / "layouts" / "half.ini", fs::perms::owner_read);
  const HttpResult refused = Request(http_port_, "POST", "/api/v1/layouts/half/save", "", Token());
  EXPECT_EQ(refused.status, 507) << refused.body;
  EXPECT_EQ(refused.Json().value("message", ""),
            "“half” could not be saved: the file is read-only");
}

// SIGTERM during a job: the job ends first and its clients hear "cancelled" at once, then remote
// control ends. (How long remote control's own stop takes with an event socket open is the
// server's: this counts up to the job's end.)
TEST_F(HeadlessWithSimulatorTest, SigtermDuringALayoutJobTellsItsEndAtOnce) {
  ASSERT_NO_FATAL_FAILURE(StartWithEvents());
  EventClient& events = *events_;
  ASSERT_EQ(Request(http_port_, "POST", "/api/v1/layouts/Stage%20A/save", "", Token()).status, 202);
  ASSERT_TRUE(EventWithin(
      events, [](const nlohmann::json& e) { return IsLayoutEvent(e, "Stage A", "running"); },
      10000));
  const auto sent = Clock::now();
  service_->Signal(SIGTERM);
  const std::optional<nlohmann::json> end = EventWithin(
      events, [](const nlohmann::json& e) { return IsLayoutEvent(e, "Stage A", "cancelled"); },
      3000);
  const auto told = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - sent);
  ASSERT_TRUE(end) << events.WaitFor(0, 0).back().dump();
  EXPECT_LE(told.count(), 500);
  EXPECT_EQ(service_->ExitStatus(5000).value_or(-1), 0);
}

// Mosaic Setup from remote control: Out3 Mode1's input width set is its one frame on the wire
// and the simulator holds it when read back; a value out of bounds sends nothing; Save writes
// what the dialog's Save writes.
TEST_F(HeadlessWithSimulatorTest, RemoteControlSetsReadsAndSavesAChannelsWindows) {
  ASSERT_NO_FATAL_FAILURE(StartSimulator());
  ASSERT_NO_FATAL_FAILURE(StartService("", {link_}));
  ASSERT_TRUE(ToldWithin("connected on", 8000)) << err_;
  const auto post = [this](const std::string& verb, const nlohmann::json& body) {
    return Request(http_port_, "POST", "/api/v1/mosaic/" + verb, body.dump(), Token());
  };
  const std::string set_frame =
      "-> " + HexBytes(GeometrySetFrame(1, {3, 1}, GeometryField::InputWidth, 1000));

  const HttpResult set =
      post("set", {{"channel", 3}, {"mode", 1}, {"field", "input-width"}, {"value", "1000"}});
  EXPECT_EQ(set.status, 200) << set.body;
  const HttpResult read = post("read", {{"channel", 3}, {"mode", 1}});
  ASSERT_EQ(read.status, 200) << read.body;
  EXPECT_EQ(read.Json()["input"]["width"], 1000) << read.body;
  const HttpResult other = post("read", {{"channel", 3}, {"mode", 0}});
  ASSERT_EQ(other.status, 200) << other.body;
  EXPECT_NE(other.Json()["input"]["width"], 1000) << other.body;

  const HttpResult refused =
      post("set", {{"channel", 3}, {"mode", 1}, {"field", "input-width"}, {"value", 99999}});
  EXPECT_EQ(refused.status, 422) << refused.body;
  EXPECT_EQ(refused.Json().value("info_en", ""), "Value out  of range");

  for (int wait = 0; wait < 20 && trace_.find(set_frame) == std::string::npos; ++wait) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    trace_ += service_->Stdout();
  }
  std::size_t sets = 0;
  for (std::size_t at = trace_.find(set_frame); at != std::string::npos;
       at = trace_.find(set_frame, at + 1)) {
    ++sets;
  }
  EXPECT_EQ(sets, 1u) << trace_;
  // 99999 on the wire would be 01 86 9f in bytes 5 to 7.
  EXPECT_EQ(trace_.find(" 75 03 01 00 01 86 9f"), std::string::npos) << trace_;

  const nlohmann::json input = {"640", "512", 0, "x"};
  const nlohmann::json output = {1280, 1024, -32, -8};
  const HttpResult saved =
      post("save", {{"channel", 3}, {"mode", 1}, {"input", input}, {"output", output}});
  ASSERT_EQ(saved.status, 200) << saved.body;
  // The simulator runs 1920 x 1080, the fourth resolution.
  const int resolution_index = 3;
  const fs::path dialogs = folder_.path() / "dialog.ini";
  fs::copy_file(settings_, dialogs);
  ASSERT_TRUE(SaveChannel(PrivateProfile(dialogs), 1, 3, resolution_index,
                          {{640, 512, 0, 0}, {1280, 1024, -32, -8}}));
  EXPECT_EQ(testing::ReadFileBytes(settings_), testing::ReadFileBytes(dialogs));
}

// Fast Mosaic from a browser in the service: the hold names its address, Detect answers, and a
// hold never renewed ends on its lease, after which the panel goes on with the device by itself.
TEST_F(HeadlessOnAFastClockTest, ABrowsersFastMosaicHoldEndsOnItsLeaseAndThePanelGoesOn) {
  ASSERT_NO_FATAL_FAILURE(StartSimulator());
  ASSERT_NO_FATAL_FAILURE(StartService("", {link_}));
  ASSERT_TRUE(ToldWithin("connected on", 8000)) << err_;
  const auto post = [this](const std::string& verb, const nlohmann::json& body) {
    return Request(http_port_, "POST", "/api/v1/" + verb, body.dump(), Token());
  };
  const auto held_by = [this] {
    return Request(http_port_, "GET", "/api/v1/state", "", Token()).Json()["line_held_by"];
  };
  const HttpResult taken = post("fast-mosaic/hold", nlohmann::json::object());
  ASSERT_EQ(taken.status, 200) << taken.body;
  const std::string hold = taken.Json()["hold"];
  const HttpResult detected = post("fast-mosaic/detect", {{"hold", hold}});
  ASSERT_EQ(detected.status, 200) << detected.body;
  EXPECT_EQ(detected.Json()["resolution"], nlohmann::json({{"width", 1920}, {"height", 1080}}));
  const HttpResult refused = post("brightness", {{"level", 9}});
  EXPECT_EQ(refused.status, 409) << refused.body;
  EXPECT_EQ(refused.Json().value("held_at", ""), "127.0.0.1") << refused.body;

  // The lease is 8 s of the service's time: one real second on this clock.
  const auto start = Clock::now();
  while (held_by() == "fast-mosaic" && Clock::now() - start < std::chrono::seconds(5))
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_TRUE(held_by().is_null());
  EXPECT_EQ(post("fast-mosaic/hold", {{"hold", hold}}).Json().value("code", ""), "hold-ended");
  EXPECT_EQ(post("brightness", {{"level", 9}}).status, 200);
}

// Which port a start opens: the command line's, else the one the file keeps (a by-id path as
// such, a path that is gone kept rather than swapped for another port).
TEST_F(HeadlessOnAFastClockTest, TheRememberedPortIsOpenedUnlessAPortIsGiven) {
  ASSERT_NO_FATAL_FAILURE(StartSimulator());
  const fs::path by_id = folder_.path() / "by-id" / "usb-Tarvik_Processor_0001-if00-port0";
  fs::create_directories(by_id.parent_path());
  fs::create_symlink(link_, by_id);
  struct Case {
    std::string kept;  // Port= in the file
    std::vector<std::string> arguments;
    std::string opened;
  };
  const std::string gone = (folder_.path() / "ttyUSB9").string();
  const Case cases[] = {
      {by_id.string(), {}, "connected on " + by_id.string()},
      {gone, {}, "connect on " + gone + " failed"},
      {gone, {link_}, "connected on " + link_},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kept);
    err_.clear();
    ASSERT_NO_FATAL_FAILURE(
        StartService("[CONNECT]\nDeviceID=1\nPort=" + c.kept + "\n", c.arguments));
    EXPECT_TRUE(ToldWithin(c.opened, 8000)) << err_;
    int status = -1;
    EndWith(SIGTERM, status);
    EXPECT_EQ(status, 0);
    std::ifstream file(settings_);
    const std::string kept((std::istreambuf_iterator<char>(file)), {});
    // A successful connect keeps its port as it was named; a failed one changes nothing.
    const bool connected = c.opened.starts_with("connected");
    const std::string port = c.arguments.empty() ? c.kept : c.arguments.front();
    EXPECT_NE(kept.find("\nPort=" + (connected ? port : c.kept) + "\n"), std::string::npos) << kept;
  }
}

}  // namespace
}  // namespace tarvik
