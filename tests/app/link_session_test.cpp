/*
 * Drives a LinkSession against a scripted port, device and view on a virtual clock, so that
 * timeouts of many seconds are checked to the millisecond without being waited for. Most tests
 * connect, end the workers and then call SenderCycle, PollCycle or BlinkCycle themselves, one
 * cycle at a time. They judge a cycle by the frames on the port, the view's texts and log, the
 * link state and the time it took. What the scripted device answers stays set until changed, so
 * each test arranges the answers before the cycle that needs them. Where a cycle has to sleep
 * until it is woken, it runs in a thread of its own.
 */
#include "app/link_session.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <limits>
#include <mutex>
#include <optional>
#include <ostream>
#include <stop_token>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

#include "app/main_window_ids.h"
#include "link/commands.h"
#include "tests/support/fake_view.h"
#include "tests/support/scripted_device.h"
#include "tests/support/scripted_line.h"
#include "tests/support/scripted_port.h"
#include "tests/support/virtual_clock.h"

namespace tarvik {
namespace {

using testing::Bytes;
using testing::FakeView;
using testing::IdentityBytes;
using testing::ReplyBytes;
using testing::ScriptedDevice;
using testing::ScriptedLine;
using testing::ScriptedPort;
using testing::StatusBytes;
using testing::VirtualClock;
using testing::WithBadCheck;
namespace ids = main_window;

// Given to the session and put into the scripted replies, so that both ends agree on it.
constexpr std::uint8_t kDeviceId = 1;

// Records the virtual time of every Show call on top of what FakeView keeps.
class TimedView final : public ControlView {
 public:
  // Compared as a whole, so an expected entry fixes the control, the visibility and the exact time
  // together.
  struct Shown {
    ControlId id;
    bool visible;
    std::int64_t at_ms;
    bool operator==(const Shown&) const = default;
  };

  TimedView(FakeView& view, VirtualClock& clock) : view_(view), clock_(clock) {}

  void SetText(ControlId id, std::string_view text) override { view_.SetText(id, text); }
  // The time is read under the lock, so entries from different threads are stored in the order of
  // their times. The lock is dropped before the call is passed on, so FakeView is never entered
  // with it held.
  void Show(ControlId id, bool visible) override {
    {
      std::lock_guard lock(mutex_);
      shown_.push_back({id, visible, clock_.NowMilliseconds()});
    }
    view_.Show(id, visible);
  }
  void Enable(ControlId id, bool enabled) override { view_.Enable(id, enabled); }
  void SetCheck(ControlId id, bool checked) override { view_.SetCheck(id, checked); }
  void SelectItem(ControlId id, int index) override { view_.SelectItem(id, index); }
  bool IsChecked(ControlId id) const override { return view_.IsChecked(id); }

  // Empties the record as it hands it over. Tests call it once just before the part they measure,
  // to drop what the connect showed.
  std::vector<Shown> TakeShown() {
    std::lock_guard lock(mutex_);
    return std::exchange(shown_, {});
  }

 private:
  FakeView& view_;
  VirtualClock& clock_;
  // Guards `shown_`, since a blinker thread may call Show while the test thread takes the record.
  std::mutex mutex_;
  std::vector<Shown> shown_;
};

class LinkSessionTest : public ::testing::Test {
 protected:
  // Set before any connect, because the expected frames are built with this id.
  LinkSessionTest() { session.device_id() = kDeviceId; }

  // A connected session whose workers have ended again, so that a test drives the cycles.
  void ConnectAndStopWorkers() {
    // A failed ASSERT leaves only this helper; the test that called it goes on.
    ASSERT_EQ(session.RunConnectSequence("COM1"), ConnectOutcome::Connected);
    // The workers must be gone before the view is cleared and the writes are counted, or their own
    // cycles would still add to both.
    session.StopWorkers();
    view.Clear();
    written_before = port.Writes().size();
  }

  // Byte 2 of every frame written since ConnectAndStopWorkers.
  std::vector<std::uint8_t> KindsWritten() const {
    // In a test that connects by itself `written_before` is still 0, so the frames of the connect
    // are included. Each frame must have at least three bytes.
    std::vector<std::uint8_t> kinds;
    const auto writes = port.Writes();
    for (std::size_t i = written_before; i < writes.size(); ++i)
      kinds.push_back(writes[i].frame[2]);
    return kinds;
  }

  // Searches the log by the start of the entry, so a write of any text counts, even one equal to
  // the text already there. It covers the time since the last Clear.
  bool StatusLineWritten() const {
    const auto log = view.Log();
    const std::string prefix = "SetText " + std::to_string(ids::kStatusLine);
    return std::any_of(log.begin(), log.end(),
                       [&](const std::string& entry) { return entry.starts_with(prefix); });
  }

