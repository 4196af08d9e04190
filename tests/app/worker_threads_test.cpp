#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <ostream>
#include <thread>
#include <vector>

#include "app/link_session.h"
#include "link/commands.h"
#include "tests/support/fake_view.h"
#include "tests/support/paced_clock.h"
#include "tests/support/scripted_device.h"
#include "tests/support/scripted_line.h"
#include "tests/support/scripted_port.h"
#include "tests/support/thread_sync.h"
#include "tests/support/virtual_clock.h"

namespace tarvik {
namespace {

using namespace std::chrono_literals;
using testing::Eventually;
using testing::FakeView;
using testing::Gate;
using testing::PacedClock;
using testing::ScriptedDevice;
using testing::ScriptedLine;
using testing::ScriptedPort;
using testing::VirtualClock;

// Long enough for the workers to run several cycles (a poll cycle takes about 5 ms of real time
// on the paced clock), short enough to keep the suite fast.
constexpr auto kQuietPeriod = 30ms;

class WorkerThreadsTest : public ::testing::Test {
 protected:
  ~WorkerThreadsTest() override {
    // A failed expectation must not leave a worker held inside its exchange.
    gate.Open();
    session.Shutdown();
  }

  // Returns once the first identity query is on the port, so the workers are known to be running.
  // With that query held it still returns, because the port records a frame before the device's
  // handler blocks. A failed assertion here leaves only this helper, not the test that called it.
  void StartWorkers() {
    line.Open("COM1");
    session.StartWorkers();
    ASSERT_TRUE(Eventually([this] { return Written(command::kIdentityQuery) > 0; }));
  }

  // Holds the next request of `kind` inside its exchange.
  void HoldNext(std::uint8_t kind) {
    // The flag is shared so that copies of the handler agree on whether the hold has been used.
    device.OnRequest([this, kind, held = std::make_shared<std::atomic<bool>>(false)](
                         const DeviceFrame& request) {
      // `exchange` returns the old value, so the first request of the kind is held and later ones
      // pass. The kind is compared first, so other requests do not use up the hold.
      if (request[2] == kind && !held->exchange(true)) gate.Hold();
    });
  }

  int Written(std::uint8_t kind) const {
    int count = 0;
    for (const auto& written : port.Writes())
      count += written.frame[2] == kind;
    return count;
  }

