/*
 * Checks how remote calls turn into frames on the device's line and which reply each outcome
 * brings, from success through refusal, replacement and a full queue to silence. A call enters
 * through `RunCall`, which blocks for its reply, or `Send`, which hands back a future. The tests
 * then compare the reply with the frames recorded by the port. Timing is controlled by a gate that
 * stops one exchange midway, so queueing can be observed while the line is busy. A hook must be in
 * place before the request it is to stop, and the gate must open before a test collects replies
 * that depend on that exchange.
 */
#include "remote/remote_control.h"

#include <gtest/gtest.h>

#include <future>
#include <string>
#include <thread>

#include "app/main_window_ids.h"
#include "app/main_window_texts.h"
#include "link/commands.h"
#include "tests/remote/remote_fixture.h"

namespace tarvik::remote {
namespace {

using namespace std::chrono_literals;
using ::tarvik::testing::Bytes;
using ::tarvik::testing::Eventually;
using ::tarvik::testing::ReplyBytes;
using ::tarvik::testing::StatusBytes;
using testing::EffectCall;
using testing::NumberCall;
using testing::RemoteFixture;
using testing::SourceCall;

// The inherited fixture serves a test that needs one link. Tests that loop over cases build a
// local `RemoteFixture` for each case instead, so queue, state and written frames start afresh.
class RemoteControlTest : public ::testing::Test, public RemoteFixture {
 protected:
  // HDMI held inside its exchange until the gate opens, and DVI waiting behind it; their
  // replies to come.
  std::pair<std::future<std::optional<Reply>>, std::future<std::optional<Reply>>>
  HoldHdmiAndQueueDvi() {
    // The hook goes in before the call starts. Otherwise the HDMI request could pass through
    // before anything was there to stop it.
    HoldNext(SelectSourceByte(SourceCode::HDMI));
    auto first =
        std::async(std::launch::async, [this] { return RunCall(SourceCall(SourceCode::HDMI)); });
    // A second future that is not valid tells the caller that the set-up failed, which is why
    // callers assert `waiting.valid()` before going on.
    if (!gate.WaitUntilEntered()) return {std::move(first), std::future<std::optional<Reply>>()};
    auto waiting =
        std::async(std::launch::async, [this] { return RunCall(SourceCall(SourceCode::DVI)); });
    // HDMI is already on the line and is not counted, so a count of 1 means that DVI has arrived
    // in the queue.
    if (!Eventually([this] { return control.Waiting() == 1; })) {
      return {std::move(first), std::future<std::optional<Reply>>()};
    }
    return {std::move(first), std::move(waiting)};
  }

  // Carries out `call` without waiting; its reply to come.
  std::future<Reply> Send(const Call& call) {
    // A `std::promise` cannot be copied, so the callback shares it through a pointer. This also
    // keeps it alive after `Send` has returned. The callback must run once only, because a second
    // `set_value` would throw.
    auto promise = std::make_shared<std::promise<Reply>>();
    std::future<Reply> reply = promise->get_future();
    control.Run(call, [promise](Reply r) { promise->set_value(std::move(r)); });
    return reply;
  }

  // The command sender kept off the line: a poll held inside its exchange until the gate opens.
  bool HoldAPoll() {
    // No call is made here. The hold relies on the identity query that a connected link sends by
    // itself, so connect first and assert the result.
    HoldNext(command::kIdentityQuery);
    return gate.WaitUntilEntered();
  }

  // The commands written, each as its command byte and parameter, in the order they went out.
  std::vector<std::pair<int, int>> CommandsWritten() const {
    std::vector<std::pair<int, int>> sent;
    for (const auto& written : port.Writes()) {
      const std::uint8_t kind = written.frame[2];
      // Polls go out at moments the tests do not control, so they are left out. What remains is an
      // order that can be compared exactly.
      if (kind != command::kStatusQuery && kind != command::kIdentityQuery) {
        sent.emplace_back(kind, written.frame[3]);
      }
    }
    return sent;
  }

