#include "app/link_session.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>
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

constexpr std::uint8_t kDeviceId = 1;

// Records the virtual time of every Show call on top of what FakeView keeps.
class TimedView final : public ControlView {
 public:
  struct Shown {
    ControlId id;
    bool visible;
    std::int64_t at_ms;
    bool operator==(const Shown&) const = default;
  };

  TimedView(FakeView& view, VirtualClock& clock) : view_(view), clock_(clock) {}

  void SetText(ControlId id, std::string_view text) override { view_.SetText(id, text); }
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

  std::vector<Shown> TakeShown() {
    std::lock_guard lock(mutex_);
    return std::exchange(shown_, {});
  }

 private:
  FakeView& view_;
  VirtualClock& clock_;
  std::mutex mutex_;
  std::vector<Shown> shown_;
};

class LinkSessionTest : public ::testing::Test {
 protected:
  LinkSessionTest() { session.device_id() = kDeviceId; }

  // A connected session whose workers have ended again, so that a test drives the cycles.
  void ConnectAndStopWorkers() {
    ASSERT_EQ(session.RunConnectSequence("COM1"), ConnectOutcome::Connected);
    session.StopWorkers();
    view.Clear();
    written_before = port.Writes().size();
  }

  // Byte 2 of every frame written since ConnectAndStopWorkers.
  std::vector<std::uint8_t> KindsWritten() const {
    std::vector<std::uint8_t> kinds;
    const auto writes = port.Writes();
    for (std::size_t i = written_before; i < writes.size(); ++i)
      kinds.push_back(writes[i].frame[2]);
    return kinds;
  }

  bool StatusLineWritten() const {
    const auto log = view.Log();
    const std::string prefix = "SetText " + std::to_string(ids::kStatusLine);
    return std::any_of(log.begin(), log.end(),
                       [&](const std::string& entry) { return entry.starts_with(prefix); });
  }

  VirtualClock clock;
  ScriptedPort port{clock};
  ScriptedLine line{port};
  ScriptedDevice device{port};
  FakeView view;
  TimedView timed_view{view, clock};
  LanguageFlag language{Language::English};
  LinkSession session{line, clock, timed_view, language};
  std::size_t written_before = 0;
};

// --- The connect sequence ---

struct ConnectCase {
  const char* name;
  bool open_succeeds = true;
  bool configure_succeeds = true;
  std::optional<Bytes> identity = IdentityBytes(kDeviceId);
  std::optional<Bytes> status = StatusBytes(kDeviceId);
  ConnectOutcome outcome;
  const char* chinese;
  const char* english;
  std::vector<std::uint8_t> kinds_written = {};
};

void PrintTo(const ConnectCase& c, std::ostream* os) {
  *os << c.name;
}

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
                           return std::string(std::get<0>(test.param).name) +
                                  (std::get<1>(test.param) == Language::Chinese ? "Chinese"
                                                                                : "English");
                         });

