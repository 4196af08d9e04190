#include "schedule/scheduler.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <future>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "app/main_window_ids.h"
#include "link/commands.h"
#include "platform/wall_time.h"
#include "schedule/plan_texts.h"
#include "tests/support/fake_view.h"
#include "tests/support/paced_clock.h"
#include "tests/support/scripted_device.h"
#include "tests/support/scripted_line.h"
#include "tests/support/scripted_port.h"
#include "tests/support/temp_folder.h"
#include "tests/support/thread_sync.h"
#include "tests/support/time_zone.h"
#include "tests/support/virtual_clock.h"

namespace tarvik {
namespace {

using namespace std::chrono_literals;
using ::testing::_;
using ::testing::Contains;
using ::testing::ElementsAre;
using testing::FakeView;
using ::testing::Not;
using testing::PacedClock;
using ::testing::Pair;
using testing::ReplyBytes;
using testing::ScriptedDevice;
using testing::ScriptedLine;
using testing::ScriptedPort;
using testing::VirtualClock;
namespace ids = main_window;

constexpr std::uint8_t kDeviceId = 1;

// The virtual time of a local wall-clock time, in milliseconds.
std::int64_t LocalMs(int year, int month, int day, int hour, int minute, int second) {
  return VirtualClock::AtLocal(year, month, day, hour, minute, second).NowMilliseconds();
}

// A wall time counts seconds as UTC does.
std::int64_t UtcMs(int year, int month, int day, int hour, int minute) {
  return *MakeWallTime(year, month, day, hour, minute) * 1000;
}

// One settings file: the counts and the records of each kind, lines ending in CRLF.
std::string PlanFile(const std::vector<std::string>& day, const std::vector<std::string>& week = {},
                     const std::vector<std::string>& month = {}) {
  std::string text = "[PLANCOUNT]\r\ndaytimecount=" + std::to_string(day.size()) +
                     "\r\nweektimecount=" + std::to_string(week.size()) +
                     "\r\nmonthtimecount=" + std::to_string(month.size()) + "\r\n";
  const auto section = [&text](const char* name, const std::vector<std::string>& records) {
    text += std::string("[") + name + "]\r\n";
    for (std::size_t n = 0; n < records.size(); ++n)
      text += "Time" + std::to_string(n) + "=" + records[n] + "\r\n";
  };
  section("DAYTIME", day);
  section("WEEKTIME", week);
  section("MONTHTIME", month);
  return text;
}

// The local date and time of a virtual instant, "YYYY-MM-DD hh:mm:ss".
std::string LocalText(std::int64_t ms) {
  const LocalDateTime t = ToLocalCalendar(ms / 1000);
  char text[24];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour,
                t.minute, t.second);
  return text;
}

class SchedulerTest : public ::testing::Test {
 protected:
  SchedulerTest() {
    line.Open("COM1");
    session.device_id() = kDeviceId;
  }
  ~SchedulerTest() override {
    gate.Open();
    scheduler.Shutdown();
    session.Shutdown();
  }

  void SetLocal(int year, int month, int day, int hour, int minute, int second) {
    time.Advance(LocalMs(year, month, day, hour, minute, second) - time.NowMilliseconds());
  }

  // The settings file holds `text`; the window has read its counts and the scheduler has built
  // today's list.
  void StartWith(const std::string& text, Scheduler& which) {
    std::ofstream(profile.path(), std::ios::binary) << text;
    plans.LoadCounts();
    which.BuildTodayList();
  }
  void StartWith(const std::string& text) { StartWith(text, scheduler); }

  // Command byte and first parameter of every frame written, in order.
  std::vector<std::pair<int, int>> Commands() const {
    std::vector<std::pair<int, int>> out;
    for (const auto& written : port.Writes())
      out.emplace_back(written.frame[2], written.frame[3]);
    return out;
  }

  // Each source selected, and the local time at which its command went out.
  std::vector<std::pair<SourceCode, std::string>> SourcesSent() const {
    std::vector<std::pair<SourceCode, std::string>> out;
    for (const auto& written : port.Writes()) {
      for (const SourceCode source :
           {SourceCode::V1, SourceCode::V2, SourceCode::DP, SourceCode::VGA, SourceCode::DVI,
            SourceCode::HDMI, SourceCode::SDI}) {
        if (written.frame[2] == SelectSourceByte(source))
          out.emplace_back(source, LocalText(written.at_ms));
      }
    }
    return out;
  }

  // Cycles until today's list is empty; one plan leaves it in each cycle.
  void RunToday(Scheduler& which) {
    for (int cycle = 0; cycle < 100 && !plans.TodayList.empty(); ++cycle)
      which.RunCycle(session.TakeLine(), {});
    EXPECT_TRUE(plans.TodayList.empty());
  }

  // Every text the field was given, in order.
  std::vector<std::string> TextsOf(ControlId id) const {
    const std::string prefix = "SetText " + std::to_string(id) + " ";
    std::vector<std::string> out;
    for (const auto& entry : view.Log()) {
      if (entry.starts_with(prefix)) out.push_back(entry.substr(prefix.size()));
    }
    return out;
  }

