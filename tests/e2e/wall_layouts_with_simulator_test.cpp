// Wall layouts on the program's own line (serial port, Transact, a fast clock) against the
// real simulator over a pseudo-terminal: a wall saved, three values changed on the device, the
// comparison naming those three and the put-back sending exactly their three set frames; a cancel
// halfway, a channel that falls silent, and a twelve-channel layout put back on a Tarvik-A.
// A whole wall is 73 exchanges, some 37 s of the wire's pacing: all but the twelve-channel test
// run on a clock eight times faster, that one keeps the true pacing.

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "layouts/wall_layouts.h"
#include "layouts/wall_layouts_texts.h"
#include "link/commands.h"
#include "link/serial_port.h"
#include "mosaic/geometry_commands.h"
#include "tests/support/scaled_clock.h"
#include "tests/support/sim_process.h"
#include "tests/support/temp_folder.h"

namespace tarvik {
namespace {

namespace fs = std::filesystem;
using F = GeometryField;

// The trace line of a request, without its time: "-> 7a 01 75 02 00 00 03 e8 00 00 00 00 9d".
std::string TracedRequest(const DeviceFrame& frame) {
  return "-> " + HexBytes(WithCheck(frame));
}

// The output channel a traced geometry request names, or 0.
int ChannelOf(const std::string& traced) {
  const int code = std::stoi(traced.substr(9, 2), nullptr, 16);
  const int parameter = std::stoi(traced.substr(12, 2), nullptr, 16);
  if (code >= command::kSetInputHStart && code <= command::kSetOutputHeight) return parameter;
  for (const int base : {command::kReadInputWindowBase, command::kReadOutputWindowBase}) {
    if (code > base && code <= base + command::kMaxChannel) return code - base;
  }
  return 0;
}

// The wall's exchanges on a clock `scale` times faster than the wire's own pacing.
class WallLayoutsOnTheLine : public ::testing::Test {
 protected:
  explicit WallLayoutsOnTheLine(std::int64_t scale) : clock_(scale) {}
  void TearDown() override { Disconnect(); }

  void Connect(std::vector<std::string> options) {
    sim_.emplace(TARVIK_SIM_PATH, std::move(options));
    const std::string path = testing::StartSimulator(*sim_);
    ASSERT_FALSE(path.empty()) << sim_->Stderr();
    trace_ = std::fopen(trace_path_.c_str(), "w");
    ASSERT_NE(trace_, nullptr);
    port_.emplace(clock_, trace_);
    ASSERT_EQ(port_->Open(path), 1);
    ASSERT_EQ(port_->Configure(), 1);
  }
  void Disconnect() {
    port_.reset();
    if (trace_ != nullptr) std::fclose(trace_);
    trace_ = nullptr;
    sim_.reset();
  }
  Link link() { return Link{*port_, clock_, device_id_}; }

  // Changes a value on the device as Mosaic Setup would.
  void SetOnDevice(WallPlace place, GeometryField field, std::int32_t value) {
    ASSERT_EQ(SetGeometryValue(link(), {place.channel, place.mode}, field, value),
              GeometryOutcome::Done);
  }

  // The requests traced from line `from` on, without their times.
  std::vector<std::string> TracedRequests(std::size_t from = 0) const {
    std::istringstream lines(testing::ReadFileBytes(trace_path_));
    std::vector<std::string> requests;
    std::size_t number = 0;
    for (std::string line; std::getline(lines, line); ++number) {
      const std::size_t arrow = line.find(" -> ");
      if (number >= from && arrow != std::string::npos) requests.push_back(line.substr(arrow + 1));
    }
    return requests;
  }
  std::size_t TraceLines() const {
    const std::string text = testing::ReadFileBytes(trace_path_);
    return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
  }