TEST_F(LinkSessionTest, ASilentDeviceCostsTheHandshakeAndIdentityTimeouts) {
  device.Silence();
  session.RunConnectSequence("COM1");
  // 300 ms after each write, then 200 ms per attempt: 4000 ms and 10000 ms worth of them.
  EXPECT_EQ(clock.NowMilliseconds(), 4300 + 10300);
}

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
  session.StopWorkers();

  EXPECT_EQ(view.Text(ids::kStatusLine), "设备连接成功");
  EXPECT_TRUE(line.IsOpen());
  EXPECT_TRUE(session.link_up());
  EXPECT_TRUE(session.port_opened());
  EXPECT_EQ(view.Enabled(ids::kConnectButton), false);
  EXPECT_EQ(view.Enabled(ids::kDisconnectButton), true);
  // The poller's status decoder may have disabled a mode button again since.
  const auto log = view.Log();
  for (ControlId id : ids::kPanelControls) {
    EXPECT_NE(std::find(log.begin(), log.end(), "Enable " + std::to_string(id) + " 1"), log.end())
        << id;
  }

  const auto writes = port.Writes();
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
  ASSERT_NE(lit, log.end());
  for (ControlId id = ids::kV1Indicator; id <= ids::kSdiIndicator; ++id)
    EXPECT_NE(std::find(log.begin(), lit, "Show " + std::to_string(id) + " 0"), lit) << id;
}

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
  std::string_view text;
  TransactResult result;
  Language language;
  std::string_view shown;
};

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

  session.SenderCycle({});

  const auto writes = port.Writes();
  ASSERT_EQ(writes.size(), written_before + 2);
  EXPECT_EQ(writes[written_before].frame,
            WithCheck(CommandFrame(kDeviceId, SelectSourceByte(SourceCode::V1), 0)));
  EXPECT_EQ(writes[written_before + 1].frame, WithCheck(StatusQuery(kDeviceId)));
  // Each answered exchange takes 500 ms, and no sleep follows a command.
  EXPECT_EQ(writes[written_before + 1].at_ms, start + 500);
  EXPECT_EQ(clock.NowMilliseconds(), start + 1000);

  EXPECT_EQ(view.Text(ids::kStatusLine), "Successful ");
  EXPECT_EQ(view.Visible(ids::kV1Indicator), true);
  EXPECT_EQ(view.Visible(ids::kHdmiIndicator), false);  // hidden before the decode
  EXPECT_FALSE(session.pending().Peek().has_value());
  // The panel went grey for the exchange and came back.
  const auto log = view.Log();
  EXPECT_EQ(log.front(), "Enable 1008 0");
  EXPECT_EQ(log.back(), "Enable 1217 1");
  for (ControlId id : ids::kPanelControls)
    EXPECT_EQ(view.Enabled(id), true) << id;
}

struct SenderCase {
  const char* name;
  std::optional<Bytes> reply;
  bool line_open;
  std::optional<std::string> status_line;
  std::vector<std::uint8_t> kinds_written = {};
};

TEST_F(LinkSessionTest, CommandOutcomes) {
  const std::uint8_t kCut = command::kSetDisplayMode;
  const Bytes echo = ReplyBytes(kDeviceId, kCut);
  const SenderCase cases[] = {
      {"answered", echo, true, "Successful ", {kCut, command::kStatusQuery}},
      {"wrong check byte", WithBadCheck(echo), true, std::nullopt, {kCut}},
      {"no reply", std::nullopt, true, "Communication is not normal", {kCut}},
      {"not written", echo, false, "Communication is not normal", {}},
  };
  ConnectAndStopWorkers();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    view.Clear();
    written_before = port.Writes().size();
    device.AnswerCommands(c.reply);
    if (!c.line_open) line.Close();
    session.pending().Set({kCut, 0});

    session.SenderCycle({});

    EXPECT_EQ(view.Text(ids::kStatusLine), c.status_line);
    EXPECT_EQ(KindsWritten(), c.kinds_written);
    EXPECT_FALSE(session.pending().Peek().has_value());
    for (ControlId id : ids::kPanelControls)
      EXPECT_EQ(view.Enabled(id), true) << id;
  }
}

TEST_F(LinkSessionTest, IdleSenderSleepsASecond) {
  ConnectAndStopWorkers();
  const std::int64_t start = clock.NowMilliseconds();
  session.SenderCycle({});
  EXPECT_EQ(clock.NowMilliseconds(), start + 1000);
  EXPECT_TRUE(KindsWritten().empty());
}