  testing::ScopedTimeZone zone{"UTC"};
  testing::TempFolder folder{"tarvik-scheduler"};
  PrivateProfile profile{folder.path() / "Planinfo.ini"};
  VirtualClock time = VirtualClock::AtLocal(2026, 12, 22, 9, 59, 0);  // a Tuesday
  PacedClock clock{time};
  ScriptedPort port{time};
  ScriptedLine line{port};
  ScriptedDevice device{port};
  FakeView view;
  LanguageFlag language{Language::English};
  testing::Gate gate;
  LinkSession session{line, clock, view, language};
  PlanStore plans{profile, clock};
  Scheduler scheduler{session, plans, clock, view, language};
};

TEST_F(SchedulerTest, APlanIsShownWaitedForCarriedOutAndJudged) {
  StartWith(PlanFile({"10: 0: 0,0,5", "11: 0: 0,1,3"}));
  std::string status_at_request;
  std::int64_t request_ms = 0;
  device.OnRequest([&](const DeviceFrame&) {
    status_at_request =
        *view.Text(ids::kCurrentStatusValue) + " / " + *view.Text(ids::kCurrentResultValue);
    request_ms = time.NowMilliseconds();
  });

  scheduler.RunCycle(session.TakeLine(), {});

  EXPECT_THAT(Commands(), ElementsAre(Pair(SelectSourceByte(SourceCode::HDMI), 0)));
  EXPECT_EQ(request_ms, LocalMs(2026, 12, 22, 10, 0, 0));
  EXPECT_EQ(status_at_request, "Executing / Unknown");
  EXPECT_THAT(TextsOf(ids::kCurrentStatusValue),
              ElementsAre("Immediate Execute", "Executing", "Immediate Execute"));
  EXPECT_EQ(view.Text(ids::kCurrentTimeValue), "10: 0: 0");
  EXPECT_EQ(view.Text(ids::kCurrentModeValue), "Cut");
  EXPECT_EQ(view.Text(ids::kCurrentSignalValue), "HDMI");
  EXPECT_EQ(view.Text(ids::kCurrentResultValue), "Success");
  EXPECT_EQ(view.Text(ids::kNextTimeValue), "11: 0: 0");
  EXPECT_EQ(view.Text(ids::kNextModeValue), "Fade");
  EXPECT_EQ(view.Text(ids::kNextSignalValue), "DP");
  EXPECT_EQ(view.Text(ids::kNextStatusValue), "No Execute");
  EXPECT_EQ(view.Text(ids::kNextResultValue), "Unknown");
}

TEST_F(SchedulerTest, PanelWordsFollowTheLanguage) {
  language = Language::Chinese;
  StartWith(PlanFile({"10: 0: 0,2,12", "10: 0:30,0,0"}));
  scheduler.RunCycle(session.TakeLine(), {});
  EXPECT_EQ(view.Text(ids::kCurrentStatusValue), "即将执行");
  EXPECT_EQ(view.Text(ids::kCurrentResultValue), "成功");
  EXPECT_EQ(view.Text(ids::kCurrentModeValue), "Brightness");
  EXPECT_EQ(view.Text(ids::kCurrentSignalValue), "12");
  EXPECT_EQ(view.Text(ids::kNextStatusValue), "未执行");
  EXPECT_EQ(view.Text(ids::kNextResultValue), "未知");
}

// What remote control reads of the Timer group: each half as the panel shows it, the plans
// carried out, and a change signal moved on by each.
TEST_F(SchedulerTest, ThePanelSnapshotFollowsThePanelAndCountsOnlyPlansCarriedOut) {
  StartWith(PlanFile({"10: 0: 0,0,5", "11: 0: 0,2,12"}));
  const auto half = [](const std::optional<ShownPlan>& shown) {
    if (!shown) return std::string("empty");
    return FormatPlanTime(shown->plan.time) + " " + std::to_string(shown->plan.effect) + "," +
           std::to_string(shown->plan.value) + " " +
           std::to_string(static_cast<int>(shown->status)) + "/" +
           std::to_string(static_cast<int>(shown->result));
  };
  TimerPanelSnapshot at_request;
  std::uint64_t changes_at_request = 0;
  device.OnRequest([&](const DeviceFrame&) {
    at_request = scheduler.Panel();
    changes_at_request = session.presenter().changes().Count();
  });
  const std::uint64_t changes_before = session.presenter().changes().Count();

  scheduler.RunCycle(session.TakeLine(), {});
  EXPECT_EQ(half(at_request.current), "10: 0: 0 0,5 1/0");  // executing
  EXPECT_EQ(at_request.carried_out, 0u);
  EXPECT_GT(changes_at_request, changes_before);
  TimerPanelSnapshot panel = scheduler.Panel();
  EXPECT_EQ(half(panel.current), "10: 0: 0 0,5 2/1");  // done, with success
  EXPECT_EQ(half(panel.next), "11: 0: 0 2,12 0/0");
  EXPECT_EQ(panel.carried_out, 1u);
  EXPECT_GT(session.presenter().changes().Count(), changes_at_request);

  // Given up without a reply: it is not counted.
  device.Silence();
  scheduler.RunCycle(session.TakeLine(), {});
  panel = scheduler.Panel();
  EXPECT_EQ(half(panel.current), "11: 0: 0 2,12 1/0");
  EXPECT_EQ(half(panel.next), "empty");
  EXPECT_EQ(panel.carried_out, 1u);

  // Nothing left today: both halves empty, as on the window.
  scheduler.RunCycle(session.TakeLine(), {});
  panel = scheduler.Panel();
  EXPECT_EQ(half(panel.current), "empty");
  EXPECT_EQ(panel.carried_out, 1u);
  EXPECT_EQ(view.Text(ids::kCurrentTimeValue), "");
}

TEST_F(SchedulerTest, ThePanelSnapshotHasTheKindBoxesAndWhetherTheTimerRuns) {
  const std::uint64_t before = session.presenter().changes().Count();
  scheduler.SetKindTicked(PlanKind::Week, false);
  EXPECT_EQ(session.presenter().changes().Count(), before + 1);
  scheduler.SetKindTicked(PlanKind::Week, false);  // no change, no signal
  EXPECT_EQ(session.presenter().changes().Count(), before + 1);
  EXPECT_EQ(scheduler.Panel().kinds, (std::array<bool, kPlanKinds>{true, false, true, true}));
  EXPECT_FALSE(scheduler.Panel().running);

  ASSERT_EQ(scheduler.StartTimer(), Scheduler::StartResult::Started);
  EXPECT_TRUE(scheduler.Panel().running);
  scheduler.StopTimer();
  const TimerPanelSnapshot panel = scheduler.Panel();
  EXPECT_FALSE(panel.running);
  EXPECT_FALSE(panel.current);
  EXPECT_FALSE(panel.next);
}

struct PlanCommands {
  const char* name;
  const char* effect_and_value;
  std::uint8_t device_mode;  // the display mode the last status reported
  std::vector<std::pair<int, int>> sent;
};

class PlanCommandsTest : public SchedulerTest,
                         public ::testing::WithParamInterface<PlanCommands> {};

TEST_P(PlanCommandsTest, SendsTheCommandsOfThePlan) {
  StartWith(PlanFile({std::string("10: 0: 0,") + GetParam().effect_and_value}));
  session.panel_state().display_mode_code = GetParam().device_mode;
  scheduler.RunCycle(session.TakeLine(), {});
  EXPECT_EQ(Commands(), GetParam().sent);
  EXPECT_EQ(view.Text(ids::kCurrentResultValue), "Success");
}

INSTANTIATE_TEST_SUITE_P(
    Plans, PlanCommandsTest,
    ::testing::Values(
        PlanCommands{"FadeWhileCut", "1,5", 0, {{command::kSetDisplayMode, 1}, {23, 0}}},
        PlanCommands{"CutWhileCut", "0,5", 0, {{23, 0}}},
        PlanCommands{"CutWhileFade", "0,0", 1, {{command::kSetDisplayMode, 0}, {11, 0}}},
        PlanCommands{"FadeWhileFade", "1,3", 1, {{15, 0}}},
        PlanCommands{"EverySource", "0,2", 0, {{19, 0}}},
        PlanCommands{"Brightness12", "2,12", 0, {{command::kSetBrightness, 24}}},
        PlanCommands{"Brightness16", "2,16", 0, {{command::kSetBrightness, 32}}},
        PlanCommands{"Brightness0", "2,0", 0, {{command::kSetBrightness, 0}}},
        // -1 is what the file holds for a source the plan page did not know.
        PlanCommands{"UnknownSource", "0,-1", 0, {{0, 0}}}),
    [](const auto& test) { return std::string(test.param.name); });

// A level or an effect that no frame of the device carries is shown with its result saying why
// it was not sent, and nothing goes out: no display mode 0xFF, no level 128 sent as 0. The plan
// after it runs as ever.
TEST_F(SchedulerTest, APlanWhoseLevelOrEffectNoCommandCarriesIsShownNotSent) {
  struct Case {
    const char* what;
    std::int32_t effect;
    std::int32_t value;
    const char* result;          // English
    const char* chinese_result;  // the same in Chinese
  };
  const Case cases[] = {
      {"a level of 128", 2, 128, "Not sent: level", "亮度越界未发送"},
      {"a level of 17", 2, 17, "Not sent: level", "亮度越界未发送"},
      {"a level of -1", 2, -1, "Not sent: level", "亮度越界未发送"},
      {"the largest level", 2, 2147483647, "Not sent: level", "亮度越界未发送"},
      {"an effect of -1", -1, 5, "Not sent: effect", "效果越界未发送"},
      {"an effect of 3", 3, 5, "Not sent: effect", "效果越界未发送"},
      {"an effect of 255", 255, 0, "Not sent: effect", "效果越界未发送"},
  };
  for (const Case& c : cases) {
    for (const Language shown_in : {Language::English, Language::Chinese}) {
      SCOPED_TRACE(std::string(c.what) + (shown_in == Language::Chinese ? ", Chinese" : ""));
      language = shown_in;
      const std::size_t sent_before = port.Writes().size();
      SetLocal(2026, 12, 22, 9, 59, 0);
      // A plan made in memory, as no file's record with such a value loads in every case; the
      // Cut plan after it is sent.
      StartWith(PlanFile({"10: 0: 5,0,5"}));
      const WallTime today = WallDate(WallOfInstant(time.NowMilliseconds() / 1000));
      plans.TodayList.emplace(9, PlanItem{0, today + 10 * 3600, "", "", c.effect, c.value});
      session.panel_state().display_mode_code = 0;

      scheduler.RunCycle(session.TakeLine(), {});

      EXPECT_EQ(port.Writes().size(), sent_before);
      EXPECT_EQ(view.Text(ids::kCurrentTimeValue), "10: 0: 0");
      EXPECT_EQ(view.Text(ids::kCurrentStatusValue),
                PlanStatusWord(PlanStatus::NoExecute, shown_in));
      EXPECT_EQ(view.Text(ids::kCurrentResultValue),
                shown_in == Language::English ? c.result : c.chinese_result);
      ASSERT_TRUE(scheduler.Panel().current);
      EXPECT_EQ(scheduler.Panel().current->plan.value, c.value);
      EXPECT_EQ(session.panel_state().display_mode_code, 0);

      scheduler.RunCycle(session.TakeLine(), {});
      const std::vector<std::pair<int, int>> sent = Commands();
      EXPECT_THAT(std::vector(sent.begin() + static_cast<std::ptrdiff_t>(sent_before), sent.end()),
                  ElementsAre(Pair(23, 0)));
      EXPECT_EQ(view.Text(ids::kCurrentResultValue), PlanResultWord(PlanResult::Success, shown_in));
    }
  }
}

// Records of a damaged file that load with such values stay in the file and are not sent.
TEST_F(SchedulerTest, ALoadedPlanOutOfTheDevicesRangeStaysInTheFileUnsent) {
  const std::string file = PlanFile({"10: 0: 0,2,128", "10: 0:10,-1,5", "10: 0:20,2,999"});
  StartWith(file);
  ASSERT_EQ(plans.TodayList.size(), 3u);
  RunToday(scheduler);
  EXPECT_TRUE(port.Writes().empty());
  EXPECT_THAT(TextsOf(ids::kCurrentResultValue), Contains("Not sent: level").Times(2));
  EXPECT_THAT(TextsOf(ids::kCurrentResultValue), Contains("Not sent: effect"));
  EXPECT_EQ(testing::ReadFileBytes(profile.path()), file);
}

TEST_F(SchedulerTest, AModeChangeCountsForTheNextPlan) {
  // The device reports Cut; the Fade plan switches it, so the Cut plan after it switches back and
  // the Fade plan after that switches again.
  StartWith(PlanFile({"10: 0: 0,1,5", "10: 1: 0,0,5", "10: 2: 0,1,5"}));
  for (int plan = 0; plan < 3; ++plan)
    scheduler.RunCycle(session.TakeLine(), {});
  EXPECT_THAT(Commands(), ElementsAre(Pair(command::kSetDisplayMode, 1), Pair(23, 0),
                                      Pair(command::kSetDisplayMode, 0), Pair(23, 0),
                                      Pair(command::kSetDisplayMode, 1), Pair(23, 0)));
}

TEST_F(SchedulerTest, BusyRepliesAreSentAgainOnlyWhileTheWindowLasts) {
  StartWith(PlanFile({"10: 0: 0,0,5"}));
  device.AnswerCommands(ReplyBytes(kDeviceId, SelectSourceByte(SourceCode::HDMI), {0xFF}));
  scheduler.RunCycle(session.TakeLine(), {});

  const auto writes = port.Writes();
  ASSERT_GE(writes.size(), 2u);
  const std::int64_t due = LocalMs(2026, 12, 22, 10, 0, 0);
  for (const auto& written : writes) {
    EXPECT_GE(written.at_ms, due);
    EXPECT_LT(written.at_ms, due + 6000);
  }
  EXPECT_EQ(view.Text(ids::kCurrentStatusValue), "Executing");
  EXPECT_EQ(view.Text(ids::kCurrentResultValue), "Unknown");
}

TEST_F(SchedulerTest, ABusyReplyThenAnAnswerSucceeds) {
  StartWith(PlanFile({"10: 0: 0,0,5"}));
  // The device is busy for the first request only.
  device.AnswerCommands(
      ReplyBytes(kDeviceId, SelectSourceByte(SourceCode::HDMI), {0, 0, 0, 0, 0, 0, 0, 0, 0xFF}));
  device.OnRequest([this](const DeviceFrame&) { device.EchoCommands(); });
  scheduler.RunCycle(session.TakeLine(), {});
  EXPECT_EQ(Commands().size(), 2u);
  EXPECT_EQ(view.Text(ids::kCurrentResultValue), "Success");
}

TEST_F(SchedulerTest, NoReplyGivesThePlanUp) {
  StartWith(PlanFile({"10: 0: 0,1,5"}));
  device.Silence();
  scheduler.RunCycle(session.TakeLine(), {});
  // The failed mode change does not keep the source from being sent; then the plan is given up.
  EXPECT_THAT(Commands(), ElementsAre(Pair(command::kSetDisplayMode, 1), Pair(23, 0)));
  EXPECT_EQ(view.Text(ids::kCurrentStatusValue), "Executing");
  EXPECT_EQ(view.Text(ids::kCurrentResultValue), "Unknown");
}

TEST_F(SchedulerTest, AStopCutsThePlansExchangeShort) {
  StartWith(PlanFile({"10: 0: 0,0,5"}));
  device.Silence();
  std::stop_source stop;
  device.OnRequest([&](const DeviceFrame&) { stop.request_stop(); });
  scheduler.RunCycle(session.TakeLine(), stop.get_token());
  ASSERT_EQ(port.Writes().size(), 1u);
  // The silent device would otherwise have kept the end of the program waiting 10.3 s.
  EXPECT_EQ(time.NowMilliseconds(), port.Writes().front().at_ms);
  EXPECT_EQ(view.Text(ids::kCurrentResultValue), "Unknown");
}

TEST_F(SchedulerTest, OfTwoPlansInTheSameSecondTheFirstRunsAndTheOtherIsDropped) {
  // A day plan and a week plan for this Tuesday, both at 10:00:00.
  StartWith(PlanFile({"10: 0: 0,0,5"}, {"2,10: 0: 0,0,0"}));
  scheduler.RunCycle(session.TakeLine(), {});
  scheduler.RunCycle(session.TakeLine(), {});
  EXPECT_THAT(Commands(), ElementsAre(Pair(SelectSourceByte(SourceCode::HDMI), 0)));
  EXPECT_EQ(view.Text(ids::kCurrentTimeValue), "");
  EXPECT_EQ(view.Text(ids::kNextTimeValue), "");
}

TEST_F(SchedulerTest, TheChangeOfDayBuildsTheNewDaysList) {
  // Late on Tuesday: both plans have passed for today. Wednesday's week plan comes first.
  SetLocal(2026, 12, 22, 23, 59, 50);
  StartWith(PlanFile({" 0: 0:30,0,5"}, {"3, 0: 0:10,0,0", "2, 0: 0:20,0,1"}));
  for (int cycle = 0; cycle < 100 && port.Writes().size() < 2; ++cycle)
    scheduler.RunCycle(session.TakeLine(), {});

  const auto writes = port.Writes();
  ASSERT_EQ(writes.size(), 2u);
  EXPECT_EQ(writes[0].frame[2], SelectSourceByte(SourceCode::V1));
  EXPECT_EQ(writes[0].at_ms, LocalMs(2026, 12, 23, 0, 0, 10));
  EXPECT_EQ(writes[1].frame[2], SelectSourceByte(SourceCode::HDMI));
  EXPECT_EQ(writes[1].at_ms, LocalMs(2026, 12, 23, 0, 0, 30));
}

// The virtual clock, but its first sleep takes half an hour more than asked, as when the computer
// slept or the thread was held up.
class JumpingClock final : public Clock {
 public:
  explicit JumpingClock(VirtualClock& time) : time_(time) {}
  LocalDateTime Now() const override { return time_.Now(); }
  std::int64_t NowMilliseconds() const override { return time_.NowMilliseconds(); }
  bool SleepFor(std::int64_t ms, std::stop_token stop = {}) override {
    if (!jumped_.exchange(true)) time_.Advance(30 * 60 * 1000);
    return time_.SleepFor(ms, stop);
  }