  testing::TempFolder folder_{"tarvik-e2e-layouts"};
  const fs::path trace_path_ = folder_.path() / "trace.txt";
  const WallLayouts layouts_{folder_.path() / "Planinfo.ini"};
  testing::ScaledClock clock_;
  std::optional<testing::SimProcess> sim_;
  std::FILE* trace_ = nullptr;
  std::optional<SerialPort> port_;
  std::atomic<std::uint8_t> device_id_{1};
};

// What the wall's steps do; their pacing is the real-time test's below.
class WallLayoutsWithSimulatorTest : public WallLayoutsOnTheLine {
 protected:
  WallLayoutsWithSimulatorTest() : WallLayoutsOnTheLine(testing::kEndToEndTimeScale) {}
};

// With the wire's true pacing.
class WallLayoutsInRealTimeTest : public WallLayoutsOnTheLine {
 protected:
  WallLayoutsInRealTimeTest() : WallLayoutsOnTheLine(1) {}
};

TEST_F(WallLayoutsWithSimulatorTest, ThreeValuesChangedAreComparedAndPutBackByTheirSetFramesOnly) {
  ASSERT_NO_FATAL_FAILURE(Connect({"--model", "3"}));
  const LayoutAddress stage = LayoutAddress::Named("Stage A");
  const SavedWall saved = layouts_.ReadAndSave(link(), stage, {}, {});
  ASSERT_TRUE(saved.outcome);
  EXPECT_EQ(saved.read.layout.Places().size(), 36u);
  EXPECT_TRUE(saved.read.silent_channels.empty());

  ASSERT_NO_FATAL_FAILURE(SetOnDevice({0, 2}, F::InputWidth, 1000));
  ASSERT_NO_FATAL_FAILURE(SetOnDevice({1, 9}, F::OutputHStart, -32));
  ASSERT_NO_FATAL_FAILURE(SetOnDevice({2, 12}, F::OutputVStart, 40));

  std::size_t from = TraceLines();
  const ComparedWithDevice compared = layouts_.Compare(link(), stage, {}, {});
  ASSERT_TRUE(compared.outcome);
  EXPECT_EQ(compared.report.comparison.differences,
            (std::vector<ValueDifference>{{{0, 2}, F::InputWidth, 1920, 1000},
                                          {{1, 9}, F::OutputHStart, 0, -32},
                                          {{2, 12}, F::OutputVStart, 0, 40}}));
  EXPECT_EQ(TracedRequests(from).size(), 1u + 72);

  from = TraceLines();
  const RecalledLayout recalled = layouts_.Recall(link(), stage, {}, {});
  ASSERT_TRUE(recalled.outcome);
  EXPECT_TRUE(recalled.report.HoldsLayout());
  const std::vector<std::string> requests = TracedRequests(from);
  // The identity, the wall, the three set frames, the three windows read back; no mode switched.
  ASSERT_EQ(requests.size(), 1u + 72 + 3 + 3);
  EXPECT_EQ(
      std::vector(requests.begin() + 73, requests.begin() + 76),
      (std::vector<std::string>{TracedRequest(GeometrySetFrame(1, {2, 0}, F::InputWidth, 1920)),
                                TracedRequest(GeometrySetFrame(1, {9, 1}, F::OutputHStart, 0)),
                                TracedRequest(GeometrySetFrame(1, {12, 2}, F::OutputVStart, 0))}));
  EXPECT_EQ(
      std::vector(requests.begin() + 76, requests.end()),
      (std::vector<std::string>{TracedRequest(WindowReadFrame(1, WindowSide::Input, {2, 0})),
                                TracedRequest(WindowReadFrame(1, WindowSide::Output, {9, 1})),
                                TracedRequest(WindowReadFrame(1, WindowSide::Output, {12, 2}))}));
  for (const std::string& request : requests) {
    for (const int mode : {0, 1, 2})
      EXPECT_NE(request, TracedRequest(SetMosaicMode(1, mode)));
  }
}

TEST_F(WallLayoutsWithSimulatorTest, ACancelHalfwaySavesNothingAndSendsNoMore) {
  ASSERT_NO_FATAL_FAILURE(Connect({}));
  std::stop_source stop;
  std::size_t cancelled_at = 0;
  const SavedWall saved = layouts_.ReadAndSave(
      link(), LayoutAddress::Named("half"), stop.get_token(), [&](const LayoutProgress& progress) {
        if (progress.place.channel == 7 && !stop.stop_requested()) {
          cancelled_at = TracedRequests().size();
          stop.request_stop();
        }
      });
  EXPECT_EQ(saved.outcome.failure, LayoutFailure::kCancelled);
  EXPECT_FALSE(layouts_.Exists(LayoutAddress::Named("half")));
  EXPECT_EQ(cancelled_at, 1u + 6 * 6);
  EXPECT_EQ(TracedRequests().size(), cancelled_at);
}

TEST_F(WallLayoutsWithSimulatorTest, AChannelThatFallsSilentIsNamedAndTheRestIsSaved) {
  // A Tarvik-A: four channels, the third silent while it is read.
  ASSERT_NO_FATAL_FAILURE(Connect({"--model", "1"}));
  int silence_switches = 0;
  const SavedWall saved = layouts_.ReadAndSave(
      link(), LayoutAddress::Named("three of four"), {}, [&](const LayoutProgress& progress) {
        const bool silent_now = silence_switches % 2 == 1;
        // SIGUSR1 switches the simulator's silence; it takes it before the next frame.
        if (progress.step == LayoutStep::kReading && (progress.place.channel == 3) != silent_now) {
          sim_->Signal(SIGUSR1);
          ++silence_switches;
        }
      });
  ASSERT_TRUE(saved.outcome);
  EXPECT_EQ(saved.read.silent_channels, std::vector<int>{3});
  EXPECT_EQ(saved.read.layout.Channels(), (std::vector<int>{1, 2, 4}));
  EXPECT_EQ(saved.read.layout.MissingChannels(), std::vector<int>{3});  // kept as not complete
  EXPECT_EQ(layouts_.Load(LayoutAddress::Named("three of four")).layout, saved.read.layout);
  // Channel 3's first read, three times, and no other of its reads.
  const std::string first_read = TracedRequest(WindowReadFrame(1, WindowSide::Input, {3, 0}));
  const std::vector<std::string> requests = TracedRequests();
  EXPECT_EQ(std::count(requests.begin(), requests.end(), first_read), kWallReadAttempts);
  EXPECT_EQ(requests.size(), 1u + 3 * 6 + kWallReadAttempts);
}

// The device silenced for good as channel 2 is read: the read ends at the link-loss rule (eight
// unanswered requests in a row) instead of spending every channel's attempts, and nothing is kept.
TEST_F(WallLayoutsWithSimulatorTest, ADeviceThatStopsAnsweringEndsTheSaveAndKeepsNothing) {
  ASSERT_NO_FATAL_FAILURE(Connect({"--model", "1"}));
  bool silenced = false;
  std::vector<std::vector<int>> told_silent;
  const SavedWall saved = layouts_.ReadAndSave(
      link(), LayoutAddress::Named("stalled"), {}, [&](const LayoutProgress& progress) {
        if (progress.place.channel == 2 && !silenced) {
          sim_->Signal(SIGUSR1);
          silenced = true;
        }
        if (told_silent.empty() || told_silent.back() != progress.silent_channels)
          told_silent.push_back(progress.silent_channels);
      });
  EXPECT_EQ(saved.outcome.failure, LayoutFailure::kStoppedAnswering);
  EXPECT_EQ(wall_layouts::texts::FailureText(Language::English, "stalled", saved.outcome),
            "The device stopped answering: check the line");
  EXPECT_FALSE(layouts_.Exists(LayoutAddress::Named("stalled")));
  // The identity and channel 1's six reads answered; then eight unanswered.
  EXPECT_EQ(TracedRequests().size(), 1u + 6 + kLinkLostAfter);
  // Each channel was told as it fell silent.
  EXPECT_EQ(told_silent, (std::vector<std::vector<int>>{{}, {2}, {2, 3}}));
}

TEST_F(WallLayoutsInRealTimeTest, ATwelveChannelLayoutOnATarvikANamesTheChannelsItCannotSet) {
  // A Tarvik-C's wall at 1920 x 1080: Out1 to Out4 as the simulator holds them but for one
  // width, the other eight channels a quarter of the picture each.
  WallLayout layout;
  layout.model_code = 3;
  layout.resolution_index = 3;
  for (int mode = 0; mode < kLayoutModes; ++mode) {
    for (int channel = 1; channel <= 12; ++channel) {
      const WindowGeometry window =
          channel <= 4 ? WindowGeometry{1920, 1080, 0, 0} : WindowGeometry{960, 540, 0, 0};
      layout.At({mode, channel}) = ChannelGeometry{window, window};
    }
  }
  layout.At({0, 2})->input.width = 960;
  const LayoutAddress file = LayoutAddress::AtPath(folder_.path() / "tarvik-c.ini");
  ASSERT_TRUE(layouts_.Save(file, layout));

  ASSERT_NO_FATAL_FAILURE(Connect({"--model", "1"}));
  const RecalledLayout recalled = layouts_.Recall(link(), file, {}, {});
  ASSERT_TRUE(recalled.outcome);
  EXPECT_EQ(recalled.report.not_on_model, (std::vector<int>{5, 6, 7, 8, 9, 10, 11, 12}));
  EXPECT_FALSE(recalled.report.HoldsLayout());
  EXPECT_EQ(recalled.report.sent, (std::vector<SentValue>{{{0, 2}, F::InputWidth, 960, 1920}}));
  EXPECT_TRUE(recalled.report.refused.empty());
  EXPECT_TRUE(recalled.report.after.differences.empty());
  EXPECT_EQ(recalled.report.after.only_in_first.size(), 8u * 3);
  // The operator reads them in the list of what the device does not hold.
  const std::vector<wall_layouts::texts::DifferenceRow> rows =
      wall_layouts::texts::RecallRows(Language::English, recalled.report);
  ASSERT_EQ(rows.size(), 1u + 8);
  EXPECT_EQ(rows[1],
            (wall_layouts::texts::DifferenceRow{"Out5", "", "", "", "", "", "not on a Tarvik-A"}));
  EXPECT_EQ(rows[8][0], "Out12");
  // The identity, Out1 to Out4 read, one value sent and its window read back: nothing reaches
  // Out5 to Out12.
  const std::vector<std::string> requests = TracedRequests();
  EXPECT_EQ(requests.size(), 1u + 24 + 1 + 1);
  for (const std::string& request : requests) {
    EXPECT_LE(ChannelOf(request), 4) << request;
  }
}

}  // namespace
}  // namespace tarvik
