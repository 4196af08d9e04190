/*
 * Checks the JSON bodies that tell clients the state and the capabilities, and the feed that
 * delivers events to subscribers. A status shown on the session's presenter changes the state, and
 * a look by the feed publishes a state event if something differs; a command run through Control
 * is heard on the same feed. Tests call Look() themselves to get the events on their own thread,
 * except where the feed's thread is what is tested. Since the first look only learns the state, a
 * test that expects exact events after a change looks once and drains the list beforehand.
 */
#include "remote/event_feed.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "link/device_reports.h"
#include "remote/capabilities.h"
#include "remote/remote_state.h"
#include "tests/remote/remote_fixture.h"
#include "tests/support/thread_sync.h"

namespace tarvik::remote {
namespace {

using nlohmann::json;
using ::tarvik::testing::FakeView;
using ::tarvik::testing::ScriptedDevice;
using ::tarvik::testing::ScriptedLine;
using ::tarvik::testing::ScriptedPort;
using ::tarvik::testing::VirtualClock;
using testing::FakeHost;
using testing::SourceCall;

// A session whose workers never run: the test plays the reports the workers would make.
class EventFeedTest : public ::testing::Test {
 protected:
  // Hands over what was recorded since the last call and leaves the list empty, so a bare call to
  // it discards the events that came before the step under test.
  std::vector<json> Events() {
    std::lock_guard lock(mutex);
    return std::exchange(events, {});
  }
  // Records each event it is told, under the mutex because the call may come from the feed's
  // thread or from another publisher's. The number returned is what Unsubscribe takes.
  int Subscribe() {
    return feed.Subscribe([this](const json& event) {
      std::lock_guard lock(mutex);
      events.push_back(event);
    });
  }
  // Looks on the calling thread, so an event that the status causes is already recorded when this
  // returns.
  void Report(const StatusReport& status) {
    session.presenter().ShowStatus(status, false);
    feed.Look();
  }

