// Every holder of the line against every other, each taking it the way the program does: the
// second is refused, names the first, and the wire carries nothing of it while the first holds.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/link_session.h"
#include "link/commands.h"
#include "platform/private_profile.h"
#include "programs/layout_jobs.h"
#include "remote/remote_state.h"
#include "schedule/plan_store.h"
#include "schedule/scheduler.h"
#include "tests/support/fake_view.h"
#include "tests/support/paced_clock.h"
#include "tests/support/scripted_device.h"
#include "tests/support/scripted_line.h"
#include "tests/support/scripted_port.h"
#include "tests/support/temp_folder.h"
#include "tests/support/thread_sync.h"
#include "tests/support/virtual_clock.h"

namespace tarvik {
namespace {

using testing::Eventually;

// A connected session with its workers, the timer and remote control's wall-layout jobs.
struct Rig {
  Rig() {
    device.OnRequest([this](const DeviceFrame&) {
      if (hold_next_request) {
        hold_next_request = false;
        gate.Hold();
      }
    });
  }
  ~Rig() {
    gate.Open();
    jobs.Stop();
    scheduler.Shutdown();
    session.Shutdown();
  }

  bool Polled() const {
    for (const auto& written : port.Writes()) {
      if (written.frame[2] == command::kStatusQuery) return true;
    }
    return false;
  }