 private:
  VirtualClock& time_;
  std::atomic<bool> jumped_{false};
};

TEST_F(SchedulerTest, APassedWindowIsGivenUpAndTheNextPlanRuns) {
  JumpingClock jumping(time);
  Scheduler late(session, plans, jumping, view, language);
  StartWith(PlanFile({"10: 0: 0,0,0", "11: 0: 0,0,5"}), late);
  late.RunCycle(session.TakeLine(), {});  // wakes at 10:29:01, long after the 10:00 plan's window
  EXPECT_TRUE(port.Writes().empty());
  late.RunCycle(session.TakeLine(), {});
  EXPECT_THAT(Commands(), ElementsAre(Pair(SelectSourceByte(SourceCode::HDMI), 0)));
  EXPECT_EQ(port.Writes().front().at_ms, LocalMs(2026, 12, 22, 11, 0, 0));
}

// A clock whose sleeps plug the line back in once they have reached `plugged_ms`.
class PlugBackClock final : public Clock {
 public:
  PlugBackClock(Clock& clock, ScriptedLine& line, std::int64_t plugged_ms)
      : clock_(clock), line_(line), plugged_ms_(plugged_ms) {}
  LocalDateTime Now() const override { return clock_.Now(); }
  std::int64_t NowMilliseconds() const override { return clock_.NowMilliseconds(); }
  bool SleepFor(std::int64_t ms, std::stop_token stop = {}) override {
    const bool slept = clock_.SleepFor(ms, stop);
    if (clock_.NowMilliseconds() >= plugged_ms_) line_.SetOpenSucceeds(true);
    return slept;
  }