  // The order of these members matters: the session, the panel, the control and the feed are each
  // built from members declared above them.
  VirtualClock clock;
  ScriptedPort port{clock};
  ScriptedLine line{port};
  FakeView view;
  LanguageFlag language{Language::English};
  LinkSession session{line, clock, view, language};
  ControlPanel panel{LinksOf(session), view, language};
  FakeHost host;
  Control control{session, panel, host, clock};
  EventFeed feed{control, session.presenter().changes()};
  // Guards events. Both are destroyed before feed, so a test that starts the feed's thread has to
  // stop it before the test ends, or a late call would touch members that are gone.
  std::mutex mutex;
  std::vector<json> events;
};

TEST(RemoteStateTest, WhatTheDeviceHasNotReportedIsNullAndTheRestIsFlat) {
  State state;
  const json before = StateJson(state);
  for (const char* field :
       {"model", "firmware", "resolution", "width", "source", "effect", "brightness", "mosaic_mode",
        "port", "line_held_by", "plan_current_time", "plan_next_status"}) {
    // The key must exist and hold null. Reading a missing key of a const json with [] is
    // undefined, so the test stops here instead of going on to the next line.
    ASSERT_TRUE(before.contains(field)) << field;
    EXPECT_TRUE(before[field].is_null()) << field << " = " << before[field];
  }
  for (const auto& [key, value] : before.items())
    EXPECT_FALSE(value.is_object() || value.is_array()) << key << " is not flat";

  state.link_up = true;
  state.connected = true;
  state.port = "/dev/ttyUSB0";
  state.device_id = 3;
  state.line_held_by = LineHolder::FastMosaic;
  // Codes come out as names and text: model_code 4 as "Tarvik-D", firmware_version 205 as "V2.05",
  // display_mode 3 as "POP", and the sources 6 and 7 below as "HDMI" and "SDI".
  state.device = {.resolution_index = 3,
                  .output_width = 1920,
                  .output_height = 1080,
                  .mosaic_mode = 2,
                  .model_code = 4,
                  .firmware_version = 205,
                  .brightness_level = 11,
                  .display_mode = 3};
  state.main_source = 6;
  state.second_source = 7;
  state.timer.running = true;
  state.timer.kinds = {true, false, false, true};
  // The next plan is left empty, which has to come out as a null plan_next_time and not as an
  // empty string.
  state.timer.current = {"10:00:00", "Cut", "HDMI", "done"};
  // The window's own texts, stray spaces and all, written while it showed Chinese.
  state.status_text = "请检查通讯 ";
  state.status_texts = {"请检查通讯 ", "Please check the communication"};
  const json after = StateJson(state);
  const json expected = json::parse(R"({
    "link_up": true, "link_lost": false, "connected": true, "port": "/dev/ttyUSB0",
    "device_id": 3, "line_held_by": "fast-mosaic", "model": "Tarvik-D", "firmware": "V2.05",
    "resolution": "1920x1080", "width": 1920, "height": 1080, "source": "HDMI",
    "second_source": "SDI", "effect": "POP", "brightness": 11, "mosaic_mode": 2,
    "timer_running": true, "timer_day": true, "timer_week": false, "timer_once": true,
    "plan_current_time": "10:00:00", "plan_current_value": "HDMI",
    "plan_current_status": "done", "plan_next_time": null, "status_text": "请检查通讯",
    "status_text_zh": "请检查通讯", "status_text_en": "Please check the communication"})");
  // Goes through the expected fields only, so the body may hold others, such as the signal of each
  // source, without failing here.
  for (const auto& [key, value] : expected.items())
    EXPECT_EQ(after[key], value) << key;
}

// The device tells the signal of the sources it shows only, a VGA background's in the second
// picture's flag; a source it did not tell of, and every source while no link is up, is null.
TEST_F(EventFeedTest, TheStateSaysTheSignalOfEachSourceTheLastStatusToldOf) {
  struct SignalCase {
    const char* name;
    StatusReport status;
    std::map<std::string, bool> told;  // the rest null
  };
  // The source numbers used are 0 for V1, 1 for V2, 2 for DP, 4 for VGA, 5 for DVI, 6 for HDMI and
  // 7 for SDI. In the PIP row second_source 6 comes with second_signal 1, yet HDMI must stay null
  // because pip_open is 1 and the second picture has no source. A signal left out of a row, as
  // DVI's is under POP, is expected as false.
  const SignalCase cases[] = {
      {"Cut on HDMI", {.display_mode = 0, .main_source = 6, .main_signal = 1}, {{"HDMI", true}}},
      {"Cut on VGA, its flag in the second byte",
       {.display_mode = 0, .main_source = 4, .main_signal = 1, .second_signal = 0},
       {{"VGA", false}}},
      {"POP of DVI and SDI",
       {.display_mode = 3, .main_source = 5, .second_source = 7, .second_signal = 1},
       {{"DVI", false}, {"SDI", true}}},
      {"PIP without its source",
       {.display_mode = 2,
        .main_source = 0,
        .second_source = 6,
        .pip_open = 1,
        .main_signal = 1,
        .second_signal = 1},
       {{"V1", true}}},
      {"Text on V2 over DP",
       {.display_mode = 4, .main_source = 1, .second_source = 2, .main_signal = 1},
       {{"V2", true}, {"DP", false}}},
  };
  for (const SignalCase& c : cases) {
    // The status goes through the presenter, whose Summary() works out the flags for each source;
    // link_up is then set by hand, as no link is ever opened here.
    session.presenter().ShowStatus(c.status, false);
    State state;
    state.link_up = true;
    state.device = session.presenter().Summary();
    const json body = StateJson(state);
    for (const char* source : {"V1", "V2", "VGA", "DP", "DVI", "HDMI", "SDI"}) {
      const auto told = c.told.find(source);
      // Null and false differ: false means that the device told of no signal, null that it told
      // nothing about this source.
      const json expected = told == c.told.end() ? json(nullptr) : json(told->second);
      EXPECT_EQ(body["signal_" + std::string(source)], expected) << c.name << ": " << source;
    }
    state.link_up = false;
    EXPECT_TRUE(StateJson(state)["signal_V1"].is_null() && StateJson(state)["signal_V2"].is_null())
        << c.name << " without a link";
  }
  // A lost link forgets them: the next link tells them anew.
  session.presenter().StopBlinking();
  // Reads the summary itself and not the JSON, where a missing link alone would already give null.
  // A flag of -1 means not told.
  for (std::int8_t flag : session.presenter().Summary().source_signals)
    EXPECT_EQ(flag, -1);
}

// A client learns from the program what the model takes; what only the link tells is null
// without one.
TEST(CapabilitiesTest, TheModelsChannelsAndTheListsEveryModelTakes) {
  struct ModelCase {
    bool link_up;
    std::uint8_t model_code;
    json model;
    json channels;
  };
  // Without a link the model and the channels are null even though a model code is set. With a
  // link, model 1 has 4 channels, and a code without a name, such as 0 or 9, gives a null model
  // but still 12 channels.
  const ModelCase cases[] = {
      {false, 1, nullptr, nullptr}, {true, 1, "Tarvik-A", 4}, {true, 2, "Tarvik-B", 12},
      {true, 4, "Tarvik-D", 12},    {true, 0, nullptr, 12},   {true, 9, nullptr, 12},
  };
  for (const ModelCase& c : cases) {
    State state;
    state.link_up = c.link_up;
    state.device.model_code = c.model_code;
    const json body = CapabilitiesJson(state);
    // The int{} makes a failure print the code as a number; a std::uint8_t would be streamed as a
    // character.
    EXPECT_EQ(body["model"], c.model) << int{c.model_code};
    EXPECT_EQ(body["channels"], c.channels) << int{c.model_code};
    EXPECT_EQ(body["link_up"], c.link_up);
  }
  // A State that no report has touched is enough here: the lists and the brightness range do not
  // depend on the device.
  const json body = CapabilitiesJson(State{});
  EXPECT_EQ(body["sources"], json::parse(R"(["V1","V2","VGA","DP","DVI","HDMI","SDI"])"));
  EXPECT_EQ(body["effects"], json::parse(R"(["Cut","Fade","PIP","POP","Text"])"));
  EXPECT_EQ(body["mosaic_modes"], json::parse("[0,1,2]"));
  EXPECT_EQ(body["brightness"], json::parse(R"({"min":0,"max":16})"));
  // Every source it names is one a command takes.
  for (const json& source : body["sources"])
    EXPECT_TRUE(SourceOfName(source.get<std::string>())) << source;
}

TEST_F(EventFeedTest, TheStateSaysWhatTheInterlockOffersAndTheStatusLineWithoutItsSpaces) {
  struct OfferCase {
    const char* name;
    StatusReport status;
    bool pip, pop, text;
  };
  // The last three values are the offers expected for PIP, POP and Text. PIP is offered except
  // under Text, and Text only under Cut and Text. POP is offered under POP itself and under PIP
  // once that has its source, which pip_open 1 says it lacks.
  const OfferCase cases[] = {
      {"Cut", {.display_mode = 0, .main_source = 6}, true, false, true},
      {"PIP without its source", {.display_mode = 2, .pip_open = 1}, true, false, false},
      {"PIP with its source", {.display_mode = 2, .second_source = 5}, true, true, false},
      {"POP", {.display_mode = 3, .second_source = 5}, true, true, false},
      {"Text", {.display_mode = 4}, false, false, true},
  };
  for (const OfferCase& c : cases) {
    session.presenter().ShowStatus(c.status, false);
    const State state = control.CurrentState();
    EXPECT_EQ(state.pip_offered, c.pip) << c.name;
    EXPECT_EQ(state.pop_offered, c.pop) << c.name;
    EXPECT_EQ(state.text_offered, c.text) << c.name;
  }
  // Setting one offer of the three shows that each field of the body follows its own flag.
  State shown;
  shown.link_up = true;
  shown.pop_offered = true;
  const json body = StateJson(shown);
  EXPECT_EQ(body["pip_offered"], false);
  EXPECT_EQ(body["pop_offered"], true);
  EXPECT_EQ(body["text_offered"], false);

  // Spaces and tabs go from both ends while those between words stay, and a text of nothing but
  // spaces becomes empty.
  const std::pair<const char*, const char*> texts[] = {
      {"Successful ", "Successful"}, {"  ", ""}, {" Link lost, retrying\t", "Link lost, retrying"}};
  for (const auto& [text, trimmed] : texts) {
    session.presenter().ShowLinkResult(text, TransactResult::Replied);
    EXPECT_EQ(control.CurrentState().status_text, trimmed) << '"' << text << '"';
  }
}

TEST_F(EventFeedTest, ASubscriberGetsTheWholeStateFirstThenEachChange) {
  // The whole state arrives during Subscribe itself, with no look made and no thread started. Its
  // "changed" list has as many entries as the state has fields, so a client can treat the first
  // event like a later one.
  Subscribe();
  std::vector<json> first = Events();
  ASSERT_EQ(first.size(), 1u);
  EXPECT_EQ(first[0]["event"], "state");
  EXPECT_EQ(first[0]["changed"].size(), StateJson(control.CurrentState()).size());

  feed.Look();  // the first look only learns the state
  Events();
  Report({.display_mode = 0, .main_source = 6, .second_source = 0, .main_signal = 1});
  std::vector<json> changed = Events();
  ASSERT_EQ(changed.size(), 1u);
  EXPECT_EQ(changed[0]["event"], "state");
  EXPECT_EQ(changed[0]["source"], "HDMI");
  EXPECT_EQ(changed[0]["effect"], "Cut");
  EXPECT_NE(std::find(changed[0]["changed"].begin(), changed[0]["changed"].end(), "source"),
            changed[0]["changed"].end());

  // The same report again changes nothing: nobody hears of it.
  Report({.display_mode = 0, .main_source = 6, .second_source = 0, .main_signal = 1});
  EXPECT_TRUE(Events().empty());
}

// The feed's thread sleeps with no time-out: a change wakes it at once, a report that changes
// nothing leaves it asleep, and the stop ends it.
TEST_F(EventFeedTest, ItsThreadWakesForAChangeAndEndsAtTheStop) {
  // This look teaches the feed the state before its thread starts. The first status shown after
  // the start repeats it, so the second one, with display_mode 1, is the only change and must be
  // told as "Fade".
  Report({.display_mode = 0, .main_source = 6, .main_signal = 1});
  Subscribe();
  Events();
  feed.Start();
  // Goes to the presenter directly and not through Report(), which would look on the test's own
  // thread and hide whether the feed's thread woke.
  session.presenter().ShowStatus({.display_mode = 0, .main_source = 6, .main_signal = 1}, false);
  session.presenter().ShowStatus({.display_mode = 1, .main_source = 6, .main_signal = 1}, false);
  std::vector<json> heard;
  // Each poll drains the list, so the events are gathered in heard; the loop below can then check
  // the ones that came before the last.
  EXPECT_TRUE(::tarvik::testing::Eventually([&] {
    for (json& event : Events())
      heard.push_back(std::move(event));
    return !heard.empty() && heard.back()["effect"] == "Fade";
  }));
  for (const json& event : heard)
    EXPECT_EQ(event["effect"], "Fade") << "a report that changed nothing was told: " << event;
  feed.Stop();
  // A real change, back to Cut, that no one may tell any more. Nothing waits here, so the thread
  // has to be finished by the time Stop() returns.
  session.presenter().ShowStatus({.display_mode = 0, .main_source = 6, .main_signal = 1}, false);
  EXPECT_TRUE(Events().empty());
}

TEST_F(EventFeedTest, LinkTimerAndCommandEventsComeBesideTheState) {
  Subscribe();
  feed.Look();
  Events();
  session.presenter().ShowConnected(true);
  host.SetTimer({.running = true,
                 .kinds = {true, true, true, true},
                 .current = {},
                 .next = {},
                 .carried_out = 1});
  session.presenter().changes().Notify();
  // One look takes in both the connection and the timer, and gives two events in a fixed order:
  // the state first, then the timer.
  feed.Look();
  std::vector<std::string> kinds;
  for (const json& event : Events())
    kinds.push_back(event["event"]);
  EXPECT_EQ(kinds, (std::vector<std::string>{"state", "timer"}));

  // A command refused at once is still an event: whoever watches sees what was tried, and a
  // client tells its own by the id it gave, which its answer carries too.
  Call call = SourceCall(SourceCode::SDI);
  call.id = "cue-7";
  Reply answer;
  // The link was never opened, so the command is refused before Run returns. That is why the event
  // and the answer can be checked straight away, without a wait.
  control.Run(call, [&answer](Reply reply) { answer = std::move(reply); });
  const std::vector<json> command = Events();
  ASSERT_EQ(command.size(), 1u);
  EXPECT_EQ(command[0]["event"], "command");
  EXPECT_EQ(command[0]["verb"], "source");
  EXPECT_EQ(command[0]["source"], "SDI");
  EXPECT_EQ(command[0]["code"], "link-down");
  EXPECT_EQ(command[0]["id"], "cue-7");
  EXPECT_EQ(answer.Body()["id"], "cue-7");
  EXPECT_EQ(answer.code, "link-down");
  // Without an id none is made up; a read of the state or the capabilities is no command.
  control.Run(SourceCall(SourceCode::SDI), [](Reply) {});
  Call read;
  read.verb = Verb::Capabilities;
  read.id = "read";
  control.Run(read, [&answer](Reply reply) { answer = std::move(reply); });
  // Two calls were run but one event is expected, that of the source command without an id. The
  // read of the capabilities shows its id in its answer only.
  const std::vector<json> after = Events();
  ASSERT_EQ(after.size(), 1u);
  EXPECT_FALSE(after[0].contains("id"));
  EXPECT_EQ(answer.Body()["id"], "read");
  EXPECT_TRUE(answer.Body()["sources"].is_array());
}

TEST_F(EventFeedTest, AnUnsubscribedClientHearsNothingMore) {
  const int subscription = Subscribe();
  EXPECT_EQ(feed.Subscribers(), 1);
  feed.Unsubscribe(subscription);
  // Drops the state event that Subscribe delivered, which would otherwise be taken for one heard
  // after Unsubscribe.
  Events();
  Report({.display_mode = 1, .main_source = 5});
  EXPECT_TRUE(Events().empty());
  EXPECT_EQ(feed.Subscribers(), 0);
}

// A subscriber that blocks (a log writing to a stalled pipe) holds up only the thread that calls
// it, and once Unsubscribe has returned it is never called again.
TEST_F(EventFeedTest, ASubscriberThatBlocksHoldsUpNoOtherPublisherAndEndsBeforeUnsubscribeReturns) {
  using namespace std::chrono_literals;
  ::tarvik::testing::Gate gate;
  std::atomic<int> calls{0};
  std::atomic<bool> in_call{false};
  // Subscribed before the recording subscriber, so a publisher reaches this one first. It is also
  // called with the state on subscribing; only a "stall" event enters the gate, and other events
  // are counted and return at once.
  const int stalled = feed.Subscribe([&](const json& event) {
    ++calls;
    if (event.value("event", "") != "stall") return;
    in_call = true;
    gate.Hold();
    in_call = false;
  });
  Subscribe();
  feed.Look();  // the first look only learns the state
  Events();
  auto stalling = std::async(std::launch::async, [&] { feed.Publish({{"event", "stall"}}); });
  // Goes on only once the subscriber is inside its call; otherwise the publisher and the
  // Unsubscribe below might run before anything is blocked.
  ASSERT_TRUE(gate.WaitUntilEntered());

  // Another publisher and a look at the state get through meanwhile.
  auto other = std::async(std::launch::async, [&] {
    // Tries both ways to an event, a direct Publish and a look that finds a change; they give the
    // "layout" and the "state" that are heard before "stall".
    feed.Publish({{"event", "layout"}});
    Report({.display_mode = 1, .main_source = 5});
  });
  // The two outcomes are kept and tested after the gate is open. Leaving the test here would hang
  // it, since the destructor of a future from std::async waits for its thread, and the stalled one
  // is still held at the gate.
  const bool through = other.wait_for(2s) == std::future_status::ready;
  // Unsubscribe is meant to block while the call is held, so it needs a thread of its own. Still
  // waiting after 50 ms is the outcome wanted, so a passing run spends that time here.
  auto unsubscribing = std::async(std::launch::async, [&] { feed.Unsubscribe(stalled); });
  const bool waited = unsubscribing.wait_for(50ms) == std::future_status::timeout;
  gate.Open();
  stalling.get();
  other.get();
  unsubscribing.get();
  EXPECT_TRUE(through) << "a blocked subscriber held up another publisher";
  EXPECT_TRUE(waited) << "Unsubscribe returned while its subscriber was still being called";
  EXPECT_FALSE(in_call);
  std::vector<std::string> heard;
  for (const json& event : Events())
    heard.push_back(event["event"]);
  // The stalled publisher reaches the other subscriber last, once its stalled call has returned.
  EXPECT_EQ(heard, (std::vector<std::string>{"layout", "state", "stall"}));

  // The three threads have ended by now, so only the two steps below could raise the count: a
  // direct Publish and a look that finds a change.
  const int before = calls;
  feed.Publish({{"event", "layout"}});
  Report({.display_mode = 0, .main_source = 6});
  EXPECT_EQ(calls, before);
}

}  // namespace
}  // namespace tarvik::remote