  testing::VirtualClock time;
  testing::PacedClock clock{time};
  testing::ScriptedPort port{time};
  testing::ScriptedLine line{port};
  testing::ScriptedDevice device{port};
  testing::FakeView view;
  LanguageFlag language{Language::English};
  testing::Gate gate;
  // Set by the test thread before the holder on another thread writes.
  std::atomic<bool> hold_next_request{false};
  testing::TempFolder folder{"tarvik-holders"};
  PrivateProfile profile{folder.path() / "Planinfo.ini"};
  LinkSession session{line, clock, view, language};
  PlanStore plans{profile, clock};
  Scheduler scheduler{session, plans, clock, view, language};
  LayoutJobs jobs{session, profile.path(), [](const nlohmann::json&) {}};
};

// A holder that has the line until `end`.
struct Taken {
  std::optional<LineHolder> refused_by;  // refused: who has the line
  std::function<void()> end;
};

struct Taker {
  const char* name;
  LineHolder holder;
  Taken (*take)(Rig& rig);
};

Taken HoldAs(Rig& rig, LineHolder holder) {
  auto lease = std::make_shared<LineLease>(rig.session.TakeLine(holder));
  if (!*lease) return {lease->held_by(), {}};
  return {std::nullopt, [lease] { lease->Release(); }};
}

Taken StartTimer(Rig& rig) {
  const Scheduler::StartOutcome started = rig.scheduler.StartTimer();
  if (started != Scheduler::StartResult::Started) {
    EXPECT_EQ(started, Scheduler::StartResult::LineHeld);
    return {started.held_by, {}};
  }
  return {std::nullopt, [&rig] { rig.scheduler.StopTimer(); }};
}

// A remote client's save of the wall: refused before the 202, else its first exchange is held.
Taken StartJob(Rig& rig) {
  rig.hold_next_request = true;
  const remote::Reply reply = rig.jobs.Start(remote::LayoutJob::Save, "Stage A", std::nullopt);
  if (reply.status != 202) {
    rig.hold_next_request = false;
    EXPECT_EQ(reply.status, 409);
    EXPECT_EQ(reply.code, "line-held");
    for (const LineHolder holder : {LineHolder::Timer, LineHolder::Program, LineHolder::MosaicSetup,
                                    LineHolder::FastMosaic, LineHolder::WallLayouts}) {
      if (reply.detail.value("held_by", "") == remote::HolderName(holder)) return {holder, {}};
    }
    ADD_FAILURE() << "no holder named: " << reply.detail.dump();
    return {LineHolder::Link, {}};
  }
  EXPECT_TRUE(rig.gate.WaitUntilEntered());
  // Cancelled as a client cancels it: Stop is the end of the program, after which no job starts.
  return {std::nullopt, [&rig] {
            auto answered = std::make_shared<std::atomic<bool>>(false);
            rig.jobs.Cancel([answered](const remote::Reply&) { *answered = true; });
            rig.gate.Open();
            EXPECT_TRUE(Eventually([answered] { return answered->load(); }));
          }};
}

const std::vector<Taker>& Holders() {
  static const std::vector<Taker> holders{
      {"the timer", LineHolder::Timer, StartTimer},
      {"Program", LineHolder::Program, [](Rig& rig) { return HoldAs(rig, LineHolder::Program); }},
      {"Mosaic Setup", LineHolder::MosaicSetup,
       [](Rig& rig) { return HoldAs(rig, LineHolder::MosaicSetup); }},
      {"Fast Mosaic", LineHolder::FastMosaic,
       [](Rig& rig) { return HoldAs(rig, LineHolder::FastMosaic); }},
      {"the Wall layouts dialog", LineHolder::WallLayouts,
       [](Rig& rig) { return HoldAs(rig, LineHolder::WallLayouts); }},
      {"a remote wall-layout job", LineHolder::WallLayouts, StartJob},
  };
  return holders;
}

TEST(LineHoldersTest, ASecondHolderIsRefusedNamesTheFirstAndSendsNothing) {
  std::vector<Taker> seconds = Holders();
  seconds.push_back({"Disconnect", LineHolder::Link, [](Rig& rig) {
                       return Taken{rig.session.Disconnect(), {}};
                     }});
  for (const Taker& first : Holders()) {
    for (const Taker& second : seconds) {
      // One timer and one job at a time: a second start of either answers that it runs already.
      if (second.take == first.take) continue;
      SCOPED_TRACE(std::string(first.name) + ", then " + second.name);
      Rig rig;
      ASSERT_EQ(rig.session.RunConnectSequence("COM1"), ConnectOutcome::Connected);
      ASSERT_TRUE(Eventually([&rig] { return rig.Polled(); }));

      Taken had = first.take(rig);
      ASSERT_FALSE(had.refused_by);
      const std::size_t written = rig.port.Writes().size();
      const Taken refused = second.take(rig);
      EXPECT_EQ(refused.refused_by, first.holder);
      EXPECT_EQ(rig.session.LineHolderNow(), first.holder);
      EXPECT_EQ(rig.port.Writes().size(), written) << "a frame went out beside the holder's";
      EXPECT_TRUE(rig.line.IsOpen());

      // One holder after the other: once the first has given the line back the second gets it.
      had.end();
      Taken then = second.take(rig);
      EXPECT_FALSE(then.refused_by);
      if (then.end) then.end();
    }
  }
}

// The window in the notification area uses no line: it overlaps with every holder, either way
// round, and keeps the workers off until both have ended.
TEST(LineHoldersTest, TheNotificationAreaOverlapsWithEveryHolder) {
  for (const Taker& holder : Holders()) {
    SCOPED_TRACE(holder.name);
    Rig rig;
    ASSERT_EQ(rig.session.RunConnectSequence("COM1"), ConnectOutcome::Connected);
    LineLease tray = rig.session.TakeLine(LineHolder::Tray);
    Taken had = holder.take(rig);
    EXPECT_FALSE(had.refused_by);
    EXPECT_EQ(rig.session.LineHolderNow(), holder.holder) << "the holder that exchanges is named";
    if (had.end) had.end();
    EXPECT_EQ(rig.session.LineHolderNow(), LineHolder::Tray);
    Taken after = holder.take(rig);
    EXPECT_FALSE(after.refused_by);
    tray.Release();
    if (after.end) after.end();
  }
}

// While a remote job reads the wall into a layout, that layout is neither deleted nor replaced
// from another client; the others are, and a second job with the device waits its turn.
TEST(LineHoldersTest, TheLayoutOfARemoteJobStaysWhileItRuns) {
  Rig rig;
  ASSERT_EQ(rig.session.RunConnectSequence("COM1"), ConnectOutcome::Connected);
  const nlohmann::json file = {{"file", "[MODE0]\nIn1=1,1,0,0\nOut1=1,1,0,0\n"}};
  for (const char* name : {"Stage A", "Other"}) {
    ASSERT_EQ(rig.jobs.RunVerb(remote::Verb::LayoutUpload, name, file, std::nullopt).status, 200);
  }
  Taken job = StartJob(rig);
  ASSERT_FALSE(job.refused_by);
  nlohmann::json replace = file;
  replace["replace"] = true;
  const struct {
    remote::Verb verb;
    const char* name;
    nlohmann::json fields;
    int status;
    const char* code;
  } cases[] = {
      {remote::Verb::LayoutDelete, "Stage A", nlohmann::json::object(), 409, "layout-busy"},
      {remote::Verb::LayoutUpload, "Stage A", replace, 409, "layout-busy"},
      {remote::Verb::LayoutCompare, "Other", nlohmann::json::object(), 409, "layout-busy"},
      {remote::Verb::LayoutDownload, "Stage A", nlohmann::json::object(), 200, "ok"},
      {remote::Verb::LayoutCompare, "Other", {{"with", "Stage A"}}, 200, "ok"},
      {remote::Verb::LayoutDelete, "Other", nlohmann::json::object(), 200, "ok"},
  };
  for (const auto& c : cases) {
    const remote::Reply reply = rig.jobs.RunVerb(c.verb, c.name, c.fields, std::nullopt);
    EXPECT_EQ(reply.status, c.status) << remote::VerbName(c.verb) << " " << c.name;
    EXPECT_EQ(reply.code, c.code) << remote::VerbName(c.verb) << " " << c.name;
  }
  job.end();
  // A comparison with the device is refused while another holder has the line, as a save is.
  Taken held = HoldAs(rig, LineHolder::MosaicSetup);
  const remote::Reply compare = rig.jobs.RunVerb(remote::Verb::LayoutCompare, "Stage A",
                                                 nlohmann::json::object(), std::nullopt);
  EXPECT_EQ(compare.code, "line-held");
  EXPECT_EQ(compare.detail.value("held_by", ""), remote::HolderName(LineHolder::MosaicSetup));
  held.end();
  EXPECT_EQ(
      rig.jobs
          .RunVerb(remote::Verb::LayoutDelete, "Stage A", nlohmann::json::object(), std::nullopt)
          .status,
      200);
}

}  // namespace
}  // namespace tarvik
