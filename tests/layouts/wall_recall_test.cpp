// Putting a layout back and comparing the device with it, on a processor on a scripted port in
// virtual time: only the values that differ are sent, each within Mosaic Setup's bounds in an
// order that keeps them, the windows sent to are read back, and a cancel stops between two values.

#include "layouts/wall_recall.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "mosaic/geometry_commands.h"
#include "tests/layouts/scripted_wall.h"

namespace tarvik {
namespace {

using F = GeometryField;
using testing::ScriptedWall;

// Bytes 2 to 7 of the set request of the value.
std::string SetRequest(WallPlace place, GeometryField field, std::int32_t value) {
  const DeviceFrame frame = GeometrySetFrame(1, {place.channel, place.mode}, field, value);
  return HexBytes(std::span(frame).subspan(2, 6));
}

// The wall as the device holds it now.
WallLayout ReadBack(ScriptedWall& wall) {
  const WallRead read = ReadWall(wall.link(), {}, {});
  EXPECT_EQ(read.end, WallEnd::kDone);
  return read.layout;
}

bool SwitchesAMode(const std::vector<std::string>& requests) {
  return std::any_of(requests.begin(), requests.end(), [](const std::string& request) {
    return request.starts_with("25 ") || request.starts_with("27 ") || request.starts_with("29 ");
  });
}

class PutBackTest : public ::testing::Test {
 protected:
  // A layout read from the wall, and three of its values changed on the device since.
  void SetUp() override {
    layout_ = ReadBack(wall_);
    wall_.Set({0, 2}, F::InputWidth, 1000);
    wall_.Set({2, 7}, F::OutputHStart, -32);
    wall_.Set({2, 7}, F::OutputVStart, 16);
    requests_before_ = wall_.Requests().size();
  }
  std::vector<std::string> RequestsSince() const {
    const std::vector<std::string> all = wall_.Requests();
    return {all.begin() + static_cast<std::ptrdiff_t>(requests_before_), all.end()};
  }

