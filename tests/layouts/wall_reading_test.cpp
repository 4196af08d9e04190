// Reading a whole wall from a processor on a scripted port in virtual time: the frames and their
// order, the progress, silent channels, busy replies, a cancel, and how the identity ends it.

#include "layouts/wall_reading.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/layouts/scripted_wall.h"

namespace tarvik {
namespace {

using F = GeometryField;
using testing::ScriptedWall;

constexpr const char* kIdentityRequest = "01 00 00 00 00 00";
constexpr std::int64_t kExchangeMs = kSettleAfterWriteMs + kPollIntervalMs;

// The read of one window as bytes 2 to 7 of its request.
std::string ReadRequest(WindowSide side, WallPlace place) {
  const int base = side == WindowSide::Input ? 158 : 222;
  char text[32];
  std::snprintf(text, sizeof text, "%02x %02x 00 00 00 00", base + place.channel, place.mode);
  return text;
}

// Every read of the wall in the order it is made: channel by channel, each mode, input first.
std::vector<std::string> WallReads(int channels) {
  std::vector<std::string> reads;
  for (int channel = 1; channel <= channels; ++channel) {
    for (int mode = 0; mode < kLayoutModes; ++mode) {
      reads.push_back(ReadRequest(WindowSide::Input, {mode, channel}));
      reads.push_back(ReadRequest(WindowSide::Output, {mode, channel}));
    }
  }
  return reads;
}

TEST(ReadWall, ReadsEveryChannelInEveryModeByTheModeByteAtTheProtocolsPace) {
  ScriptedWall wall;  // a Tarvik-B at 1920 x 1080, every window the whole picture
  wall.Set({1, 2}, F::InputWidth, 960);
  wall.Set({1, 2}, F::OutputHStart, -32);
  wall.Set({2, 12}, F::OutputVStart, 1000);
  std::vector<LayoutProgress> told;
  const std::int64_t start = wall.clock().NowMilliseconds();

  const WallRead read =
      ReadWall(wall.link(), {}, [&](const LayoutProgress& p) { told.push_back(p); });

  ASSERT_EQ(read.end, WallEnd::kDone);
  EXPECT_EQ(read.device, (DeviceIdentity{2, 3, {1920, 1080}}));
  EXPECT_EQ(read.layout.model_code, 2);
  EXPECT_EQ(read.layout.resolution_index, 3);
  EXPECT_EQ(read.layout.read_at, LayoutTimeText(testing::VirtualClock(start).Now()));
  EXPECT_TRUE(read.silent_channels.empty());
  EXPECT_EQ(read.layout.Places().size(), 36u);
  const ChannelGeometry whole{{1920, 1080, 0, 0}, {1920, 1080, 0, 0}};
  EXPECT_EQ(read.layout.At({0, 1}), whole);
  EXPECT_EQ(read.layout.At({1, 2}), (ChannelGeometry{{960, 1080, 0, 0}, {1920, 1080, -32, 0}}));
  EXPECT_EQ(read.layout.At({2, 12}), (ChannelGeometry{{1920, 1080, 0, 0}, {1920, 1080, 0, 1000}}));

  // The identity, then 72 reads; no mode is switched and nothing is set.
  std::vector<std::string> expected{kIdentityRequest};
  for (const std::string& request : WallReads(12))
    expected.push_back(request);
  EXPECT_EQ(wall.Requests(), expected);
  // Nothing but the exchanges' own pacing: 73 x (300 ms + one 200 ms poll).
  EXPECT_EQ(wall.clock().NowMilliseconds() - start, 73 * kExchangeMs);

  ASSERT_EQ(told.size(), 73u);
  EXPECT_EQ(told[0].step, LayoutStep::kIdentity);
  for (int k = 0; k < 72; ++k) {
    const LayoutProgress& p = told[static_cast<std::size_t>(k + 1)];
    SCOPED_TRACE(k);
    EXPECT_EQ(p.step, LayoutStep::kReading);
    EXPECT_EQ(p.done, k);
    EXPECT_EQ(p.total, 72);
    EXPECT_EQ(ReadRequest(p.side, p.place), expected[static_cast<std::size_t>(k + 1)]);
  }
}

TEST(ReadWall, ASilentChannelIsNamedAndCostsOneReadsAttemptsOnly) {
  ScriptedWall wall;
  wall.SilenceChannel(5);
  const WallRead read = ReadWall(wall.link(), {}, {});
  ASSERT_EQ(read.end, WallEnd::kDone);
  EXPECT_EQ(read.silent_channels, std::vector<int>{5});
  EXPECT_EQ(read.layout.Channels(), (std::vector<int>{1, 2, 3, 4, 6, 7, 8, 9, 10, 11, 12}));
  std::vector<std::string> expected{kIdentityRequest};
  for (const std::string& request : WallReads(12)) {
    if (request.starts_with("a3 ") || request.starts_with("e3 ")) continue;
    expected.push_back(request);
  }
  // Channel 5's first read, three times, where its six reads would have been.
  expected.insert(expected.begin() + 1 + 4 * 6, kWallReadAttempts, "a3 00 00 00 00 00");
  EXPECT_EQ(wall.Requests(), expected);
}

TEST(ReadWall, ASilentChannelIsToldAsSoonAsItsAttemptsHaveFailed) {
  ScriptedWall wall;
  wall.SilenceChannel(5);
  std::vector<std::size_t> requests_when_told;
  std::vector<int> last_told;
  ReadWall(wall.link(), {}, [&](const LayoutProgress& p) {
    if (p.silent_channels != last_told) requests_when_told.push_back(wall.Requests().size());
    last_told = p.silent_channels;
  });
  EXPECT_EQ(last_told, std::vector<int>{5});
  // Right after channel 5's third attempt, before channel 6 is asked anything.
  EXPECT_EQ(requests_when_told, std::vector<std::size_t>{1 + 4 * 6 + kWallReadAttempts});
}

// The workers' link-loss rule: the eighth exchange in a row without a reply ends the read.
TEST(ReadWall, ADeviceThatStopsAnsweringEndsTheReadAtTheLinkLossRuleAndKeepsNothing) {
  ScriptedWall wall;
  constexpr std::size_t kAnswered = 10;  // the identity and nine windows
  std::size_t requests = 0;
  wall.OnRequest([&](const DeviceFrame&) {
    if (requests++ == kAnswered) wall.SilenceAll();
  });
  const WallRead read = ReadWall(wall.link(), {}, {});
  EXPECT_EQ(read.end, WallEnd::kStoppedAnswering);
  EXPECT_TRUE(read.layout.Places().empty());
  EXPECT_EQ(wall.Requests().size(), kAnswered + kLinkLostAfter);
  // Channel 2's output and channel 3's input got their three attempts; channel 4 two.
  EXPECT_EQ(read.silent_channels, (std::vector<int>{2, 3}));
}

TEST(ReadWall, AReplyBetweenUnansweredExchangesStartsTheCountAgain) {
  // Two silent channels side by side cost six unanswered reads; the next channel answers.
  ScriptedWall wall;
  wall.SilenceChannel(4);
  wall.SilenceChannel(5);
  wall.SilenceChannel(7);
  wall.SilenceChannel(8);
  const WallRead read = ReadWall(wall.link(), {}, {});
  EXPECT_EQ(read.end, WallEnd::kDone);
  EXPECT_EQ(read.silent_channels, (std::vector<int>{4, 5, 7, 8}));
  EXPECT_EQ(read.layout.MissingChannels(), (std::vector<int>{4, 5, 7, 8}));
}

TEST(ReadWall, ABusyReplyIsTriedAgain) {
  const struct {
    const char* name;
    std::size_t busy_at;  // the request that gets the busy reply
  } cases[] = {{"the identity", 0}, {"a window", 9}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedWall wall;
    std::size_t requests = 0;
    wall.OnRequest([&](const DeviceFrame&) {
      if (requests++ == c.busy_at) wall.BusyNext(1);
    });
    const WallRead read = ReadWall(wall.link(), {}, {});
    ASSERT_EQ(read.end, WallEnd::kDone);
    EXPECT_EQ(read.layout.Places().size(), 36u);
    const std::vector<std::string> sent = wall.Requests();
    ASSERT_EQ(sent.size(), 74u);
    EXPECT_EQ(sent[c.busy_at], sent[c.busy_at + 1]);
  }
}

TEST(ReadWall, ACancelEndsTheReadBeforeTheNextExchangeAndKeepsNothing) {
  ScriptedWall wall;
  std::stop_source stop;
  const WallRead read = ReadWall(wall.link(), stop.get_token(), [&](const LayoutProgress& p) {
    if (p.place.channel == 6) stop.request_stop();
  });
  EXPECT_EQ(read.end, WallEnd::kCancelled);
  EXPECT_TRUE(read.layout.Places().empty());
  // The identity and channels 1 to 5: the read of channel 6 was never written.
  EXPECT_EQ(wall.Requests().size(), 1u + 5 * 6);
}

TEST(ReadWall, TheIdentityDecidesTheChannelsOrEndsTheRead) {
  const struct {
    const char* name;
    sim::DeviceSettings device;
    bool silent;
    WallEnd end;
    std::size_t requests;
  } cases[] = {
      {"a Tarvik-A has four channels", {.model = 1}, false, WallEnd::kDone, 1 + 24},
      {"a Tarvik-D is read as Mosaic Setup offers it", {.model = 4}, false, WallEnd::kDone, 1 + 72},
      {"no device", {}, true, WallEnd::kNoDevice, kWallReadAttempts},
      {"a resolution code without a size",
       {.resolution_code = 200},
       false,
       WallEnd::kUnknownResolution,
       1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScriptedWall wall(c.device);
    if (c.silent) wall.SilenceAll();
    const WallRead read = ReadWall(wall.link(), {}, {});
    EXPECT_EQ(read.end, c.end);
    EXPECT_EQ(wall.Requests().size(), c.requests);
    EXPECT_EQ(read.layout.Places().size(), c.end == WallEnd::kDone ? (c.requests - 1) / 2 : 0u);
  }
}

}  // namespace
}  // namespace tarvik