TEST_F(LinkSessionTest, CommandStoredDuringAnExchangeIsSentNext) {
  ConnectAndStopWorkers();
  const PanelCommand first{command::kSetDisplayMode, 0};
  const PanelCommand second{command::kSetDisplayMode, 1};
  device.OnRequest([&](const DeviceFrame& request) {
    if (request[2] == first.command_byte && request[3] == first.parameter)
      session.pending().Set(second);
  });
  session.pending().Set(first);

  session.SenderCycle({});
  EXPECT_EQ(session.pending().Peek(), second);
  session.SenderCycle({});

  const auto writes = port.Writes();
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
  EXPECT_EQ(view.Text(ids::kStatusLine), "  ");

  view.Clear();
  session.PollCycle({});
  EXPECT_FALSE(StatusLineWritten());
}

INSTANTIATE_TEST_SUITE_P(Languages, LinkLossTest,
                         ::testing::Values(Language::English, Language::Chinese));

// 'p' a poll that fails, 's' a command that fails, 'c' a command that is answered.
struct LossCase {
  const char* steps;
  bool lost;
};

TEST_F(LinkSessionTest, FailuresOfPollerAndSenderCountTogetherAndAnyReplyResetsThem) {
  const LossCase cases[] = {
      {"ppppppp", false},   {"pppppppp", true},  {"sssssssp", true},
      {"pppppppcp", false}, {"pppppppsp", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.steps);
    LinkSession fresh(line, clock, view, language);
    fresh.device_id() = kDeviceId;
    device.AnswerIdentity(IdentityBytes(kDeviceId));
    device.AnswerStatus(StatusBytes(kDeviceId));
    device.EchoCommands();
    ASSERT_EQ(fresh.RunConnectSequence("COM1"), ConnectOutcome::Connected);
    fresh.StopWorkers();
    device.Silence();
    for (const char* step = c.steps; *step; ++step) {
      if (*step == 'p') {
        fresh.PollCycle({});
      } else {
        if (*step == 'c') device.EchoCommands();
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
  device.AnswerIdentity(IdentityBytes(kDeviceId));
  session.PollCycle({});
  EXPECT_TRUE(session.link_up());
  EXPECT_FALSE(StatusLineWritten());
}

TEST_F(LinkSessionTest, LossCountSaturatesInsteadOfWrappingAround) {
  ConnectAndStopWorkers();
  device.Silence();
  for (int failure = 1; failure < 257; ++failure)
    session.PollCycle({});
  view.Clear();
  session.PollCycle({});  // the 257th: a count kept in a wrapping byte would be 1 here
  EXPECT_EQ(view.Text(ids::kStatusLine), "Please check the communication");
}

// --- The indicator blinker ---

TEST_F(LinkSessionTest, BlinkerShowsAndHidesEachBlinkingIndicatorInItsRhythm) {
  // PIP with no window source, V1 main picture without signal: both indicators blink.
  device.AnswerStatus(StatusBytes(kDeviceId, {2, 0, 1, 1, 0, 0, 0}));
  ConnectAndStopWorkers();
  timed_view.TakeShown();
  const std::int64_t t = clock.NowMilliseconds();

  session.BlinkCycle({});

  using Shown = TimedView::Shown;
  EXPECT_THAT(timed_view.TakeShown(),
              ::testing::ElementsAre(Shown{ids::kV1Indicator, true, t},
                                     Shown{ids::kPipIndicator, true, t + 10},
                                     Shown{ids::kV1Indicator, false, t + 520},
                                     Shown{ids::kPipIndicator, false, t + 530}));
  EXPECT_EQ(clock.NowMilliseconds(), t + 1040);
}

TEST_F(LinkSessionTest, LostLinkStopsTheBlinking) {
  device.AnswerStatus(StatusBytes(kDeviceId, {2, 0, 1, 1, 0, 0, 0}));
  ConnectAndStopWorkers();
  device.Silence();
  for (int failure = 1; failure <= 8; ++failure)
    session.PollCycle({});
  timed_view.TakeShown();
  const std::int64_t t = clock.NowMilliseconds();

  session.BlinkCycle({});

  EXPECT_TRUE(timed_view.TakeShown().empty());
  EXPECT_EQ(clock.NowMilliseconds(), t + 1000);
}

}  // namespace
}  // namespace tarvik