  ScriptedWall wall_;
  WallLayout layout_;
  std::size_t requests_before_ = 0;
};

TEST_F(PutBackTest, SendsTheThreeValuesThatDifferAndReadsBackTheirTwoWindows) {
  std::vector<LayoutProgress> told;
  const RecallReport report =
      PutBack(wall_.link(), layout_, {}, [&](const LayoutProgress& p) { told.push_back(p); });

  ASSERT_EQ(report.end, WallEnd::kDone);
  EXPECT_TRUE(report.HoldsLayout());
  EXPECT_EQ(report.sent, (std::vector<SentValue>{{{0, 2}, F::InputWidth, 1920, 1000},
                                                 {{2, 7}, F::OutputHStart, 0, -32},
                                                 {{2, 7}, F::OutputVStart, 0, 16}}));
  EXPECT_TRUE(report.refused.empty());
  EXPECT_EQ(wall_.SetRequests(),
            (std::vector<std::string>{SetRequest({0, 2}, F::InputWidth, 1920),
                                      SetRequest({2, 7}, F::OutputHStart, 0),
                                      SetRequest({2, 7}, F::OutputVStart, 0)}));
  const std::vector<std::string> requests = RequestsSince();
  // The identity, the wall, three values, two windows read back.
  ASSERT_EQ(requests.size(), 1u + 72 + 3 + 2);
  EXPECT_EQ(requests[76], "a0 00 00 00 00 00");
  EXPECT_EQ(requests[77], "e5 02 00 00 00 00");
  EXPECT_FALSE(SwitchesAMode(requests));
  EXPECT_TRUE(CompareLayouts(ReadBack(wall_), layout_).Same());

  const auto count = [&](LayoutStep step) {
    return std::count_if(told.begin(), told.end(),
                         [&](const LayoutProgress& p) { return p.step == step; });
  };
  EXPECT_EQ(count(LayoutStep::kSending), 3);
  EXPECT_EQ(count(LayoutStep::kReadingBack), 2);
}

TEST_F(PutBackTest, ADeviceThatHoldsTheLayoutIsOnlyRead) {
  const RecallReport report = PutBack(wall_.link(), ReadBack(wall_), {}, {});
  EXPECT_TRUE(report.HoldsLayout());
  EXPECT_TRUE(report.sent.empty());
  EXPECT_TRUE(wall_.SetRequests().empty());
}

TEST_F(PutBackTest, AStartThatMakesRoomForItsWidthGoesFirst) {
  // At 1920 the input width and horizontal start may add up to 1952. The device holds 1000 at
  // 900; the layout 1900 at 0: the width first would be out of bounds beside the old start.
  wall_.Set({0, 1}, F::InputWidth, 1000);
  wall_.Set({0, 1}, F::InputHStart, 900);
  // On the output side the width shrinks first, and then the start may grow beside it.
  layout_.At({0, 1})->output = {900, 1080, 1000, 0};
  const RecallReport report = PutBack(wall_.link(), layout_, {}, {});
  EXPECT_TRUE(report.HoldsLayout());
  const std::vector<std::string> sets = wall_.SetRequests();
  ASSERT_EQ(sets.size(), 4u + 3);
  // The input width waits for the second round, once its start has made room.
  EXPECT_EQ(
      std::vector(sets.begin(), sets.begin() + 4),
      (std::vector<std::string>{
          SetRequest({0, 1}, F::InputHStart, 0), SetRequest({0, 1}, F::OutputWidth, 900),
          SetRequest({0, 1}, F::OutputHStart, 1000), SetRequest({0, 1}, F::InputWidth, 1920)}));
}

TEST_F(PutBackTest, AValueOutOfTheDevicesBoundsIsNamedAndNotSent) {
  // The 1920 x 1080 layout on a device at 1024 x 768: its widths and heights are beyond the
  // bounds there; one value of it fits.
  ScriptedWall small({.resolution_code = 0});
  layout_.At({0, 1})->input.width = 1000;
  const RecallReport report = PutBack(small.link(), layout_, {}, {});
  ASSERT_EQ(report.end, WallEnd::kDone);
  EXPECT_FALSE(report.HoldsLayout());
  EXPECT_EQ(small.SetRequests(), std::vector<std::string>{SetRequest({0, 1}, F::InputWidth, 1000)});
  // Every other width and height of the 36 places.
  ASSERT_EQ(report.refused.size(), 36u * 4 - 1);
  EXPECT_TRUE(std::all_of(report.refused.begin(), report.refused.end(), [](const RefusedValue& v) {
    return v.why == Refusal::kOutOfBounds && (v.value == 1920 || v.value == 1080);
  }));
  EXPECT_EQ(report.refused[0],
            (RefusedValue{{0, 1}, F::InputHeight, 1080, 768, Refusal::kOutOfBounds}));
  EXPECT_EQ(report.after.differences.size(), report.refused.size());
}

TEST_F(PutBackTest, AChannelTheModelHasNotGotIsNamedAndNotRead) {
  ScriptedWall tarvik_a({.model = 1});
  const RecallReport report = PutBack(tarvik_a.link(), layout_, {}, {});
  EXPECT_EQ(report.not_on_model, (std::vector<int>{5, 6, 7, 8, 9, 10, 11, 12}));
  EXPECT_EQ(tarvik_a.Requests().size(), 1u + 24);
  EXPECT_TRUE(tarvik_a.SetRequests().empty());
  EXPECT_EQ(report.after.only_in_first.size(), 8u * 3);
  EXPECT_FALSE(report.HoldsLayout());
}

TEST_F(PutBackTest, ACancelStopsBetweenTwoValuesAndSaysWhatWasSent) {
  std::stop_source stop;
  const RecallReport report =
      PutBack(wall_.link(), layout_, stop.get_token(), [&](const LayoutProgress& p) {
        // Asked while the second value is about to go: it goes, the third does not.
        if (p.step == LayoutStep::kSending && p.done == 1) stop.request_stop();
      });
  EXPECT_EQ(report.end, WallEnd::kCancelled);
  EXPECT_FALSE(report.HoldsLayout());
  EXPECT_EQ(report.sent.size(), 2u);
  const std::vector<std::string> requests = RequestsSince();
  ASSERT_EQ(requests.size(), 1u + 72 + 2);
  EXPECT_EQ(requests.back(), SetRequest({2, 7}, F::OutputHStart, 0));
}

TEST_F(PutBackTest, ADeviceThatStopsAnsweringEndsThePutBackAndSaysWhatWasSent) {
  // Silent from the second value on: its three attempts, the third value's three and two of the
  // first read-back reach the link-loss rule.
  int sets = 0;
  wall_.OnRequest([&](const DeviceFrame& request) {
    if (request[2] == command::kSetInputWidth || request[2] == command::kSetOutputHStart ||
        request[2] == command::kSetOutputVStart) {
      if (++sets == 2) wall_.SilenceAll();
    }
  });
  const RecallReport report = PutBack(wall_.link(), layout_, {}, {});
  EXPECT_EQ(report.end, WallEnd::kStoppedAnswering);
  EXPECT_FALSE(report.HoldsLayout());
  EXPECT_EQ(report.sent, (std::vector<SentValue>{{{0, 2}, F::InputWidth, 1920, 1000}}));
  const std::vector<std::string> requests = RequestsSince();
  ASSERT_EQ(requests.size(), 1u + 72 + 1 + kLinkLostAfter);
  EXPECT_EQ(requests[requests.size() - 3], SetRequest({2, 7}, F::OutputVStart, 0));
  EXPECT_EQ(requests.back(), "a0 00 00 00 00 00");  // Out2's input window, read back
}

TEST_F(PutBackTest, AValueNotAcknowledgedIsNamedAndItsWindowNotReadBack) {
  // Channel 2 stops answering once its value is on the way.
  wall_.OnRequest([this](const DeviceFrame& request) {
    if (request[2] == command::kSetInputWidth) wall_.SilenceChannel(2);
  });
  const RecallReport report = PutBack(wall_.link(), layout_, {}, {});
  ASSERT_EQ(report.end, WallEnd::kDone);
  EXPECT_EQ(
      report.refused,
      (std::vector<RefusedValue>{{{0, 2}, F::InputWidth, 1920, 1000, Refusal::kNotAcknowledged}}));
  EXPECT_EQ(wall_.SetRequests().size(), kWallSetAttempts + 2u);
  EXPECT_EQ(report.not_read_back, (std::vector<WindowPlace>{{{0, 2}, WindowSide::Input}}));
  EXPECT_EQ(report.sent.size(), 2u);
  EXPECT_FALSE(report.HoldsLayout());
}

TEST_F(PutBackTest, CompareNamesTheThreeValuesAndSendsNothing) {
  wall_.SilenceChannel(9);
  const DeviceComparison compared = CompareWithDevice(wall_.link(), layout_, {}, {});
  ASSERT_EQ(compared.end, WallEnd::kDone);
  EXPECT_EQ(compared.comparison.differences,
            (std::vector<ValueDifference>{{{0, 2}, F::InputWidth, 1920, 1000},
                                          {{2, 7}, F::OutputHStart, 0, -32},
                                          {{2, 7}, F::OutputVStart, 0, 16}}));
  EXPECT_EQ(compared.silent_channels, std::vector<int>{9});
  EXPECT_EQ(compared.comparison.only_in_first, (std::vector<WallPlace>{{0, 9}, {1, 9}, {2, 9}}));
  EXPECT_TRUE(wall_.SetRequests().empty());
  EXPECT_FALSE(SwitchesAMode(wall_.Requests()));
}

}  // namespace
}  // namespace tarvik