  // Holds the first request with `command_byte` inside its exchange until the gate opens.
  void HoldNext(std::uint8_t command_byte) {
    // The flag is atomic and shared, so every copy of the hook sees the same value.
    // `exchange(true)` returns the old value, so the first match finds false and stops at the
    // gate, while later matches find true and pass.
    device.OnRequest([this, command_byte, held = std::make_shared<std::atomic<bool>>(false)](
                         const DeviceFrame& request) {
      // The byte is compared first, so a request of another kind does not use up the single hold.
      if (request[2] == command_byte && !held->exchange(true)) gate.Hold();
    });
  }
};

// One answer from the device and the reply it must lead to. A `retry_after_s` of 0 stands for a
// reply that suggests no retry; of these cases only the busy device gives a delay.
struct AnswerCase {
  const char* name;
  std::optional<Bytes> answer;  // none: silence
  int status;
  const char* code;
  int retry_after_s;
};

TEST_F(RemoteControlTest, ACommandIsAnsweredWithWhatTheDeviceDid) {
  const std::uint8_t hdmi = SelectSourceByte(SourceCode::HDMI);
  const AnswerCase cases[] = {
      {"answered", ReplyBytes(kDeviceId, hdmi, {}), 200, "ok", 0},
      {"busy", ReplyBytes(kDeviceId, hdmi, Bytes(9, 0xFF)), 503, "device-busy", 1},
      {"silent", std::nullopt, 504, "no-reply", 0},
  };
  for (const AnswerCase& c : cases) {
    // A fresh fixture for each case keeps the count of HDMI frames at 1. With a shared one, the
    // second case would already see 2.
    RemoteFixture fixture;
    ASSERT_TRUE(fixture.Connect()) << c.name;
    fixture.device.AnswerCommands(c.answer);
    const std::optional<Reply> reply = fixture.RunCall(SourceCall(SourceCode::HDMI));
    ASSERT_TRUE(reply.has_value()) << c.name;
    EXPECT_EQ(reply->status, c.status) << c.name << ": " << reply->Body().dump();
    EXPECT_EQ(reply->code, c.code) << c.name;
    EXPECT_EQ(reply->retry_after_s, c.retry_after_s) << c.name;
    // The reply comes once the frame has been on the wire, never before.
    EXPECT_EQ(fixture.Written(hdmi), 1) << c.name;
    // The detail holds the reply as hex text. Eight characters cover three bytes of two digits and
    // the two spaces between them.
    if (c.status == 200) {
      EXPECT_EQ(reply->detail["reply"].get<std::string>().substr(0, 8), "7a 01 17") << c.name;
    }
  }
}

// A command is answered the moment its own reply is read, while the status query that follows
// it in the same turn is still held on the line. The answer names what was applied, and the state
// shows it at once; the next identity report confirms or corrects it (this device keeps
// brightness 8 and Mode0).
TEST_F(RemoteControlTest, ACommandIsAnsweredOnItsOwnReplyWithWhatWasApplied) {
  // The two `_then` values are what the state must show after the reply but before the next
  // identity report. Setting brightness 9 gives 9 at first, and 8 again once the device has
  // reported.
  struct Case {
    const char* name;
    Call call;
    const char* field;
    nlohmann::json applied;
    int brightness_then;
    int mosaic_mode_then;
  };
  const Case cases[] = {
      {"source", SourceCall(SourceCode::HDMI), "source", "HDMI", 8, 0},
      {"brightness", NumberCall(Verb::Brightness, 9), "level", 9, 9, 0},
      {"mosaic mode", NumberCall(Verb::MosaicMode, 1), "mode", 1, 8, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RemoteFixture fixture;
    ASSERT_TRUE(fixture.Connect());
    // The hook has two steps: a command arms it, and the next status query disarms it and stops at
    // the gate. Stopping at any status query could block a poll ahead of the command, which would
    // then never get onto the line. Identity queries pass in either state.
    fixture.device.OnRequest([&fixture, commanded = std::make_shared<std::atomic<bool>>(false)](
                                 const DeviceFrame& request) {
      const std::uint8_t kind = request[2];
      if (kind != command::kStatusQuery && kind != command::kIdentityQuery) {
        *commanded = true;
      } else if (kind == command::kStatusQuery && commanded->exchange(false)) {
        fixture.gate.Hold();
      }
    });
    // The gate is still shut when this returns. A reply that waited for the whole turn to finish
    // would not arrive here.
    const std::optional<Reply> reply = fixture.RunCall(c.call);
    ASSERT_TRUE(reply.has_value()) << "not answered while its status query was held";
    EXPECT_EQ(reply->code, "ok");
    EXPECT_EQ(reply->detail[c.field], c.applied) << reply->Body().dump();
    // Read this before the gate opens, since a later identity report puts the device's own values
    // back.
    const DeviceSummary shown = fixture.control.CurrentState().device;
    EXPECT_EQ(shown.brightness_level, c.brightness_then);
    EXPECT_EQ(shown.mosaic_mode, c.mosaic_mode_then);
    EXPECT_TRUE(fixture.gate.WaitUntilEntered()) << "the status query follows in the same turn";
    fixture.gate.Open();
    EXPECT_TRUE(Eventually([&fixture] {
      const DeviceSummary reported = fixture.control.CurrentState().device;
      return reported.brightness_level == 8 && reported.mosaic_mode == 0;
    }));
  }
}

// Each case gives the device a status that makes the requested mode or source unacceptable, then
// expects 422 with the name of the rule. For POP, display mode 0 leads to `enter-pip-first`, while
// mode 2 with the PIP flag at 1 gets past that rule and meets `mode-interlock`.
TEST_F(RemoteControlTest, ThePanelsRulesRefuseAsTheyRefuseAPress) {
  struct RuleCase {
    const char* name;
    Bytes status;  // bytes 3 to 11 of the device's status reply
    Call call;
    const char* rule;
  };
  // Status data: display mode, main source, second source, PIP open, text open, signals.
  const RuleCase cases[] = {
      {"Text over PIP", {2, 6, 5, 0, 0, 1, 1}, EffectCall(DisplayMode::Text), "exit-pip-first"},
      {"PIP over Text", {4, 6, 5, 0, 0, 1, 1}, EffectCall(DisplayMode::PIP), "exit-text-first"},
      {"POP without PIP", {0, 6, 0, 0, 0, 1, 0}, EffectCall(DisplayMode::POP), "enter-pip-first"},
      {"POP before PIP has a source",
       {2, 6, 5, 1, 0, 1, 0},
       EffectCall(DisplayMode::POP),
       "mode-interlock"},
      // HDMI and DVI share a group: the device cannot switch while both are shown.
      {"source in PIP of one group",
       {2, 6, 5, 0, 0, 1, 1},
       SourceCall(SourceCode::V1),
       "not-workable"},
  };
  for (const RuleCase& c : cases) {
    RemoteFixture fixture;
    // Set before connecting, so that the link learns this status first and the rules have it to
    // judge by when the call comes.
    fixture.device.AnswerStatus(StatusBytes(kDeviceId, c.status));
    ASSERT_TRUE(fixture.Connect()) << c.name;
    // Connecting has already written frames, so only those from this index on can be blamed on the
    // call.
    const std::size_t written = fixture.port.Writes().size();
    const std::optional<Reply> reply = fixture.RunCall(c.call);
    ASSERT_TRUE(reply.has_value()) << c.name;
    EXPECT_EQ(reply->status, 422) << c.name << ": " << reply->Body().dump();
    EXPECT_EQ(reply->code, "refused") << c.name;
    EXPECT_EQ(reply->detail["rule"], c.rule) << c.name;
    EXPECT_FALSE(reply->message.empty()) << c.name;
    // The size is read again on each pass because polls go on while the loop runs. They are
    // allowed; any other command byte fails the case.
    for (std::size_t i = written; i < fixture.port.Writes().size(); ++i) {
      const std::uint8_t kind = fixture.port.Writes()[i].frame[2];
      EXPECT_TRUE(kind == command::kStatusQuery || kind == command::kIdentityQuery)
          << c.name << ": a refused press put " << int{kind} << " on the wire";
    }
  }
}

TEST_F(RemoteControlTest, NoLinkOrAHolderOfTheLineAnswersAtOnceAndSendsNothing) {
  {
    // Runs before `Connect`, as this part needs a link that is down.
    const std::optional<Reply> reply = RunCall(SourceCall(SourceCode::HDMI));
    ASSERT_TRUE(reply.has_value());
    EXPECT_EQ(reply->status, 503);
    EXPECT_EQ(reply->code, "link-down");
  }
  ASSERT_TRUE(Connect());
  const std::uint8_t hdmi = SelectSourceByte(SourceCode::HDMI);
  {
    // The lease ends with this block. It has to be gone before the timer takes the line, or the
    // next reply would not name the timer as holder.
    const LineLease dialog = session.TakeLine(LineHolder::MosaicSetup);
    const std::optional<Reply> reply = RunCall(SourceCall(SourceCode::HDMI));
    ASSERT_TRUE(reply.has_value());
    EXPECT_EQ(reply->status, 409);
    EXPECT_EQ(reply->code, "line-held");
    EXPECT_EQ(reply->detail["held_by"], "mosaic-setup");
  }
  LineLease timer = session.TakeLine(LineHolder::Timer);
  const std::optional<Reply> reply = RunCall(NumberCall(Verb::Brightness, 4));
  ASSERT_TRUE(reply.has_value());
  EXPECT_EQ(reply->detail["held_by"], "timer");
  timer.Release();
  // Counted after the last lease is released, so neither of the refused commands has reached the
  // wire by then.
  EXPECT_EQ(Written(hdmi), 0);
  EXPECT_EQ(Written(command::kSetBrightness), 0);
}

// Covers replacement in the queue, behind a command that is already on the line. The replaced
// level gets 409, while the source on the line and the newer level both end with 200.
TEST_F(RemoteControlTest, ACommandReplacedBeforeItWasSentIsAnsweredSuperseded) {
  ASSERT_TRUE(Connect());
  HoldNext(SelectSourceByte(SourceCode::HDMI));
  auto first =
      std::async(std::launch::async, [this] { return RunCall(SourceCall(SourceCode::HDMI)); });
  ASSERT_TRUE(gate.WaitUntilEntered());
  // An encoder turned fast: three levels while the line carries the source.
  auto dim =
      std::async(std::launch::async, [this] { return RunCall(NumberCall(Verb::Brightness, 3)); });
  // The first level must be queued before the second one starts. The two calls run on separate
  // threads, and without this wait either could arrive first and be the one replaced.
  ASSERT_TRUE(Eventually([this] { return control.Waiting() == 1; }));
  auto dimmer =
      std::async(std::launch::async, [this] { return RunCall(NumberCall(Verb::Brightness, 2)); });
  // Collected while the gate is shut, which shows that a replaced command is answered without
  // waiting for the line.
  const std::optional<Reply> replaced = dim.get();
  ASSERT_TRUE(replaced.has_value());
  EXPECT_EQ(replaced->status, 409);
  EXPECT_EQ(replaced->code, "superseded");
  gate.Open();
  EXPECT_EQ(first.get()->status, 200);
  EXPECT_EQ(dimmer.get()->status, 200);
  // Only the latest level went out.
  std::vector<int> levels;
  for (const auto& written : port.Writes()) {
    if (written.frame[2] == command::kSetBrightness) levels.push_back(written.frame[3]);
  }
  // The frame carries twice the level, so level 2 goes out as 4. A 6 in this list would mean that
  // the replaced level 3 had been sent too.
  EXPECT_EQ(levels, std::vector<int>{4});
}

// Both calls come from this one thread through `Send`, which fixes their order of arrival. With
// two async calls the order would be left to chance.
TEST_F(RemoteControlTest, CommandsOfDifferentVerbsGoOutInTheOrderTheyCameEachAnswered) {
  ASSERT_TRUE(Connect());
  const std::size_t before = CommandsWritten().size();
  ASSERT_TRUE(HoldAPoll());
  // A cue's two messages, while the line is busy with a poll.
  std::future<Reply> source = Send(SourceCall(SourceCode::HDMI));
  std::future<Reply> level = Send(NumberCall(Verb::Brightness, 9));
  gate.Open();
  // A bounded wait turns a lost reply into a failed assertion, where a bare `get` would hang the
  // run.
  ASSERT_EQ(source.wait_for(5s), std::future_status::ready);
  ASSERT_EQ(level.wait_for(5s), std::future_status::ready);
  EXPECT_EQ(source.get().code, "ok");
  EXPECT_EQ(level.get().code, "ok");
  const std::vector<std::pair<int, int>> sent = CommandsWritten();
  // A source is chosen by the command byte itself and has parameter 0, while brightness 9 travels
  // as 18. Only the frames after `before` are compared.
  EXPECT_EQ(std::vector(sent.begin() + static_cast<std::ptrdiff_t>(before), sent.end()),
            (std::vector<std::pair<int, int>>{{SelectSourceByte(SourceCode::HDMI), 0},
                                              {command::kSetBrightness, 18}}));
}

TEST_F(RemoteControlTest, ALevelStillInTheSlotIsSupersededByTheNextLevel) {
  ASSERT_TRUE(Connect());
  ASSERT_TRUE(HoldAPoll());
  std::future<Reply> first = Send(NumberCall(Verb::Brightness, 3));
  // Waits until level 3 has left the queue for the session's pending slot. Without this the test
  // might replace it in the queue, which is a different path from the one meant here.
  ASSERT_TRUE(Eventually([this] { return session.pending().Peek().has_value(); }));
  std::future<Reply> last = Send(NumberCall(Verb::Brightness, 2));
  // Answered at once, before anything is sent.
  ASSERT_EQ(first.wait_for(5s), std::future_status::ready);
  EXPECT_EQ(first.get().code, "superseded");
  gate.Open();
  ASSERT_EQ(last.wait_for(5s), std::future_status::ready);
  EXPECT_EQ(last.get().code, "ok");
  // One brightness frame in all, and its parameter 4 is level 2 doubled, so level 3 was dropped
  // from the slot unsent.
  EXPECT_EQ(Written(command::kSetBrightness), 1);
  EXPECT_EQ(CommandsWritten().back(), (std::pair<int, int>{command::kSetBrightness, 4}));
}

TEST_F(RemoteControlTest, TheQueueIsShortAndOneCommandBeyondItIsAnsweredAtOnce) {
  ASSERT_TRUE(Connect());
  const std::size_t before = CommandsWritten().size();
  ASSERT_TRUE(HoldAPoll());
  std::vector<std::future<Reply>> replies;
  std::vector<std::pair<int, int>> expected;
  replies.push_back(Send(SourceCall(SourceCode::DVI)));
  expected.emplace_back(SelectSourceByte(SourceCode::DVI), 0);
  // DVI has to be in the pending slot before the loop starts. It then takes no place in the queue,
  // and exactly `kQueueLength` further commands fit.
  ASSERT_TRUE(Eventually([this] { return session.pending().Peek().has_value(); }));
  // Levels and modes in turn: none takes the place of the one before it.
  for (std::size_t i = 0; i < Control::kQueueLength; ++i) {
    // Each value serves one level and one mode: `i` = 2 gives brightness 1, sent as 2, and `i` = 3
    // gives mosaic mode 1. The remainder by 3 keeps the mode within 0 to 2 however long the queue
    // is.
    const int value = static_cast<int>(i / 2);
    if (i % 2 == 0) {
      replies.push_back(Send(NumberCall(Verb::Brightness, value)));
      expected.emplace_back(command::kSetBrightness, 2 * value);
    } else {
      replies.push_back(Send(NumberCall(Verb::MosaicMode, value % 3)));
      expected.emplace_back(SetMosaicModeByte(value % 3), 0);
    }
  }
  EXPECT_EQ(control.Waiting(), Control::kQueueLength);
  // The refusal must arrive with the gate shut, so it cannot depend on a place becoming free. Its
  // retry delay of 1 second marks the condition as a passing one.
  std::future<Reply> beyond = Send(SourceCall(SourceCode::V1));
  ASSERT_EQ(beyond.wait_for(5s), std::future_status::ready) << "the gate is still shut";
  const Reply full = beyond.get();
  EXPECT_EQ(full.status, 503);
  EXPECT_EQ(full.code, "queue-full");
  EXPECT_EQ(full.retry_after_s, 1);
  gate.Open();
  // Every accepted command must still succeed after the overflow, and the frames below must match
  // their order of arrival. The refused V1 is not among them.
  for (std::future<Reply>& reply : replies) {
    ASSERT_EQ(reply.wait_for(5s), std::future_status::ready);
    EXPECT_EQ(reply.get().code, "ok");
  }
  const std::vector<std::pair<int, int>> sent = CommandsWritten();
  EXPECT_EQ(std::vector(sent.begin() + static_cast<std::ptrdiff_t>(before), sent.end()), expected);
}

TEST_F(RemoteControlTest, ACommandStillWaitingIsTakenBackWhenADialogTakesTheLineOrTimeRunsOut) {
  ASSERT_TRUE(Connect());
  auto [first, waiting] = HoldHdmiAndQueueDvi();
  ASSERT_TRUE(waiting.valid());
  // The Program dialog asks for the line while the source is on it.
  auto dialog =
      std::async(std::launch::async, [this] { return session.TakeLine(LineHolder::Program); });
  // The new holder is visible while the old exchange is still unfinished. Taking back must wait
  // for this, since the holder is what the waiting command is judged by.
  ASSERT_TRUE(Eventually([this] { return session.LineHolderNow() == LineHolder::Program; }));
  // The clock has not been moved, so it is the dialog holding the line, not the deadline, that
  // takes DVI back.
  control.TakeBackOverdue();
  const std::optional<Reply> taken_back = waiting.get();
  ASSERT_TRUE(taken_back.has_value());
  EXPECT_EQ(taken_back->status, 409);
  EXPECT_EQ(taken_back->detail["held_by"], "program");
  gate.Open();
  EXPECT_EQ(first.get()->status, 200);
  // The lease is collected only after the gate has opened and is released at once. DVI must stay
  // unsent, as it has already been answered.
  dialog.get().Release();
  EXPECT_EQ(Written(SelectSourceByte(SourceCode::DVI)), 0);
}

TEST_F(RemoteControlTest, ACommandNotTakenBeforeItsDeadlineIsAnsweredNotSent) {
  ASSERT_TRUE(Connect());
  auto [first, waiting] = HoldHdmiAndQueueDvi();
  ASSERT_TRUE(waiting.valid());
  // With no time passed and no holder on the line, this call must leave the command in the queue.
  control.TakeBackOverdue();
  EXPECT_EQ(control.Waiting(), 1u) << "taken back before its deadline";
  // Moves the test's clock by exactly the deadline without real waiting. A command that has waited
  // this long already counts as overdue.
  time.Advance(Control::kTakeDeadlineMs);
  control.TakeBackOverdue();
  const std::optional<Reply> reply = waiting.get();
  ASSERT_TRUE(reply.has_value());
  EXPECT_EQ(reply->status, 504);
  // A silent device also gives 504, so the code is what tells a caller that this command never
  // went out.
  EXPECT_EQ(reply->code, "not-sent");
  gate.Open();
  first.get();
}

TEST_F(RemoteControlTest, TheProgramsVerbsGoToTheHostAndStateIsTheWholeState) {
  ASSERT_TRUE(Connect());
  Call start;
  start.verb = Verb::TimerStart;
  start.kinds = TimerKinds{true, false, true, false};
  // The host's reply must come back to the caller unchanged, including a refusal. The call is
  // still recorded, which is why `timer/start` heads the list below.
  host.SetReply(Reply::Error(422, "no-kind-ticked", "tick a kind first"));
  const std::optional<Reply> refused = RunCall(start);
  EXPECT_EQ(refused->code, "no-kind-ticked");
  EXPECT_EQ(host.StartedWith(), start.kinds);
  host.SetReply(Reply{});
  for (Verb verb : {Verb::Connect, Verb::Disconnect, Verb::TimerStop}) {
    Call call;
    call.verb = verb;
    EXPECT_EQ(RunCall(call)->status, 200);
  }
  EXPECT_EQ(host.Calls(),
            (std::vector<std::string>{"timer/start", "connect", "disconnect", "timer/stop"}));

  Call state;
  state.verb = Verb::State;
  const std::optional<Reply> reply = RunCall(state);
  ASSERT_TRUE(reply.has_value());
  EXPECT_EQ(reply->detail["link_up"], true);
  EXPECT_EQ(reply->detail["model"], "Tarvik-B");
  EXPECT_EQ(reply->detail["source"], "HDMI");
  EXPECT_EQ(reply->detail["port"], "COM1");
}

TEST_F(RemoteControlTest, TheDeviceIdIsChosenAsInTheGroupAndSetIdGivesItToTheDevice) {
  ASSERT_TRUE(Connect());
  // The id chosen: the frames go to it, the list and the radios show it.
  const std::optional<Reply> chosen = RunCall(NumberCall(Verb::DeviceId, 9));
  ASSERT_TRUE(chosen.has_value());
  EXPECT_EQ(chosen->status, 200) << chosen->Body().dump();
  EXPECT_EQ(session.device_id(), 9);
  // The list counts from zero, so id 9 is entry 8.
  EXPECT_EQ(view.Get(main_window::kDeviceIdList).selected, 8);
  EXPECT_FALSE(view.IsChecked(main_window::kDeviceIdRadio1));
  // The change shows on the wire only with the next frame written, so this waits for one whose
  // address byte is 9.
  ASSERT_TRUE(Eventually([this] { return port.Writes().back().frame[1] == 9; }));

  // Set ID: to id 0, carrying the id chosen; the device's '#' names the id the link follows.
  device.AnswerCommands(ReplyBytes(9, command::kSetDeviceId, {9}));
  Call set_id;
  set_id.verb = Verb::SetId;
  const std::optional<Reply> set = RunCall(set_id);
  ASSERT_TRUE(set.has_value());
  EXPECT_EQ(set->status, 200) << set->Body().dump();
  // Stays empty if no Set ID frame was written, and holds the last one if there were several. Byte
  // 1 is the address and byte 3 the id being given.
  std::optional<DeviceFrame> sent;
  for (const auto& written : port.Writes()) {
    if (written.frame[2] == command::kSetDeviceId) sent = written.frame;
  }
  ASSERT_TRUE(sent.has_value());
  EXPECT_EQ((*sent)[1], 0);
  EXPECT_EQ((*sent)[3], 9);
  EXPECT_EQ(session.device_id(), 9);
}

TEST_F(RemoteControlTest, TheDeviceIdAndSetIdAreRefusedAsTheWindowRefusesThem) {
  // A port never opened: Set ID says so with the window's notice and sends nothing.
  Call set_id;
  set_id.verb = Verb::SetId;
  // Runs before `Connect`. A source call in this state gets 503 `link-down`, but Set ID follows
  // the window's own rule and gets 422 with its text.
  const std::optional<Reply> closed = RunCall(set_id);
  ASSERT_TRUE(closed.has_value());
  EXPECT_EQ(closed->status, 422);
  EXPECT_EQ(closed->detail["rule"], "port-closed");
  EXPECT_EQ(closed->message, texts::kSetIdPortClosed.english);

  ASSERT_TRUE(Connect());
  // The lease lasts to the end of the test, so both calls meet a held line. Id 7 must leave the
  // session's id as it was.
  const LineLease dialog = session.TakeLine(LineHolder::Program);
  for (const Call& call : {NumberCall(Verb::DeviceId, 7), set_id}) {
    const std::optional<Reply> held = RunCall(call);
    ASSERT_TRUE(held.has_value());
    EXPECT_EQ(held->code, "line-held") << VerbName(call.verb);
    EXPECT_EQ(held->detail["held_by"], "program") << VerbName(call.verb);
  }
  EXPECT_EQ(session.device_id(), kDeviceId);
  EXPECT_EQ(Written(command::kSetDeviceId), 0);
}

// No link is set up, as these verbs are passed to the host and do not need one.
TEST_F(RemoteControlTest, TheConnectionsVerbsReachTheHostWithWhatTheyTake) {
  Call connect;
  connect.verb = Verb::Connect;
  connect.port = "/dev/ttyUSB1";
  Call flags;
  flags.verb = Verb::ConnectFlags;
  Call keep;
  keep.verb = Verb::ConnectFlagsKeep;
  keep.fields = {{"start_timer", true}};
  for (const Call& call : {connect, flags, keep})
    EXPECT_EQ(RunCall(call)->status, 200) << VerbName(call.verb);
  // A body the flags do not take never reaches the host.
  keep.fields = {{"auto_connect", 1}};
  const std::optional<Reply> bad = RunCall(keep);
  EXPECT_EQ(bad->status, 400);
  EXPECT_NE(bad->message.find("auto_connect"), std::string::npos) << bad->message;
  // Only `start_timer` was given, and the record shows one `-` beside the `1`. A flag left out is
  // therefore passed on as not given, not as false.
  EXPECT_EQ(host.Calls(), (std::vector<std::string>{"connect /dev/ttyUSB1", "connect-flags",
                                                    "connect-flags/keep - 1"}));
}

TEST_F(RemoteControlTest, EveryEndedCommandIsToldToTheListener) {
  std::mutex mutex;
  std::vector<std::string> ended;
  // Set before the first call so that no ending is missed. The lock is there because the listener
  // may run on a thread other than the test's.
  control.OnCommandEnded([&](const Call& call, const Reply& reply) {
    std::lock_guard lock(mutex);
    ended.push_back(std::string(VerbName(call.verb)) + " " + reply.code);
  });
  RunCall(SourceCall(SourceCode::HDMI));
  ASSERT_TRUE(Connect());
  RunCall(NumberCall(Verb::MosaicMode, 1));
  Call state;
  state.verb = Verb::State;
  RunCall(state);
  std::lock_guard lock(mutex);
  // A command refused for want of a link counts as ended and is reported. The `State` call is
  // absent, since it only reads and is not reported as a command.
  EXPECT_EQ(ended, (std::vector<std::string>{"source link-down", "mosaic-mode ok"}));
}

}  // namespace
}  // namespace tarvik::remote