 private:
  Clock& clock_;
  ScriptedLine& line_;
  const std::int64_t plugged_ms_;
};

struct Outage {
  const char* name;
  std::int64_t back_after_ms;  // after 10:00:00, when the plan finds the line hung up
  std::vector<SourceCode> sent;
  std::vector<std::string> current_status;
};

void PrintTo(const Outage& outage, std::ostream* os) {
  *os << outage.name;
}

class HangUpTest : public SchedulerTest, public ::testing::WithParamInterface<Outage> {};

// The device ended and started again while the timer waited: its 10:00 plan finds the line hung
// up, the line is opened again once a second and greeted once the device is back, and the timer
// goes on with that plan while its window lasts, and with the 10:01 plan in any case.
TEST_P(HangUpTest, TheLineIsBroughtBackAndTheTimerGoesOn) {
  const Outage& outage = GetParam();
  const std::int64_t due = LocalMs(2026, 12, 22, 10, 0, 0);
  // Paced: the workers of the connect run freely until they are stopped.
  PlugBackClock plug(clock, line, due + outage.back_after_ms);
  LinkSession linked(line, plug, view, language);
  linked.device_id() = kDeviceId;
  line.Close();
  ASSERT_EQ(linked.RunConnectSequence("COM1"), ConnectOutcome::Connected);
  linked.StopWorkers();
  Scheduler timer(linked, plans, plug, view, language);
  StartWith(PlanFile({"10: 0: 0,0,5", "10: 1: 0,0,3"}), timer);
  line.HangUp();
  line.SetOpenSucceeds(false);
  const std::size_t before = port.Writes().size();
  view.Clear();

  {
    const LineLease held = linked.TakeLine(LineHolder::Timer);
    timer.RunCycle(held, {});
    timer.RunCycle(held, {});
  }

  const auto writes = port.Writes();
  std::vector<std::uint8_t> kinds;
  std::vector<SourceCode> sent;
  for (std::size_t i = before; i < writes.size(); ++i) {
    const std::uint8_t kind = writes[i].frame[2];
    kinds.push_back(kind);
    for (const auto& [source, plan_due] :
         {std::pair{SourceCode::HDMI, due}, std::pair{SourceCode::DP, due + 60000}}) {
      if (kind != SelectSourceByte(source)) continue;
      sent.push_back(source);
      // Within its plan's window.
      EXPECT_GE(writes[i].at_ms, plan_due) << i;
      EXPECT_LT(writes[i].at_ms, plan_due + 6000) << i;
    }
  }
  // Nothing while the line was away, then the connect sequence once it was back.
  ASSERT_GE(kinds.size(), 3u);
  EXPECT_THAT(std::vector(kinds.begin(), kinds.begin() + 3),
              ElementsAre(command::kHandshake, command::kIdentityQuery, command::kStatusQuery));
  EXPECT_GE(writes[before].at_ms, due + outage.back_after_ms);
  EXPECT_EQ(sent, outage.sent);
  EXPECT_EQ(TextsOf(ids::kCurrentStatusValue), outage.current_status);
  EXPECT_EQ(view.Text(ids::kCurrentResultValue), "Success");
  EXPECT_TRUE(linked.link_up());
  EXPECT_EQ(view.Text(ids::kStatusLine), "Communications equipment normal");
}

INSTANTIATE_TEST_SUITE_P(
    Outages, HangUpTest,
    ::testing::Values(Outage{"BackWithinThePlansWindow",
                             0,
                             {SourceCode::HDMI, SourceCode::DP},
                             {"Immediate Execute", "Executing", "Link lost", "Link restored",
                              "Executing", "Immediate Execute", "Immediate Execute", "Executing",
                              "Immediate Execute"}},
                      // The 10:00 plan is given up as any plan held up past its window is.
                      Outage{"BackAfterThePlansWindow",
                             20000,
                             {SourceCode::DP},
                             {"Immediate Execute", "Executing", "Link lost", "Link restored",
                              "Immediate Execute", "Executing", "Immediate Execute"}}),
    [](const auto& test) { return std::string(test.param.name); });

class SummerTimeTest : public SchedulerTest, public ::testing::WithParamInterface<int> {};

TEST_P(SummerTimeTest, APlanRunsAtItsWallClockTime) {
  testing::ScopedTimeZone berlin("Europe/Berlin");
  const int month = GetParam();
  SetLocal(2026, month, 15, 9, 59, 0);
  StartWith(PlanFile({"10: 0: 0,0,5"}));
  scheduler.RunCycle(session.TakeLine(), {});
  ASSERT_EQ(port.Writes().size(), 1u);
  const LocalDateTime sent = ToLocalCalendar(port.Writes().front().at_ms / 1000);
  EXPECT_EQ(sent.month, month);
  EXPECT_EQ(sent.hour, 10);
  EXPECT_EQ(sent.minute, 0);
  EXPECT_EQ(sent.second, 0);
}

INSTANTIATE_TEST_SUITE_P(JanuaryAndJuly, SummerTimeTest, ::testing::Values(1, 7));

// Plans the clocks skip when they go forward (02:00 to 03:00 on 29 March 2026 in Berlin, a
// Sunday) all fall due at the end of the gap.
struct GapCase {
  const char* name;
  std::vector<std::string> day, week, month;
  std::vector<SourceCode> sent;  // in this order, one after the other from 03:00:00
};

void PrintTo(const GapCase& c, std::ostream* out) {
  *out << c.name;
}

class SpringForwardTest : public SchedulerTest, public ::testing::WithParamInterface<GapCase> {};

TEST_P(SpringForwardTest, EveryPlanOfTheGapRunsRightAfterItInItsOrderOfTime) {
  const testing::ScopedTimeZone berlin("Europe/Berlin");
  SetLocal(2026, 3, 29, 1, 59, 50);
  Scheduler quick(session, plans, time, view, language);
  StartWith(PlanFile(GetParam().day, GetParam().week, GetParam().month), quick);
  RunToday(quick);

  const auto writes = port.Writes();
  std::vector<int> sent;
  for (const auto& written : writes)
    sent.push_back(written.frame[2]);
  std::vector<int> expected;
  for (const SourceCode source : GetParam().sent)
    expected.push_back(SelectSourceByte(source));
  EXPECT_EQ(sent, expected);
  ASSERT_FALSE(writes.empty());
  EXPECT_EQ(LocalText(writes.front().at_ms), "2026-03-29 03:00:00");
  for (std::size_t n = 1; n < writes.size(); ++n)
    EXPECT_GT(writes[n].at_ms, writes[n - 1].at_ms);
  // A cycle per plan of the list: one exchange, then the rest.
  const std::size_t listed =
      GetParam().day.size() + GetParam().week.size() + GetParam().month.size();
  EXPECT_LE(writes.back().at_ms - writes.front().at_ms,
            static_cast<std::int64_t>(listed - 1) * 1500);
}

INSTANTIATE_TEST_SUITE_P(
    Gap, SpringForwardTest,
    ::testing::Values(
        GapCase{"TwoDayPlans",
                {" 2:15: 0,0,0", " 2:45: 0,0,1"},
                {},
                {},
                {SourceCode::V1, SourceCode::V2}},
        GapCase{"ThreeDayPlans",
                {" 2: 5: 0,0,0", " 2:30: 0,0,1", " 2:55: 0,0,2"},
                {},
                {},
                {SourceCode::V1, SourceCode::V2, SourceCode::VGA}},
        GapCase{"AWeekAndAMonthPlan",
                {},
                {"0, 2:10: 0,0,3"},
                {"29, 2:50: 0,0,4"},
                {SourceCode::DP, SourceCode::DVI}},
        // The day plan comes first in the list, but latest in the day.
        GapCase{"InTheirOrderOfTimeNotOfKind",
                {" 2:50: 0,0,0"},
                {"0, 2:10: 0,0,1"},
                {"29, 2:30: 0,0,2"},
                {SourceCode::V2, SourceCode::VGA, SourceCode::V1}},
        GapCase{"AndAPlanAtTheGapsEnd",
                {" 2:30: 0,0,0", " 3: 0: 0,0,1"},
                {},
                {},
                {SourceCode::V1, SourceCode::V2}},
        GapCase{"AndPlansJustAfterTheGap",
                {" 2:30: 0,0,0", " 2:45: 0,0,1"},
                {"0, 3: 0: 1,0,2"},
                {"29, 3: 0: 2,0,3"},
                {SourceCode::V1, SourceCode::V2, SourceCode::VGA, SourceCode::DP}},
        // Seven plans take longer than one plan's window.
        GapCase{"MoreThanOneWindowHolds",
                {" 2: 0: 0,0,0", " 2:10: 0,0,1", " 2:20: 0,0,2", " 2:30: 0,0,3", " 2:40: 0,0,4",
                 " 2:50: 0,0,5", " 3: 0: 0,0,6"},
                {},
                {},
                {SourceCode::V1, SourceCode::V2, SourceCode::VGA, SourceCode::DP, SourceCode::DVI,
                 SourceCode::HDMI, SourceCode::SDI}},
        // Two plans at the same time: only the first runs, in the gap as anywhere else.
        GapCase{"TwoAtTheSameTime",
                {" 2:30: 0,0,0"},
                {"0, 2:30: 0,0,1", "0, 2:40: 0,0,2"},
                {},
                {SourceCode::V1, SourceCode::VGA}}),
    [](const auto& test) { return std::string(test.param.name); });

// The clock is set at 10:00:10 while the scheduler waits.
struct ClockSetCase {
  const char* name;
  std::vector<std::string> day;
  std::int64_t set_by_seconds;
  std::vector<std::pair<SourceCode, std::string>> sent;  // and the wall-clock time it went out
};

void PrintTo(const ClockSetCase& c, std::ostream* out) {
  *out << c.name;
}

class ClockSetTest : public SchedulerTest, public ::testing::WithParamInterface<ClockSetCase> {};

TEST_P(ClockSetTest, APlanStillAheadRunsOnTimeAndOnePassedIsGivenUp) {
  Scheduler quick(session, plans, time, view, language);
  StartWith(PlanFile(GetParam().day), quick);
  time.SetClockAt(LocalMs(2026, 12, 22, 10, 0, 10), GetParam().set_by_seconds * 1000);
  RunToday(quick);
  EXPECT_EQ(SourcesSent(), GetParam().sent);
}

std::pair<SourceCode, std::string> Sent(SourceCode source, const char* at) {
  return {source, std::string("2026-12-22 ") + at};
}

INSTANTIATE_TEST_SUITE_P(
    WhileWaiting, ClockSetTest,
    ::testing::Values(
        // Forward 60 s to 10:01:10: the plans 10, 20, 45 and 75 s ahead, and the one after them.
        ClockSetCase{"ForwardTenSecondsShort",
                     {"10: 1:20,0,0", "10: 3: 0,0,5"},
                     60,
                     {Sent(SourceCode::V1, "10:01:20"), Sent(SourceCode::HDMI, "10:03:00")}},
        ClockSetCase{"ForwardTwentySecondsShort",
                     {"10: 1:30,0,0", "10: 3: 0,0,5"},
                     60,
                     {Sent(SourceCode::V1, "10:01:30"), Sent(SourceCode::HDMI, "10:03:00")}},
        ClockSetCase{"ForwardFortyFiveSecondsShort",
                     {"10: 1:55,0,0", "10: 3: 0,0,5"},
                     60,
                     {Sent(SourceCode::V1, "10:01:55"), Sent(SourceCode::HDMI, "10:03:00")}},
        ClockSetCase{"ForwardSeventyFiveSecondsShort",
                     {"10: 2:25,0,0", "10: 3: 0,0,5"},
                     60,
                     {Sent(SourceCode::V1, "10:02:25"), Sent(SourceCode::HDMI, "10:03:00")}},
        // The plan at 10:01:00, 50 s ahead: set forward by less, by about that, and by more.
        ClockSetCase{"ForwardLessThanTheDistance",
                     {"10: 1: 0,0,0", "10: 3: 0,0,5"},
                     30,
                     {Sent(SourceCode::V1, "10:01:00"), Sent(SourceCode::HDMI, "10:03:00")}},
        ClockSetCase{"ForwardOntoThePlan",
                     {"10: 1: 0,0,0", "10: 3: 0,0,5"},
                     50,
                     {Sent(SourceCode::V1, "10:01:00"), Sent(SourceCode::HDMI, "10:03:00")}},
        ClockSetCase{"ForwardIntoThePlansWindow",
                     {"10: 1: 0,0,0", "10: 3: 0,0,5"},
                     53,
                     {Sent(SourceCode::V1, "10:01:03"), Sent(SourceCode::HDMI, "10:03:00")}},
        ClockSetCase{"ForwardPastThePlansWindow",
                     {"10: 1: 0,0,0", "10: 3: 0,0,5"},
                     60,
                     {Sent(SourceCode::HDMI, "10:03:00")}},
        ClockSetCase{"ForwardAnHourPastTwoPlans",
                     {"10: 1: 0,0,0", "10:30: 0,0,1", "11:30: 0,0,5"},
                     3600,
                     {Sent(SourceCode::HDMI, "11:30:00")}},
        // Back to 09:59:10: the 10:00 plan that ran does not run again; the next keeps its time.
        ClockSetCase{"Back",
                     {"10: 0: 0,0,0", "10: 1: 0,0,5"},
                     -60,
                     {Sent(SourceCode::V1, "10:00:00"), Sent(SourceCode::HDMI, "10:01:00")}}),
    [](const auto& test) { return std::string(test.param.name); });

TEST_F(SchedulerTest, APlanThatFellDueWhileTheOneBeforeItRanRunsAfterIt) {
  // A day plan at 10:00 and week plans for this Tuesday 1 s and 5 s after it. The device does not
  // answer the first command, which holds the line for 10 s.
  StartWith(PlanFile({"10: 0: 0,0,0"}, {"2,10: 0: 1,0,1", "2,10: 0: 5,0,2"}));
  device.Silence();
  device.OnRequest([this](const DeviceFrame&) { device.EchoCommands(); });
  RunToday(scheduler);
  const auto sent = SourcesSent();
  ASSERT_EQ(sent.size(), 3u);
  EXPECT_EQ(sent[0], Sent(SourceCode::V1, "10:00:00"));
  EXPECT_EQ(sent[1].first, SourceCode::V2);
  EXPECT_EQ(sent[2].first, SourceCode::VGA);
  EXPECT_GT(sent[1].second, "2026-12-22 10:00:10");
}

TEST_F(SchedulerTest, ATimeTheClocksShowTwiceRunsOnce) {
  const testing::ScopedTimeZone berlin("Europe/Berlin");
  // 25 October 2026: at 03:00 CEST the clocks go back to 02:00 CET.
  SetLocal(2026, 10, 25, 1, 59, 0);
  Scheduler quick(session, plans, time, view, language);
  StartWith(PlanFile({" 2:30: 0,0,0", " 3:30: 0,0,1"}), quick);
  RunToday(quick);
  const auto writes = port.Writes();
  ASSERT_EQ(writes.size(), 2u);
  EXPECT_EQ(writes[0].at_ms, UtcMs(2026, 10, 25, 0, 30));  // 02:30 CEST, not 02:30 CET as well
  EXPECT_EQ(writes[1].at_ms, UtcMs(2026, 10, 25, 2, 30));  // 03:30 CET
}

TEST_F(SchedulerTest, WeekAndMonthPlansAcrossTheChangeRunAtTheirWallClockTimes) {
  const testing::ScopedTimeZone berlin("Europe/Berlin");
  // Late on Saturday 28 March 2026; the clocks go forward in the night.
  SetLocal(2026, 3, 28, 23, 59, 50);
  Scheduler quick(session, plans, time, view, language);
  StartWith(
      PlanFile({}, {"6,23:59:55,0,0", "0, 2:30: 0,0,1"}, {"29, 1:59:59,0,2", "29,10: 0: 0,0,3"}),
      quick);
  for (int cycle = 0; cycle < 100 && port.Writes().size() < 4; ++cycle)
    quick.RunCycle(session.TakeLine(), {});
  const auto sent = SourcesSent();
  ASSERT_EQ(sent.size(), 4u);
  EXPECT_EQ(sent[0], std::pair(SourceCode::V1, std::string("2026-03-28 23:59:55")));
  EXPECT_EQ(sent[1], std::pair(SourceCode::VGA, std::string("2026-03-29 01:59:59")));
  // The end of the gap, one second later: not pushed out by the plan before it.
  EXPECT_EQ(sent[2], std::pair(SourceCode::V2, std::string("2026-03-29 03:00:00")));
  EXPECT_EQ(sent[3], std::pair(SourceCode::DP, std::string("2026-03-29 10:00:00")));
  EXPECT_EQ(port.Writes()[3].at_ms - port.Writes()[0].at_ms, (9 * 3600 + 5) * 1000);
}

TEST_F(SchedulerTest, StartWithoutAKindTickedDoesNothing) {
  for (PlanKind kind : {PlanKind::Day, PlanKind::Week, PlanKind::Month, PlanKind::Once})
    scheduler.SetKindTicked(kind, false);
  EXPECT_EQ(scheduler.StartTimer(), Scheduler::StartResult::NoKindTicked);
  EXPECT_FALSE(scheduler.TimerRunning());
  EXPECT_EQ(view.Enabled(ids::kStopButton), std::nullopt);
  EXPECT_TRUE(view.Log().empty());
}

TEST_F(SchedulerTest, TheAllBoxFirstLeavesEveryBoxTickedThenClearsThem) {
  const std::vector<ControlId> boxes{ids::kDayBox, ids::kWeekBox, ids::kMonthBox, ids::kOnceBox,
                                     ids::kAllBox};
  for (const bool expected : {true, false}) {
    scheduler.OnAllBox();
    for (ControlId id : boxes)
      EXPECT_EQ(view.Get(id).checked, expected) << id;
    EXPECT_EQ(scheduler.KindTicked(PlanKind::Month), expected);
  }
}

TEST_F(SchedulerTest, StopWaitsForTheExchangeUnderWayThenGivesTheLinkBack) {
  // A Fade plan while the device is in Cut: the mode change is held inside its exchange.
  StartWith(PlanFile({"10: 0: 0,1,5"}));
  SetLocal(2026, 12, 22, 9, 59, 58);
  device.OnRequest([this](const DeviceFrame& request) {
    if (request[2] == command::kSetDisplayMode) gate.Hold();
  });

  ASSERT_EQ(scheduler.StartTimer(), Scheduler::StartResult::Started);
  EXPECT_TRUE(scheduler.TimerRunning());
  EXPECT_EQ(view.Enabled(ids::kStopButton), true);
  EXPECT_EQ(view.Enabled(ids::kStartButton), false);
  EXPECT_EQ(view.Enabled(ids::kDisconnectButton), false);
  EXPECT_EQ(view.Enabled(ids::kProgramButton), false);
  ASSERT_TRUE(gate.WaitUntilEntered());

  std::atomic<bool> returned{false};
  auto stopped = std::async(std::launch::async, [&] {
    scheduler.StopTimer();
    returned = true;
  });
  std::this_thread::sleep_for(30ms);
  EXPECT_FALSE(returned);
  gate.Open();
  ASSERT_EQ(stopped.wait_for(2s), std::future_status::ready);

  // The stop came between the mode change and the source: no source was sent. The workers'
  // queries follow.
  const auto commands = Commands();
  ASSERT_FALSE(commands.empty());
  EXPECT_EQ(commands.front(), std::pair(int{command::kSetDisplayMode}, 1));
  EXPECT_THAT(commands, Not(Contains(Pair(SelectSourceByte(SourceCode::HDMI), _))));
  EXPECT_FALSE(scheduler.TimerRunning());
  EXPECT_TRUE(plans.TodayList.empty());
  EXPECT_EQ(view.Enabled(ids::kStopButton), false);
  EXPECT_EQ(view.Enabled(ids::kDisconnectButton), true);
  EXPECT_EQ(view.Enabled(ids::kProgramButton), true);
  EXPECT_EQ(view.Text(ids::kCurrentTimeValue), "");
  EXPECT_TRUE(session.WorkersRunning());
  EXPECT_TRUE(testing::Eventually([this] {
    return !port.Writes().empty() && port.Writes().back().frame[2] != command::kSetDisplayMode;
  }));
}

}  // namespace
}  // namespace tarvik