  // The order matters: each object is built from ones above it, and the session comes after them
  // all, so it is destroyed while its line, clock and view still exist.
  VirtualClock clock;
  ScriptedPort port{clock};
  ScriptedLine line{port};
  ScriptedDevice device{port};
  FakeView view;
  TimedView timed_view{view, clock};
  // The session follows this flag after construction too: tests assign it at any point and expect
  // the next text in the new language.
  LanguageFlag language{Language::English};
  LinkSession session{line, clock, timed_view, language};
  std::size_t written_before = 0;
};

// --- The connect sequence ---

struct ConnectCase {
  const char* name;
  // The defaults describe a port and a device that do everything right, so a case names only the
  // step it breaks.
  bool open_succeeds = true;
  bool configure_succeeds = true;
  // Without a value the device does not answer the query at all, unlike a wrong or busy reply.
  std::optional<Bytes> identity = IdentityBytes(kDeviceId);
  std::optional<Bytes> status = StatusBytes(kDeviceId);
  ConnectOutcome outcome;
  const char* chinese;
  const char* english;
  // Left empty when the sequence must end before anything is written to the port.
  std::vector<std::uint8_t> kinds_written = {};
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of its raw
// bytes.
void PrintTo(const ConnectCase& c, std::ostream* os) {
  *os << c.name;
}

// Each case breaks one step, and the kinds written show how far the sequence got. A port that
// fails sends nothing; a bad identity stops it after handshake and identity query; a bad status
// comes after all three frames. A reply of the wrong kind, with a bad check byte or with nine 0xFF
// bytes ends the connect just as silence does. When only the configuring fails, the text of the
// successful open is what remains on the status line.
const ConnectCase kConnectCases[] = {
    {.name = "OpenFails",
     .open_succeeds = false,
     .outcome = ConnectOutcome::OpenFailed,
     .chinese = "打开串口失败",
     .english = "Open Com Port fail"},
    {.name = "ConfigureFails",
     .configure_succeeds = false,
     .outcome = ConnectOutcome::ConfigureFailed,
     .chinese = "打开串口成功",
     .english = "Open Com Port Success"},
    {.name = "NoIdentity",
     .identity = std::nullopt,
     .outcome = ConnectOutcome::NoIdentity,
     .chinese = "设备连接失败，请检查设备地址",
     .english = "Equipment connection failed",
     .kinds_written = {command::kHandshake, command::kIdentityQuery}},
    {.name = "IdentityOfWrongKind",
     .identity = ReplyBytes(kDeviceId, 2, {3, 16, 0, 2, 0, 0, 123}),
     .outcome = ConnectOutcome::NoIdentity,
     .chinese = "设备连接失败，请检查设备地址",
     .english = "Equipment connection failed",
     .kinds_written = {command::kHandshake, command::kIdentityQuery}},
    {.name = "IdentityWithBadCheck",
     .identity = WithBadCheck(IdentityBytes(kDeviceId)),
     .outcome = ConnectOutcome::NoIdentity,
     .chinese = "设备连接失败，请检查设备地址",
     .english = "Equipment connection failed",
     .kinds_written = {command::kHandshake, command::kIdentityQuery}},
    {.name = "IdentityBusy",
     .identity = ReplyBytes(kDeviceId, command::kIdentityQuery, Bytes(9, 0xFF)),
     .outcome = ConnectOutcome::NoIdentity,
     .chinese = "设备连接失败，请检查设备地址",
     .english = "Equipment connection failed",
     .kinds_written = {command::kHandshake, command::kIdentityQuery}},
    {.name = "NoStatus",
     .status = std::nullopt,
     .outcome = ConnectOutcome::NoStatus,
     .chinese = "通讯不畅",
     .english = "Communication is not normal",
     .kinds_written = {command::kHandshake, command::kIdentityQuery, command::kStatusQuery}},
    {.name = "StatusOfWrongKind",
     .status = ReplyBytes(kDeviceId, 1, {0, 6}),
     .outcome = ConnectOutcome::NoStatus,
     .chinese = "通讯不畅",
     .english = "Communication is not normal",
     .kinds_written = {command::kHandshake, command::kIdentityQuery, command::kStatusQuery}},
    {.name = "StatusBusy",
     .status = StatusBytes(kDeviceId, Bytes(9, 0xFF)),
     .outcome = ConnectOutcome::NoStatus,
     .chinese = "通讯不畅",
     .english = "Communication is not normal",
     .kinds_written = {command::kHandshake, command::kIdentityQuery, command::kStatusQuery}},
};

// Every case runs in both languages: nine cases by two languages make 18 tests.
class ConnectFailureTest : public LinkSessionTest,
                           public ::testing::WithParamInterface<std::tuple<ConnectCase, Language>> {
};

TEST_P(ConnectFailureTest, WritesItsTextClosesThePortAndLeavesThePanelAlone) {
  const auto& [c, lang] = GetParam();
  language = lang;
  line.SetOpenSucceeds(c.open_succeeds);
  line.SetConfigureSucceeds(c.configure_succeeds);
  device.AnswerIdentity(c.identity);
  device.AnswerStatus(c.status);
  // Queued beforehand to see what a failed connect does with it. It must still be pending
  // afterwards, whereas a successful connect drops it.
  session.pending().Set({23, 0});

  EXPECT_EQ(session.RunConnectSequence("COM1"), c.outcome);

  EXPECT_EQ(view.Text(ids::kStatusLine), lang == Language::Chinese ? c.chinese : c.english);
  EXPECT_EQ(KindsWritten(), c.kinds_written);
  EXPECT_FALSE(line.IsOpen());
  // A closed port is no link, also when the identity had been answered: nothing may start on it.
  EXPECT_FALSE(session.link_up());
  EXPECT_FALSE(session.port_opened());
  EXPECT_FALSE(session.WorkersRunning());
  EXPECT_TRUE(session.pending().Peek().has_value());
  // No value means that the view got no Enable call at all for this control, which is stricter
  // than finding it disabled.
  EXPECT_EQ(view.Enabled(ids::kConnectButton), std::nullopt);
  EXPECT_EQ(view.Enabled(ids::kDisconnectButton), std::nullopt);
  for (ControlId id : ids::kPanelControls)
    EXPECT_EQ(view.Enabled(id), std::nullopt) << id;
}

INSTANTIATE_TEST_SUITE_P(Cases, ConnectFailureTest,
                         ::testing::Combine(::testing::ValuesIn(kConnectCases),
                                            ::testing::Values(Language::English,
                                                              Language::Chinese)),
                         [](const auto& test) {
                           // GoogleTest accepts only letters, digits and underscores here and
                           // needs unique names, so the cases are named without spaces and the
                           // language is appended, as in OpenFailsEnglish.
                           return std::string(std::get<0>(test.param).name) +
                                  (std::get<1>(test.param) == Language::Chinese ? "Chinese"
                                                                                : "English");
                         });

// Silence after the handshake does not end the sequence: the identity query is still sent and
// waited for. At 200 ms an attempt that makes 20 attempts, then 50, and 14600 ms in all.
TEST_F(LinkSessionTest, ASilentDeviceCostsTheHandshakeAndIdentityTimeouts) {
  device.Silence();
  session.RunConnectSequence("COM1");
  // 300 ms after each write, then 200 ms per attempt: 4000 ms and 10000 ms worth of them.
  EXPECT_EQ(clock.NowMilliseconds(), 4300 + 10300);
}

// The first run closes the port when it fails, so the second succeeds only if it opens the port
// anew instead of relying on the earlier open.
TEST_F(LinkSessionTest, ConnectAfterAnUnansweredStatusOpensThePortAgain) {
  device.AnswerStatus(std::nullopt);
  ASSERT_EQ(session.RunConnectSequence("COM1"), ConnectOutcome::NoStatus);
  device.AnswerStatus(StatusBytes(kDeviceId));
  EXPECT_EQ(session.RunConnectSequence("COM1"), ConnectOutcome::Connected);
}

TEST_F(LinkSessionTest, SuccessfulConnectEnablesThePanelAndStartsTheWorkers) {
  language = Language::Chinese;
  session.pending().Set({23, 0});

  ASSERT_EQ(session.RunConnectSequence("COM1"), ConnectOutcome::Connected);
  EXPECT_TRUE(session.WorkersRunning());
  // Stopped before anything below is read, so that the log, the texts and the writes no longer
  // change.
  session.StopWorkers();

  EXPECT_EQ(view.Text(ids::kStatusLine), "设备连接成功");
  EXPECT_TRUE(line.IsOpen());
  EXPECT_TRUE(session.link_up());
  EXPECT_TRUE(session.port_opened());
  EXPECT_EQ(view.Enabled(ids::kConnectButton), false);
  EXPECT_EQ(view.Enabled(ids::kDisconnectButton), true);
  // The poller's status decoder may have disabled a mode button again since.
  const auto log = view.Log();
  // The loop asks whether each control was enabled at some time, not whether it is enabled now.
  for (ControlId id : ids::kPanelControls) {
    EXPECT_NE(std::find(log.begin(), log.end(), "Enable " + std::to_string(id) + " 1"), log.end())
        << id;
  }

  const auto writes = port.Writes();
  // At least three, not exactly: the workers ran for a while and may have written frames of their
  // own.
  ASSERT_GE(writes.size(), 3u);
  EXPECT_EQ(writes[0].frame, WithCheck(HandshakeCommand(kDeviceId)));
  EXPECT_EQ(writes[1].frame, WithCheck(IdentityQuery(kDeviceId)));
  EXPECT_EQ(writes[2].frame, WithCheck(StatusQuery(kDeviceId)));
  // The command queued before the connect was dropped by it, so the sender never sent it.
  EXPECT_TRUE(std::none_of(writes.begin(), writes.end(),
                           [](const auto& written) { return written.frame[2] == 23; }));

  // The model line is in the language of the moment of the identity reply.
  EXPECT_THAT(view.Text(ids::kModelText).value_or(""), ::testing::StartsWith("设备型号：Tarvik-B"));
  // Every source indicator went dark before the status decoder lit HDMI.
  const auto lit = std::find(log.begin(), log.end(), "Show 1006 1");
  // Needed before the loop, which searches only the entries ahead of this one.
  ASSERT_NE(lit, log.end());
  // Steps through the ids by number, so the indicators from V1 to SDI must keep consecutive ids.
  for (ControlId id = ids::kV1Indicator; id <= ids::kSdiIndicator; ++id)
    EXPECT_NE(std::find(log.begin(), lit, "Show " + std::to_string(id) + " 0"), lit) << id;
}

// Here the panel must be disabled explicitly. A failed connect, by contrast, leaves it without any
// Enable call.
TEST_F(LinkSessionTest, DisconnectStopsTheWorkersAndClosesThePort) {
  ASSERT_EQ(session.RunConnectSequence("COM1"), ConnectOutcome::Connected);
  session.Disconnect();

  EXPECT_FALSE(session.WorkersRunning());
  EXPECT_FALSE(line.IsOpen());
  EXPECT_EQ(view.Enabled(ids::kConnectButton), true);
  EXPECT_EQ(view.Enabled(ids::kDisconnectButton), false);
  for (ControlId id : ids::kPanelControls)
    EXPECT_EQ(view.Enabled(id), false) << id;
}

// --- The status line ---

struct LinkResultCase {
  // An empty text asks for the standard text of the result; any other text is shown as given.
  std::string_view text;
  TransactResult result;
  Language language;
  std::string_view shown;
};

// The standard text depends on result and language, and NoReply and NotWritten share one. Two
// spaces are not empty, so they are shown as they are and blank the line. A given text wins over
// both the result and the language: the last case keeps its English words after a Replied result
// with Chinese set.
TEST_F(LinkSessionTest, ShowLinkResultWritesTheGivenTextOrTheResultsText) {
  const LinkResultCase cases[] = {
      {"", TransactResult::Replied, Language::English, "Successful "},
      {"", TransactResult::Replied, Language::Chinese, "操作成功"},
      {"", TransactResult::NoReply, Language::English, "Communication is not normal"},
      {"", TransactResult::NoReply, Language::Chinese, "通讯不畅，请检查通讯装置"},
      {"", TransactResult::NotWritten, Language::English, "Communication is not normal"},
      {"", TransactResult::NotWritten, Language::Chinese, "通讯不畅，请检查通讯装置"},
      {"  ", TransactResult::NoReply, Language::Chinese, "  "},
      {"Please check the communication", TransactResult::Replied, Language::Chinese,
       "Please check the communication"},
  };
  for (const auto& c : cases) {
    language = c.language;
    session.presenter().ShowLinkResult(c.text, c.result);
    EXPECT_EQ(view.Text(ids::kStatusLine), c.shown)
        << "text '" << c.text << "' result " << static_cast<int>(c.result);
  }
}

// --- The command sender ---

TEST_F(LinkSessionTest, AnsweredCommandIsFollowedAtOnceByAStatusQuery) {
  ConnectAndStopWorkers();
  device.AnswerStatus(StatusBytes(kDeviceId, {0, 0, 0, 0, 0, 0, 1}));  // Cut, V1 with signal
  session.pending().Set({SelectSourceByte(SourceCode::V1), 0});
  const std::int64_t start = clock.NowMilliseconds();

  // One cycle must do the whole of it: send the command, then ask for the status without waiting
  // for the next poll.
  session.SenderCycle({});

  const auto writes = port.Writes();
  ASSERT_EQ(writes.size(), written_before + 2);
  EXPECT_EQ(writes[written_before].frame,
            WithCheck(CommandFrame(kDeviceId, SelectSourceByte(SourceCode::V1), 0)));
  EXPECT_EQ(writes[written_before + 1].frame, WithCheck(StatusQuery(kDeviceId)));
  // Each answered exchange takes 500 ms, and no sleep follows a command.
  EXPECT_EQ(writes[written_before + 1].at_ms, start + 500);
  // An exchange is 300 ms after the write plus 200 ms for one read attempt. Two of them make 1000
  // ms, which leaves no room for any further sleep in the cycle.
  EXPECT_EQ(clock.NowMilliseconds(), start + 1000);

  EXPECT_EQ(view.Text(ids::kStatusLine), "Successful ");
  EXPECT_EQ(view.Visible(ids::kV1Indicator), true);
  EXPECT_EQ(view.Visible(ids::kHdmiIndicator), false);  // hidden before the decode
  EXPECT_FALSE(session.pending().Peek().has_value());
  // The panel went grey for the exchange and came back.
  const auto log = view.Log();
  // The first entry shows that the panel was disabled before anything else was shown, and the last
  // that it was enabled again only after the status had been decoded.
  EXPECT_EQ(log.front(), "Enable 1008 0");
  EXPECT_EQ(log.back(), "Enable 1217 1");
  for (ControlId id : ids::kPanelControls)
    EXPECT_EQ(view.Enabled(id), true) << id;
}

struct SenderCase {
  const char* name;
  std::optional<Bytes> reply;
  // When false, the test closes the line before the cycle, so that the command cannot be written.
  bool line_open;
  // No value means that the status line must not be written, which differs from an empty text.
  std::optional<std::string> status_line;
  std::vector<std::uint8_t> kinds_written = {};
  Language language = Language::English;
  std::optional<Bytes> status = StatusBytes(kDeviceId);  // the answer to the follow-up query
  // Tells a decoded status from one that was merely asked for: a busy or mismatched status is
  // requested too but leaves the info line alone.
  bool status_shown = false;                             // the info line was written
};

TEST_F(LinkSessionTest, CommandOutcomes) {
  const std::uint8_t kCut = command::kSetDisplayMode;
  // A reply of the command's own kind is what the session takes as its answer.
  const Bytes echo = ReplyBytes(kDeviceId, kCut);
  const Bytes busy = ReplyBytes(kDeviceId, kCut, Bytes(9, 0xFF));
  const std::vector<std::uint8_t> command_and_status = {kCut, command::kStatusQuery};
  // Only an answered command is followed by a status query. A reply with a wrong check byte leaves
  // the status line alone, even where the bytes would otherwise say busy. No reply and no write
  // give the same text, but only the first has a frame on the port. If the follow-up status is
  // unusable, the command still counts as successful and just the info line stays unwritten.
  const SenderCase cases[] = {
      {.name = "answered",
       .reply = echo,
       .line_open = true,
       .status_line = "Successful ",
       .kinds_written = command_and_status,
       .status_shown = true},
      {"wrong check byte", WithBadCheck(echo), true, std::nullopt, {kCut}},
      {"no reply", std::nullopt, true, "Communication is not normal", {kCut}},
      {"not written", echo, false, "Communication is not normal", {}},
      // The device did not take the command: there is nothing new for a status to show.
      {"busy", busy, true, "The device is busy, please sent later", {kCut}},
      {"busy, in Chinese", busy, true, "当前设备繁忙，请稍后再发送", {kCut}, Language::Chinese},
      {"busy with a wrong check byte", WithBadCheck(busy), true, std::nullopt, {kCut}},
      {.name = "status answered busy",
       .reply = echo,
       .line_open = true,
       .status_line = "Successful ",
       .kinds_written = command_and_status,
       .status = StatusBytes(kDeviceId, Bytes(9, 0xFF))},
      {.name = "status answered with an identity",
       .reply = echo,
       .line_open = true,
       .status_line = "Successful ",
       .kinds_written = command_and_status,
       .status = IdentityBytes(kDeviceId)},
  };
  ConnectAndStopWorkers();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    language = c.language;
    // Emptied for each case, so that a text or state left by the case before cannot satisfy the
    // checks.
    view.Clear();
    written_before = port.Writes().size();
    device.AnswerCommands(c.reply);
    device.AnswerStatus(c.status);
    if (!c.line_open) line.Close();
    session.pending().Set({kCut, 0});

    session.SenderCycle({});

    EXPECT_EQ(view.Text(ids::kStatusLine), c.status_line);
    EXPECT_EQ(KindsWritten(), c.kinds_written);
    EXPECT_EQ(view.Text(ids::kInfoLine).has_value(), c.status_shown);
    EXPECT_FALSE(session.pending().Peek().has_value());
    // The view was cleared before the cycle, so a true here means that this cycle enabled the
    // panel again, whatever became of the command.
    for (ControlId id : ids::kPanelControls)
      EXPECT_EQ(view.Enabled(id), true) << id;
    if (!c.line_open) {
      // The later cases count on an open line, so the one that closed it opens it again.
      ASSERT_EQ(line.Open("COM1"), 1);
    }
  }
}

// Replies to a poll that tell nothing: the panel stays exactly as it was.
TEST_F(LinkSessionTest, PollRepliesThatReportNothingChangeNothing) {
  const Bytes busy_identity = ReplyBytes(kDeviceId, command::kIdentityQuery, Bytes(9, 0xFF));
  const Bytes busy_status = StatusBytes(kDeviceId, Bytes(9, 0xFF));
  // The identity reply that differs from the one at connect in every field it reports.
  const Bytes other_identity =
      ReplyBytes(kDeviceId, command::kIdentityQuery, {5, 4, 2, 1, 0, 0, 200});
  // A poll asks for the identity first and goes on to the status only after a usable identity
  // reply.
  const std::vector<std::uint8_t> both = {command::kIdentityQuery, command::kStatusQuery};
  struct Case {
    const char* name;
    Bytes identity;
    Bytes status;
    std::vector<std::uint8_t> kinds_written;
    // True where the identity was accepted: what it reports must be taken over even though the
    // status after it is unusable.
    bool identity_shown;
  };
  // In the first two cases the identity is unusable, so one query is sent and nothing changes. In
  // the last two the identity is good and the status is not, so both queries go out and just the
  // identity's fields move.
  const Case cases[] = {
      {"identity busy", busy_identity, StatusBytes(kDeviceId), {command::kIdentityQuery}, false},
      {"identity answered with a status",
       StatusBytes(kDeviceId),
       StatusBytes(kDeviceId),
       {command::kIdentityQuery},
       false},
      {"status busy", other_identity, busy_status, both, true},
      {"status answered with an identity", other_identity, other_identity, both, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A new session for each case, so that neither the panel state nor the count of failures
    // carries over from the one before.
    LinkSession fresh(line, clock, view, language);
    fresh.device_id() = kDeviceId;
    device.AnswerIdentity(IdentityBytes(kDeviceId));
    device.AnswerStatus(StatusBytes(kDeviceId));
    ASSERT_EQ(fresh.RunConnectSequence("COM1"), ConnectOutcome::Connected);
    fresh.StopWorkers();
    // A reference, so the checks after the poll see the new values; the values before it are
    // copied out below.
    const PanelState& state = fresh.panel_state();
    const auto brightness = state.brightness_level;
    const auto resolution = state.resolution_index;
    const auto mode = state.display_mode_code;
    const auto source = state.main_source.load();
    view.Clear();
    written_before = port.Writes().size();
    device.AnswerIdentity(c.identity);
    device.AnswerStatus(c.status);

    fresh.PollCycle({});

    EXPECT_EQ(KindsWritten(), c.kinds_written);
    // Brightness and resolution come from the identity reply, so they change exactly when it was
    // accepted. Display mode and main source, checked next, come from the status and must not move
    // in any case.
    EXPECT_EQ(state.brightness_level != brightness, c.identity_shown);
    EXPECT_EQ(state.resolution_index != resolution, c.identity_shown);
    EXPECT_EQ(state.display_mode_code, mode);
    EXPECT_EQ(state.main_source, source);
    EXPECT_EQ(view.Text(ids::kInfoLine), std::nullopt);
    // Accepts an indicator that was hidden as well as one never touched; it must only not have
    // been lit.
    for (ControlId id = ids::kV1Indicator; id <= ids::kSdiIndicator; ++id)
      EXPECT_NE(view.Visible(id), true) << id;
    EXPECT_EQ(view.Log().empty(), !c.identity_shown);
    EXPECT_TRUE(fresh.link_up());
    // Ended here because the next case connects a new session over the same line.
    fresh.Shutdown();
  }
}

// An idle sender sleeps on no clock: a stored command wakes it at once, and so does the stop;
// neither costs a moment of the line's time.
TEST_F(LinkSessionTest, IdleSenderSleepsUntilACommandIsStoredOrTheStop) {
  ConnectAndStopWorkers();
  // Two rounds with the same idle start: the first is woken by a command, the second by the stop.
  for (const bool by_command : {true, false}) {
    const std::int64_t start = clock.NowMilliseconds();
    std::stop_source stop;
    std::atomic<bool> ended{false};
    // The cycle blocks until it is woken, so it needs its own thread; `ended` is atomic because
    // both threads use it.
    std::jthread sender([&] {
      session.SenderCycle(stop.get_token());
      ended = true;
    });
    // Real time, since the virtual clock stands still meanwhile: it gives the thread a chance to
    // reach its wait, or to return too early.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(ended) << "by_command " << by_command;
    if (by_command) {
      session.pending().Set({command::kSetDisplayMode, 0});
    } else {
      stop.request_stop();
    }
    sender.join();
    // The sleep must not be made of short virtual naps, as these would have moved the clock.
    EXPECT_EQ(clock.NowMilliseconds(), start);
    EXPECT_TRUE(KindsWritten().empty()) << "the wait sends nothing; the next cycle does";
    EXPECT_EQ(session.pending().Peek().has_value(), by_command);
    // Without this the second round would start with a command waiting, and the sender would send
    // it instead of sleeping.
    session.pending().Clear();
  }
}

TEST_F(LinkSessionTest, CommandStoredDuringAnExchangeIsSentNext) {
  ConnectAndStopWorkers();
  const PanelCommand first{command::kSetDisplayMode, 0};
  const PanelCommand second{command::kSetDisplayMode, 1};
  // Stores the second command as the first one's frame is written, the moment at which clearing
  // the slot too late would lose it. The test on kind and parameter keeps the status query and the
  // second command from storing it again.
  device.OnRequest([&](const DeviceFrame& request) {
    if (request[2] == first.command_byte && request[3] == first.parameter)
      session.pending().Set(second);
  });
  session.pending().Set(first);

  session.SenderCycle({});
  // The first cycle may remove just the command it sent. The newer one must still be there when
  // the cycle is over.
  EXPECT_EQ(session.pending().Peek(), second);
  session.SenderCycle({});

  const auto writes = port.Writes();
  // Two cycles of command and status query make four frames, so the second command stands at
  // offset 2.
  ASSERT_EQ(writes.size(), written_before + 4);
  EXPECT_EQ(writes[written_before + 2].frame,
            WithCheck(CommandFrame(kDeviceId, second.command_byte, second.parameter)));
  EXPECT_FALSE(session.pending().Peek().has_value());
}

// --- Losing the link ---

class LinkLossTest : public LinkSessionTest, public ::testing::WithParamInterface<Language> {};

TEST_P(LinkLossTest, LostOnTheEighthFailedPollAndBackOnTheFirstAnswer) {
  language = GetParam();
  const std::string lost =
      GetParam() == Language::Chinese ? "请检查通讯 " : "Please check the communication";
  ConnectAndStopWorkers();
  device.Silence();
  for (int failure = 1; failure <= 10; ++failure) {
    SCOPED_TRACE(failure);
    // Cleared before each poll, so a text found afterwards was written by that poll. From the
    // eighth failure on, every further failed poll writes it again.
    view.Clear();
    session.PollCycle({});
    EXPECT_EQ(session.link_up(), failure < 8);
    EXPECT_EQ(view.Text(ids::kStatusLine),
              failure < 8 ? std::nullopt : std::optional<std::string>(lost));
  }

  device.AnswerIdentity(IdentityBytes(kDeviceId));
  device.AnswerStatus(StatusBytes(kDeviceId));
  view.Clear();
  session.PollCycle({});
  EXPECT_TRUE(session.link_up());
  // The two spaces wipe the warning off the status line when the link returns.
  EXPECT_EQ(view.Text(ids::kStatusLine), "  ");

  view.Clear();
  session.PollCycle({});
  // That wiping belongs to the return alone. A later good poll must leave the line to whatever has
  // been written there since.
  EXPECT_FALSE(StatusLineWritten());
}

INSTANTIATE_TEST_SUITE_P(Languages, LinkLossTest,
                         ::testing::Values(Language::English, Language::Chinese));

// 'p' a poll that fails, 's' a command that fails, 'c' a command that is answered, 'w' a poll
// answered with a reply of another kind, 'b' a poll answered busy.
struct LossCase {
  const char* steps;
  bool lost;
};

TEST_F(LinkSessionTest, FailuresOfPollerAndSenderCountTogetherAndAnyReplyResetsThem) {
  // The link is lost at eight failures in a row, whoever meets them. Seven failed commands and one
  // failed poll make eight. So do three polls, one reply of the wrong kind and four more polls.
  // Seven polls followed by an answered command or a busy reply start the count again, so the last
  // failure is far from enough.
  const LossCase cases[] = {
      {"ppppppp", false},
      {"pppppppp", true},
      {"sssssssp", true},
      {"pppppppcp", false},
      {"pppppppsp", true},
      // Out of step is no answer; busy is one.
      {"wwwwwwww", true},
      {"pppwpppp", true},
      {"pppppppbp", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.steps);
    // The count of failures lives in the session, so each string of steps starts with a new one.
    LinkSession fresh(line, clock, view, language);
    fresh.device_id() = kDeviceId;
    device.AnswerIdentity(IdentityBytes(kDeviceId));
    device.AnswerStatus(StatusBytes(kDeviceId));
    device.EchoCommands();
    ASSERT_EQ(fresh.RunConnectSequence("COM1"), ConnectOutcome::Connected);
    fresh.StopWorkers();
    // Silence is the normal state between steps; a step that needs an answer sets it and silences
    // the device again afterwards.
    device.Silence();
    for (const char* step = c.steps; *step; ++step) {
      if (*step == 'p') {
        fresh.PollCycle({});
      } else if (*step == 'w' || *step == 'b') {
        device.AnswerIdentity(*step == 'w'
                                  ? StatusBytes(kDeviceId)
                                  : ReplyBytes(kDeviceId, command::kIdentityQuery, Bytes(9, 0xFF)));
        fresh.PollCycle({});
        device.Silence();
      } else {
        if (*step == 'c') device.EchoCommands();
        // The cycle needs a stored command: with an empty slot it would sleep, and the empty stop
        // token could never wake it.
        fresh.pending().Set({command::kSetDisplayMode, 0});
        fresh.SenderCycle({});
        device.Silence();
      }
    }
    EXPECT_EQ(fresh.link_up(), !c.lost);
  }
}

TEST_F(LinkSessionTest, SevenFailedPollsThenAnAnswerLeaveLinkUpAndTheLineAlone) {
  ConnectAndStopWorkers();
  device.Silence();
  for (int failure = 1; failure <= 7; ++failure)
    session.PollCycle({});
  // Only the identity gets an answer again, and that is enough to end the run of failures one
  // short of the eighth.
  device.AnswerIdentity(IdentityBytes(kDeviceId));
  session.PollCycle({});
  EXPECT_TRUE(session.link_up());
  // The warning was never shown, so there is nothing to wipe and the line must stay untouched.
  EXPECT_FALSE(StatusLineWritten());
}

TEST_F(LinkSessionTest, LossCountSaturatesInsteadOfWrappingAround) {
  ConnectAndStopWorkers();
  device.Silence();
  // Runs 256 polls, after which a wrapping byte would be back at 0.
  for (int failure = 1; failure < 257; ++failure)
    session.PollCycle({});
  // The earlier polls wrote this same text, so it has to be cleared for the check to speak of the
  // last poll alone.
  view.Clear();
  session.PollCycle({});  // the 257th: a count kept in a wrapping byte would be 1 here
  EXPECT_EQ(view.Text(ids::kStatusLine), "Please check the communication");
}

// --- A line that hangs up ---

TEST_F(LinkSessionTest, HungUpLineIsLostAtOnceAndOpenedAgainOnceASecondUntilItAnswers) {
  // The sender and the poller both meet the hang-up through a failed exchange, and recovery must
  // be the same whichever of them comes first.
  const struct {
    const char* name;
    bool by_command;  // the sender finds the hang-up, not the poller
  } finders[] = {{"found by a poll", false}, {"found by a command", true}};
  for (const auto& finder : finders) {
    SCOPED_TRACE(finder.name);
    LinkSession fresh(line, clock, view, language);
    fresh.device_id() = kDeviceId;
    device.AnswerIdentity(IdentityBytes(kDeviceId));
    device.AnswerStatus(StatusBytes(kDeviceId));
    line.SetOpenSucceeds(true);
    ASSERT_EQ(fresh.RunConnectSequence("/dev/ttyUSB0"), ConnectOutcome::Connected);
    fresh.StopWorkers();

    line.HangUp();
    // Opening must fail from here on, or the next poll would bring the line back at once.
    line.SetOpenSucceeds(false);  // unplugged
    if (finder.by_command) {
      fresh.pending().Set({command::kSetDisplayMode, 0});
      fresh.SenderCycle({});
    } else {
      fresh.PollCycle({});
    }
    EXPECT_FALSE(line.IsOpen());
    // One failed exchange is enough here: a hang-up does not wait for the count of eight that a
    // silent device gets.
    EXPECT_FALSE(fresh.link_up());
    EXPECT_EQ(view.Text(ids::kStatusLine), "Please check the communication");

    // One attempt a second, quietly, while nothing is there to open.
    view.Clear();
    const std::size_t writes = port.Writes().size();
    for (int attempt = 1; attempt <= 3; ++attempt) {
      const int opens = line.OpenCalls();
      const int reopens = line.ReopenCalls();
      const std::int64_t start = clock.NowMilliseconds();
      fresh.PollCycle({});
      // Both counters go up by one for the same attempt, since a reopen is counted as an open too.
      EXPECT_EQ(line.OpenCalls(), opens + 1);
      // For the device it had, not for whatever the name leads to now.
      EXPECT_EQ(line.ReopenCalls(), reopens + 1);
      EXPECT_EQ(clock.NowMilliseconds(), start + 1000);
    }
    EXPECT_TRUE(view.Log().empty());
    EXPECT_EQ(port.Writes().size(), writes);

    // Plugged back, but the device does not answer yet: closed again, still lost.
    line.SetOpenSucceeds(true);
    device.Silence();
    // The open succeeds this time, but the connect sequence on it gets no reply.
    fresh.PollCycle({});
    EXPECT_FALSE(line.IsOpen());
    EXPECT_FALSE(fresh.link_up());
    // The view had been cleared and stayed empty through the quiet attempts, so this warning was
    // written by the attempt that has just failed.
    EXPECT_EQ(view.Text(ids::kStatusLine), "Please check the communication");

    // The device answers: the connect sequence runs on the line opened again.
    device.AnswerIdentity(IdentityBytes(kDeviceId));
    device.AnswerStatus(StatusBytes(kDeviceId));
    device.EchoCommands();
    written_before = port.Writes().size();
    fresh.PollCycle({});
    EXPECT_TRUE(line.IsOpen());
    EXPECT_TRUE(fresh.link_up());
    EXPECT_EQ(view.Text(ids::kStatusLine), "Communications equipment normal");
    // Exactly the three frames of a connect: the poll that brings the line back adds no queries of
    // its own.
    EXPECT_EQ(KindsWritten(),
              (std::vector<std::uint8_t>{command::kHandshake, command::kIdentityQuery,
                                         command::kStatusQuery}));

    // And the workers go on: a press is sent, the polls follow.
    written_before = port.Writes().size();
    fresh.pending().Set({command::kSetDisplayMode, 0});
    fresh.SenderCycle({});
    fresh.PollCycle({});
    EXPECT_EQ(view.Text(ids::kStatusLine), "Successful ");
    // The command and its follow-up status query come from the sender, then the identity and
    // status queries from the poll.
    EXPECT_EQ(KindsWritten(),
              (std::vector<std::uint8_t>{command::kSetDisplayMode, command::kStatusQuery,
                                         command::kIdentityQuery, command::kStatusQuery}));
    fresh.Shutdown();
  }
}

// The timer or a dialog holds the line when it hangs up: the holder waits while the line is
// opened again once a second, and has the device greeted as the poller would.
TEST_F(LinkSessionTest, AHolderHasTheLineThatHungUpBroughtBackAsTheWorkersWould) {
  ConnectAndStopWorkers();
  const LineLease held = session.TakeLine(LineHolder::Timer);
  // The lease carries the session itself as the way to recover, so a holder can reach it through
  // the link it was given.
  ASSERT_EQ(held.link().recovery, &session);
  EXPECT_FALSE(session.LineDown());
  // With the line up this returns true at once. The open count stays at the one from the connect.
  EXPECT_TRUE(session.BringBack({}));
  EXPECT_EQ(line.OpenCalls(), 1);

  line.HangUp();
  line.SetOpenSucceeds(false);  // unplugged
  EXPECT_TRUE(session.LineDown());
  const std::int64_t start = clock.NowMilliseconds();
  EXPECT_FALSE(session.BringBack({}));
  // For as long as a command may take; the holder's exchange then fails and its next one tries.
  EXPECT_EQ(line.OpenCalls(), 1 + 6);
  EXPECT_EQ(clock.NowMilliseconds(), start + 6000);
  EXPECT_TRUE(session.LineDown());
  EXPECT_FALSE(session.link_up());
  EXPECT_EQ(view.Text(ids::kStatusLine), "Please check the communication");

  // The holder's end cuts the wait short.
  std::stop_source stop;
  // Requested before the call, so BringBack must give up without letting any time pass.
  stop.request_stop();
  const std::int64_t stopped_at = clock.NowMilliseconds();
  EXPECT_FALSE(session.BringBack(stop.get_token()));
  EXPECT_EQ(clock.NowMilliseconds(), stopped_at);

  // Plugged back: the workers' connect sequence, and the panel left as the holder has it.
  line.SetOpenSucceeds(true);
  view.Clear();
  written_before = port.Writes().size();
  EXPECT_TRUE(session.BringBack({}));
  EXPECT_FALSE(session.LineDown());
  EXPECT_TRUE(session.link_up());
  EXPECT_EQ(view.Text(ids::kStatusLine), "Communications equipment normal");
  EXPECT_EQ(KindsWritten(), (std::vector<std::uint8_t>{command::kHandshake, command::kIdentityQuery,
                                                       command::kStatusQuery}));
  // The view was cleared before the recovery, so no value means that it made no Enable call for
  // these buttons.
  for (ControlId id : {ids::kConnectButton, ids::kDisconnectButton, ids::kStartButton})
    EXPECT_EQ(view.Enabled(id), std::nullopt) << id;
  // Bringing the line back must not cost the holder its hold.
  EXPECT_EQ(session.LineHolderNow(), LineHolder::Timer);
}

// Fast Mosaic leaves the port closed and keeps the line until it closes: a connect meanwhile (a
// remote client's) neither opens the port nor writes a byte, and says who has the line.
TEST_F(LinkSessionTest, AConnectWhileAHolderHasTheLineTouchesNothing) {
  ConnectAndStopWorkers();
  const LineLease dialog = session.TakeLine(LineHolder::FastMosaic);
  // Closed through the lease while the hold goes on, so a connect that ignored the holder would be
  // seen opening the port.
  dialog.line().Close();
  const int opened = line.OpenCalls();
  // The refusal has an outcome of its own, so callers can tell it from a port that failed to open.
  EXPECT_EQ(session.RunConnectSequence("COM1"), ConnectOutcome::LineHeld);
  EXPECT_EQ(line.OpenCalls(), opened);
  EXPECT_TRUE(KindsWritten().empty());
  EXPECT_EQ(view.Text(ids::kStatusLine), "The line is held by Fast Mosaic");
  EXPECT_FALSE(session.WorkersRunning());
}

// --- Stopping in the middle of an exchange ---

TEST_F(LinkSessionTest, StopCutsAnExchangeShortAndLeavesNoVerdict) {
  ConnectAndStopWorkers();
  device.Silence();
  std::stop_source stop;
  // The stop arrives while the command's frame is being written, before any of the waiting for its
  // reply.
  device.OnRequest([&](const DeviceFrame&) { stop.request_stop(); });
  session.pending().Set({command::kSetDisplayMode, 0});
  const std::int64_t start = clock.NowMilliseconds();

  session.SenderCycle(stop.get_token());

  EXPECT_EQ(clock.NowMilliseconds(), start) << "the sender waited for a reply";
  // The frame itself did go out, so the cut falls inside the exchange and not before it.
  EXPECT_EQ(KindsWritten(), std::vector<std::uint8_t>{command::kSetDisplayMode});
  EXPECT_FALSE(StatusLineWritten());
  // Seven more failures do not lose the link: the cut exchange was not counted as one.
  device.OnRequest({});
  for (int failure = 1; failure <= 7; ++failure)
    session.PollCycle({});
  EXPECT_TRUE(session.link_up());
}

// Requests `stop` as the first sleep from `at_ms` on begins: the workers told to end (the timer
// taking the line) at a chosen point of an exchange.
class StopAtClock final : public Clock {
 public:
  StopAtClock(VirtualClock& time, std::stop_source& stop) : time_(time), stop_(stop) {}
  // Counted on the virtual clock, and sleeps that begin before this time pass untouched.
  void StopAt(std::int64_t at_ms) { at_ms_ = at_ms; }

  LocalDateTime Now() const override { return time_.Now(); }
  std::int64_t NowMilliseconds() const override { return time_.NowMilliseconds(); }
  // Requests the stop before passing the sleep on, so the very sleep that reaches the time already
  // begins with the stop set.
  bool SleepFor(std::int64_t ms, std::stop_token stop = {}) override {
    if (time_.NowMilliseconds() >= at_ms_) stop_.request_stop();
    return time_.SleepFor(ms, stop);
  }

 private:
  VirtualClock& time_;
  std::stop_source& stop_;
  // Until StopAt is called no sleep can reach this time, so a connect over this clock runs its
  // full course.
  std::int64_t at_ms_ = std::numeric_limits<std::int64_t>::max();
};

TEST_F(LinkSessionTest, ACommandOnTheWireWhenTheWorkersStopIsToldWhatBecameOfIt) {
  struct StopCase {
    const char* name;
    // Compared with the time at which a sleep begins, not with the time at which it ends.
    std::int64_t stop_after_write_ms;
    CommandOutcome outcome;
  };
  // The write is followed by a 300 ms pause; the reply is read at its end.
  const StopCase cases[] = {
      {"during the pause after the write", 0, CommandOutcome::NoReply},
      {"after the reply was read", 300, CommandOutcome::Answered},
  };
  for (const StopCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::stop_source stop;
    StopAtClock stopping(clock, stop);
    // The session runs on the stopping clock, while the test reads the plain one beneath it; both
    // show the same time.
    LinkSession fresh(line, stopping, view, language);
    fresh.device_id() = kDeviceId;
    device.EchoCommands();
    ASSERT_EQ(fresh.RunConnectSequence("COM1"), ConnectOutcome::Connected);
    fresh.StopWorkers();
    const std::size_t before = port.Writes().size();
    // The receipt is kept because it alone tells the fate of this one command; the view could not.
    const Receipt receipt = fresh.pending().Set({SetMosaicModeByte(1), 0});
    // No time passes before the write, so 0 hits the pause that begins with it. With 300 the pause
    // begins too early to trigger and ends in full, the reply is read, and the next sleep,
    // beginning at 300, requests the stop.
    stopping.StopAt(clock.NowMilliseconds() + c.stop_after_write_ms);

    fresh.SenderCycle(stop.get_token());

    ASSERT_EQ(port.Writes().size(), before + 1) << "the command, and no status after the stop";
    const std::optional<CommandReceipt::Result> result = receipt->Outcome();
    ASSERT_TRUE(result.has_value());
    // Never LinkDown ("not sent"): the frame went out.
    EXPECT_EQ(result->outcome, c.outcome);
    fresh.Shutdown();
    ASSERT_EQ(line.Open("COM1"), 1);
  }
}

TEST_F(LinkSessionTest, StoppedConnectSequenceClosesThePortAndLeavesTheLinkDown) {
  // The stop comes as the status query is written, after the identity set LinkUp.
  std::stop_source stop;
  // Lets the handshake and the identity query through, so the link is already up when the stop
  // comes.
  device.OnRequest([&](const DeviceFrame& request) {
    if (request[2] == command::kStatusQuery) stop.request_stop();
  });
  device.AnswerStatus(std::nullopt);
  // The missing status must be reported as a stop and not as NoStatus, since the wait for it was
  // cut.
  EXPECT_EQ(session.RunConnectSequence("COM1", stop.get_token()), ConnectOutcome::Stopped);
  EXPECT_FALSE(line.IsOpen());
  EXPECT_FALSE(session.link_up());
  EXPECT_FALSE(session.WorkersRunning());
  // Handshake and identity took 500 ms each; the status query nothing.
  EXPECT_EQ(clock.NowMilliseconds(), 1000);
}

// --- The indicator blinker ---

TEST_F(LinkSessionTest, BlinkerShowsAndHidesEachBlinkingIndicatorInItsRhythm) {
  // PIP with no window source, V1 main picture without signal: both indicators blink.
  device.AnswerStatus(StatusBytes(kDeviceId, {2, 0, 1, 1, 0, 0, 0}));
  ConnectAndStopWorkers();
  // Drops what the connect showed, so that the list below holds this one cycle alone.
  timed_view.TakeShown();
  const std::int64_t t = clock.NowMilliseconds();

  session.BlinkCycle({});

  using Shown = TimedView::Shown;
  // The times follow from 10 ms after each Show and 500 ms after each pass over the indicators.
  // With two of them a pass takes 2 x 10 + 500 = 520 ms, so the hiding starts at t + 520 and the
  // cycle ends at t + 1040.
  EXPECT_THAT(timed_view.TakeShown(),
              ::testing::ElementsAre(Shown{ids::kV1Indicator, true, t},
                                     Shown{ids::kPipIndicator, true, t + 10},
                                     Shown{ids::kV1Indicator, false, t + 520},
                                     Shown{ids::kPipIndicator, false, t + 530}));
  EXPECT_EQ(clock.NowMilliseconds(), t + 1040);
}

TEST_F(LinkSessionTest, LostLinkStopsTheBlinking) {
  // The same status as in the rhythm test, so there are indicators that would blink if the link
  // were up.
  device.AnswerStatus(StatusBytes(kDeviceId, {2, 0, 1, 1, 0, 0, 0}));
  ConnectAndStopWorkers();
  device.Silence();
  // Eight failures, the number at which the link counts as lost.
  for (int failure = 1; failure <= 8; ++failure)
    session.PollCycle({});
  timed_view.TakeShown();
  const std::int64_t t = clock.NowMilliseconds();

  // Nothing blinks: the blinker sleeps until the stop.
  std::stop_source stop;
  std::atomic<bool> ended{false};
  std::jthread blinker([&] {
    session.BlinkCycle(stop.get_token());
    ended = true;
  });
  // Real time, to let the blinker reach its sleep; on the virtual clock nothing moves.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_FALSE(ended);
  stop.request_stop();
  blinker.join();
  EXPECT_TRUE(timed_view.TakeShown().empty());
  EXPECT_EQ(clock.NowMilliseconds(), t);
}

// A report that leaves an indicator blinking wakes the sleeping blinker, which flashes at once.
TEST_F(LinkSessionTest, ABlinkingIndicatorWakesTheBlinker) {
  device.AnswerStatus(StatusBytes(kDeviceId, {0, 0, 0, 0, 0, 0, 1}));  // Cut, V1 with signal
  ConnectAndStopWorkers();
  // The main picture has a signal, so the blinker starts with nothing to do and has to be woken.
  ASSERT_TRUE(session.presenter().Blinking().empty());
  timed_view.TakeShown();
  // Runs with an empty stop token, so the join below returns only if the report wakes the cycle
  // and it then ends by itself.
  std::jthread blinker([&] { session.BlinkCycle({}); });
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_TRUE(timed_view.TakeShown().empty());
  const std::int64_t t = clock.NowMilliseconds();
  // Source 6 without signal makes the HDMI indicator blink. The call comes from the test thread
  // while the blinker sleeps.
  session.presenter().ShowStatus({.display_mode = 0, .main_source = 6, .main_signal = 0}, false);
  blinker.join();
  std::vector<TimedView::Shown> flash;
  // Keeps HDMI's entries only, as the record may also hold what the report did to other
  // indicators.
  for (const TimedView::Shown& shown : timed_view.TakeShown()) {
    if (shown.id == ids::kHdmiIndicator) flash.push_back(shown);
  }
  // With a single indicator the pass takes 10 + 500 = 510 ms, not the 520 ms of two. The first
  // Show at t itself proves that the wake cost no time.
  EXPECT_THAT(flash, ::testing::ElementsAre(TimedView::Shown{ids::kHdmiIndicator, true, t},
                                            TimedView::Shown{ids::kHdmiIndicator, false, t + 510}));
}

}  // namespace
}  // namespace tarvik