  VirtualClock time;
  PacedClock clock{time};
  ScriptedPort port{time};
  ScriptedLine line{port};
  ScriptedDevice device{port};
  FakeView view;
  LanguageFlag language{Language::English};
  Gate gate;
  // Declared last and so destroyed first, while the line, clock, view and language it was built on
  // still exist.
  LinkSession session{line, clock, view, language};
};

TEST_F(WorkerThreadsTest, HoldsNestAndAQueuedCommandWaitsForTheLastRelease) {
  StartWorkers();
  LineLease dialog = session.TakeLine(LineHolder::MosaicSetup);
  LineLease tray = session.TakeLine(LineHolder::Tray);
  const std::size_t written = port.Writes().size();
  session.pending().Set({command::kSetDisplayMode, 1});

  dialog.Release();
  std::this_thread::sleep_for(kQuietPeriod);
  EXPECT_EQ(port.Writes().size(), written);

  tray.Release();
  EXPECT_TRUE(Eventually([this] { return Written(command::kSetDisplayMode) == 1; }));
}

TEST_F(WorkerThreadsTest, AStoredCommandGoesOutBetweenThePollsTwoQueries) {
  HoldNext(command::kIdentityQuery);
  StartWorkers();
  ASSERT_TRUE(gate.WaitUntilEntered());
  session.pending().Set({command::kSetDisplayMode, 1});
  // The sender wakes and waits for its turn behind the held identity query.
  std::this_thread::sleep_for(kQuietPeriod);
  gate.Open();

  // Two status queries are needed before looking: one belongs to the command and one to the poll.
  ASSERT_TRUE(Eventually([this] { return Written(command::kStatusQuery) >= 2; }));
  std::vector<std::uint8_t> kinds;
  for (const auto& written : port.Writes())
    kinds.push_back(written.frame[2]);
  // The held identity query, the command with the status that shows it, then the poll's status.
  ASSERT_GE(kinds.size(), 4u);
  // Polling goes on while the test looks, so only the first four frames have a fixed order.
  EXPECT_EQ(std::vector<std::uint8_t>(kinds.begin(), kinds.begin() + 4),
            (std::vector<std::uint8_t>{command::kIdentityQuery, command::kSetDisplayMode,
                                       command::kStatusQuery, command::kStatusQuery}));
}

struct TakeOver {
  const char* name;
  // What the caller keeps of the line while the test looks on.
  LineLease (*call)(LinkSession& session);
};

// GoogleTest finds this by name and prints the case's name instead of the bytes of the struct.
void PrintTo(const TakeOver& take_over, std::ostream* os) {
  *os << take_over.name;
}

class TakeOverTest : public WorkerThreadsTest, public ::testing::WithParamInterface<TakeOver> {};

TEST_P(TakeOverTest, ReturnsOnlyOnceTheExchangeHasEnded) {
  HoldNext(command::kIdentityQuery);
  StartWorkers();
  ASSERT_TRUE(gate.WaitUntilEntered());

  // The call blocks until the gate opens, and it is this thread that opens it, so the call needs a
  // thread of its own.
  auto caller = std::async(std::launch::async, [&] { return GetParam().call(session); });
  EXPECT_EQ(caller.wait_for(kQuietPeriod), std::future_status::timeout);

  gate.Open();
  // The lease has to live to the end of the test: with TakeLine, letting it go would let the
  // workers write again during the quiet period. With StopWorkers it is an empty lease, and the
  // silence comes from the workers having ended.
  const LineLease kept = caller.get();
  // The held identity query was answered, and nothing went out after it.
  const auto writes = port.Writes();
  ASSERT_FALSE(writes.empty());
  EXPECT_EQ(writes.back().frame[2], command::kIdentityQuery);
  std::this_thread::sleep_for(kQuietPeriod);
  EXPECT_EQ(port.Writes().size(), writes.size());
}

INSTANTIATE_TEST_SUITE_P(Calls, TakeOverTest,
                         ::testing::Values(TakeOver{"TakeLine",
                                                    [](LinkSession& s) { return s.TakeLine(); }},
                                           TakeOver{"StopWorkers",
                                                    [](LinkSession& s) {
                                                      s.StopWorkers();
                                                      return LineLease();
                                                    }}),
                         [](const auto& test) { return std::string(test.param.name); });

TEST_F(WorkerThreadsTest, StopWorkersEndsWorkersThatWaitForTheLine) {
  StartWorkers();
  LineLease held = session.TakeLine();
  auto stopped = std::async(std::launch::async, [this] { session.StopWorkers(); });
  // The outcome is stored rather than asserted at once: the future from `std::async` waits for its
  // thread when destroyed, so leaving early with the lease still held could hang the test.
  const bool in_time = stopped.wait_for(2s) == std::future_status::ready;
  if (!in_time) held.Release();  // lets the workers end, so that the test can
  EXPECT_TRUE(in_time);
  stopped.wait();
  EXPECT_FALSE(session.WorkersRunning());
}

TEST_F(WorkerThreadsTest, OneConnectSequenceAtATime) {
  HoldNext(command::kHandshake);
  std::promise<ConnectOutcome> outcome;
  ASSERT_TRUE(session.StartConnect("COM1", [&](ConnectOutcome o) { outcome.set_value(o); }));
  ASSERT_TRUE(gate.WaitUntilEntered());
  EXPECT_TRUE(session.Connecting());
  // The refused call must not run its callback either, hence the failure inside it.
  EXPECT_FALSE(session.StartConnect("COM1", [](ConnectOutcome) { FAIL() << "second sequence"; }));

  gate.Open();
  session.WaitForConnect();
  EXPECT_FALSE(session.Connecting());
  EXPECT_EQ(outcome.get_future().get(), ConnectOutcome::Connected);
  // The test never starts the workers itself: a successful connect does.
  EXPECT_TRUE(session.WorkersRunning());
}

// Whoever is told of the end acts on it at once (the service starts the timer there, unless a
// sequence is under way): by then the sequence that ended is over.
TEST_F(WorkerThreadsTest, TheEndOfAConnectSequenceIsToldOnceItIsOver) {
  std::promise<bool> connecting_when_told;
  ASSERT_TRUE(session.StartConnect(
      "COM1", [&](ConnectOutcome) { connecting_when_told.set_value(session.Connecting()); }));
  EXPECT_FALSE(connecting_when_told.get_future().get());
}

// The command's answer goes to whoever waits for it (a remote client, the events) once the line
// is free: one that takes its time holds up no poll.
TEST_F(WorkerThreadsTest, AnAnswerThatTakesItsTimeHoldsUpNoPoll) {
  const Receipt receipt = session.pending().Set({command::kSetDisplayMode, 1});
  receipt->OnSettled([this](const CommandReceipt::Result&) { gate.Hold(); });
  line.Open("COM1");
  session.StartWorkers();
  ASSERT_TRUE(gate.WaitUntilEntered());
  const int polled = Written(command::kIdentityQuery);
  EXPECT_TRUE(Eventually([&] { return Written(command::kIdentityQuery) > polled + 1; }));
}

// A press still waiting for the sender when a holder takes the line is taken back at once, not
// sent once the holder is done: a press goes out now or never.
TEST_F(WorkerThreadsTest, APressWaitingWhenAHolderTakesTheLineIsTakenBackNotSentLater) {
  HoldNext(command::kIdentityQuery);
  StartWorkers();
  ASSERT_TRUE(gate.WaitUntilEntered());
  const Receipt receipt = session.pending().Set({command::kSetDisplayMode, 1});

  LineLease job = session.ClaimLine(LineHolder::WallLayouts);
  ASSERT_TRUE(job);
  ASSERT_TRUE(receipt->Outcome());
  EXPECT_EQ(receipt->Outcome()->outcome, CommandOutcome::Withdrawn);
  gate.Open();
  job.Ready();
  job.Release();
  std::this_thread::sleep_for(kQuietPeriod);
  EXPECT_EQ(Written(command::kSetDisplayMode), 0);
  EXPECT_GT(Written(command::kStatusQuery), 0) << "the workers went on";
}

TEST_F(WorkerThreadsTest, ShutdownLetsTheConnectExchangeEndAndGoesNoFurther) {
  HoldNext(command::kHandshake);
  std::promise<ConnectOutcome> outcome;
  ASSERT_TRUE(session.StartConnect("COM1", [&](ConnectOutcome o) { outcome.set_value(o); }));
  ASSERT_TRUE(gate.WaitUntilEntered());

  std::atomic<bool> returned{false};
  // Shutdown waits for the held handshake, so it runs beside the test thread, which has to open
  // the gate.
  std::jthread shutdown([&] {
    session.Shutdown();
    returned = true;
  });
  std::this_thread::sleep_for(kQuietPeriod);
  // Still waiting after the quiet period: the exchange is allowed to end and is not abandoned.
  EXPECT_FALSE(returned);

  gate.Open();
  shutdown.join();
  // The handshake was answered, yet the outcome is Stopped and no identity query follows: the
  // sequence looks for the shutdown before it goes on.
  EXPECT_EQ(outcome.get_future().get(), ConnectOutcome::Stopped);
  EXPECT_EQ(Written(command::kIdentityQuery), 0);
  EXPECT_FALSE(line.IsOpen());
  EXPECT_FALSE(session.WorkersRunning());
}

}  // namespace
}  // namespace tarvik
