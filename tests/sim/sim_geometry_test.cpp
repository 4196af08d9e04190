// The simulator as Mosaic Setup sees it: the program's own geometry frames and reply judging
// against the device model and its faults.

#include <gtest/gtest.h>

#include <vector>

#include "mosaic/geometry_commands.h"
#include "tools/tarvik-sim/sim_device.h"
#include "tools/tarvik-sim/sim_responder.h"

namespace tarvik::sim {
namespace {

using F = GeometryField;

// Starts are 0 here for both sides. The raw output starts of 32 and 8 are line offsets, which
// DecodeWindow takes off.
constexpr WindowGeometry kDefaultWindow{1920, 1080, 0, 0};  // the device's resolution

// The window the device answers for the read, or nothing when the read failed.
std::optional<WindowGeometry> Read(SimDevice& device, WindowSide side, GeometryTarget target) {
  // The request is kept because the judging needs it next to the reply.
  const DeviceFrame request = WindowReadFrame(1, side, target);
  const std::optional<DeviceFrame> reply = device.Answer(request);
  if (!reply) return std::nullopt;
  // Judged before decoding, so a reply such as busy gives nothing instead of a window made from
  // its filler bytes.
  if (JudgeReadReply(TransactResult::Replied, request, *reply) != GeometryOutcome::Done) {
    return std::nullopt;
  }
  return DecodeWindow(side, *reply);
}

GeometryOutcome Set(SimDevice& device, GeometryTarget target, GeometryField field,
                    std::int32_t value) {
  const std::optional<DeviceFrame> reply = device.Answer(GeometrySetFrame(1, target, field, value));
  // A missing reply is passed on as NoReply with a zeroed frame, so silence becomes an outcome of
  // the judging and needs no special case in the tests.
  return JudgeSetReply(reply ? TransactResult::Replied : TransactResult::NoReply,
                       reply.value_or(DeviceFrame{}));
}

// Each field is set in line units and must read back unchanged, although output starts travel with
// an offset. -32 goes out as 0 and 1984 as 2016; down the picture, -8 goes out as 0 and 1096 as
// 1104. Channels 1 and 16 are both among the targets.
TEST(SimGeometry, ASetChangesTheNextReadThroughTheLineOffsets) {
  const struct {
    GeometryField field;
    std::int32_t value;
    GeometryTarget target;
  } cases[] = {
      {F::InputWidth, 1000, {1, 0}},  {F::InputHeight, 600, {2, 1}},
      {F::InputHStart, 40, {12, 2}},  {F::InputVStart, 1080, {16, 0}},
      {F::OutputWidth, 1952, {3, 1}}, {F::OutputHeight, 128, {4, 2}},
      {F::OutputHStart, -32, {5, 0}}, {F::OutputHStart, 1984, {6, 1}},
      {F::OutputVStart, -8, {7, 2}},  {F::OutputVStart, 1096, {8, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.field));
    SimDevice device({.resolution_code = 5});
    const WindowSide side = TraitsOf(c.field).side;
    ASSERT_EQ(Set(device, c.target, c.field, c.value), GeometryOutcome::Done);
    const std::optional<WindowGeometry> read = Read(device, side, c.target);
    ASSERT_TRUE(read.has_value());
    WindowGeometry expected = kDefaultWindow;
    // Changes the one member that belongs to the field, so the comparison also proves that the
    // other three kept their defaults.
    expected.*TraitsOf(c.field).member = c.value;
    EXPECT_EQ(*read, expected);
    // The other window of the channel, the channel beside it and the other modes keep theirs.
    const WindowSide other_side =
        side == WindowSide::Input ? WindowSide::Output : WindowSide::Input;
    // Comparing the optional itself makes a failed read count as a mismatch.
    EXPECT_EQ(Read(device, other_side, c.target), kDefaultWindow);
    // Channel 16 has no channel above it, so it is compared with 15.
    const int neighbour = c.target.channel == 16 ? 15 : c.target.channel + 1;
    EXPECT_EQ(Read(device, side, {neighbour, c.target.mode}), kDefaultWindow);
    for (int mode = 0; mode < kMosaicModes; ++mode) {
      if (mode == c.target.mode) continue;
      EXPECT_EQ(Read(device, side, {c.target.channel, mode}), kDefaultWindow);
    }
  }
}

// The target mode in a geometry frame and the mode the device is running are separate things. The
// widths 1000, 1001 and 1002 differ so that a read answered from the running mode's window would
// be noticed.
TEST(SimGeometry, EachModeKeepsItsOwnWindowsWhateverModeRuns) {
  SimDevice device({.resolution_code = 5});
  for (int mode = 0; mode < kMosaicModes; ++mode) {
    ASSERT_EQ(Set(device, {1, mode}, F::OutputWidth, 1000 + mode), GeometryOutcome::Done);
  }
  for (int running = 0; running < kMosaicModes; ++running) {
    ASSERT_TRUE(device.Answer(SetMosaicMode(1, running)).has_value());
    for (int mode = 0; mode < kMosaicModes; ++mode) {
      EXPECT_EQ(Read(device, WindowSide::Output, {1, mode})->width, 1000 + mode);
    }
  }
}

// The responder returns plain bytes, none when it is silent. Fewer than thirteen leave zeros
// behind them and more are cut off, so the copy stays inside the frame.
DeviceFrame AsFrame(const std::vector<std::uint8_t>& bytes) {
  DeviceFrame frame{};
  std::copy_n(bytes.begin(), std::min(bytes.size(), kFrameSize), frame.begin());
  return frame;
}

// With busy_every at 3 the responder counts reads and sets together, so the order of the six
// requests matters: the third, a set, and the sixth, a read, are the busy ones. Adding a request
// in between would move both.
TEST(SimGeometry, BusyAndSilenceReachTheGeometryCommands) {
  SimResponder responder({.resolution_code = 5}, {.busy_every = 3});
  const DeviceFrame set_1000 = GeometrySetFrame(1, {2, 1}, F::InputWidth, 1000);
  const DeviceFrame set_900 = GeometrySetFrame(1, {2, 1}, F::InputWidth, 900);
  const DeviceFrame read = WindowReadFrame(1, WindowSide::Input, {2, 1});

  EXPECT_EQ(JudgeSetReply(TransactResult::Replied, AsFrame(responder.Respond(set_1000))),
            GeometryOutcome::Done);
  const DeviceFrame first = AsFrame(responder.Respond(read));
  ASSERT_EQ(JudgeReadReply(TransactResult::Replied, read, first), GeometryOutcome::Done);
  EXPECT_EQ(DecodeWindow(WindowSide::Input, first).width, 1000);
  // Third: busy, and not taken.
  EXPECT_EQ(JudgeSetReply(TransactResult::Replied, AsFrame(responder.Respond(set_900))),
            GeometryOutcome::Busy);
  // Fourth request: the width is still 1000, which shows that the busy set of 900 was dropped and
  // not merely answered badly.
  EXPECT_EQ(DecodeWindow(WindowSide::Input, AsFrame(responder.Respond(read))).width, 1000);
  // Fifth request; it brings the count up to the busy read that follows.
  responder.Respond(set_900);
  // Sixth: a busy read.
  EXPECT_EQ(JudgeReadReply(TransactResult::Replied, read, AsFrame(responder.Respond(read))),
            GeometryOutcome::Busy);

  SimResponder silent({.resolution_code = 5}, {.silent = true});
  EXPECT_TRUE(silent.Respond(set_900).empty());
  EXPECT_TRUE(silent.Respond(read).empty());
  silent.ToggleSilence();
  // The window is the default one, so the set of 900 sent during the silence was not carried out
  // unseen.
  EXPECT_EQ(DecodeWindow(WindowSide::Input, AsFrame(silent.Respond(read))), kDefaultWindow);
}

}  // namespace
}  // namespace tarvik::sim
