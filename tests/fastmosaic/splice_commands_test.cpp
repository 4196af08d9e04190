/*
 * Checks the splice commands by the frames they write and the virtual time they take. The fixture
 * chains a clock, a scripted port, a scripted device and a Link, and the tests set the device's
 * answer before each call. Detection fills in what a field command relies on: SetSpliceField
 * judges the value first, then looks at the detected state and mode, and then sends and waits for
 * the reply. Each way this can end has its own outcome, and some of them have a message for the
 * operator.
 */
#include "fastmosaic/splice_commands.h"

#include <gtest/gtest.h>

#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "link/commands.h"
#include "mosaic/geometry_texts.h"
#include "tests/support/scripted_device.h"
#include "tests/support/scripted_port.h"
#include "tests/support/virtual_clock.h"

namespace tarvik {
namespace {

using F = GeometryField;
using testing::Bytes;
using testing::ReplyBytes;

class SpliceCommandsTest : public ::testing::Test {
 protected:
  // Members are built in the order they are declared, and each takes references to earlier ones,
  // so the clock has to stay first and the link last.
  testing::VirtualClock clock_;
  testing::ScriptedPort port_{clock_};
  testing::ScriptedDevice device_{port_};
  // The id shows up as 03 in the second byte of each frame below.
  std::atomic<std::uint8_t> device_id_{3};
  Link link_{port_, clock_, device_id_};
};

TEST_F(SpliceCommandsTest, DetectPausesASecondThenWaitsTenForTheIdentityReply) {
  device_.AnswerIdentity(ReplyBytes(3, command::kIdentityQuery, {4, 16, 2, 4}));
  const std::optional<DetectedDevice> detected = DetectDevice(link_);
  ASSERT_TRUE(detected);
  EXPECT_EQ(detected->resolution_index, 2);
  EXPECT_EQ(detected->mosaic_mode, 2);
  EXPECT_EQ(detected->model_row, 3);
  ASSERT_EQ(port_.Writes().size(), 1u);
  EXPECT_EQ(port_.Writes()[0].at_ms, 1000);
  // The last byte is the exclusive or of the ones before it: 7a ^ 03 ^ 01 = 78.
  EXPECT_EQ(HexBytes(port_.Writes()[0].frame), "7a 03 01 00 00 00 00 00 00 00 00 00 78");

  const struct {
    const char* name;
    std::optional<Bytes> reply;
    std::int64_t ms;
  } failures[] = {
      {"silent", std::nullopt, 1000 + 300 + 10000},
      {"bad check byte", testing::WithBadCheck(testing::IdentityBytes(3)), 1000 + 300 + 200},
      {"status reply", testing::StatusBytes(3), 1000 + 300 + 200},
  };
  for (const auto& failure : failures) {
    SCOPED_TRACE(failure.name);
    device_.AnswerIdentity(failure.reply);
    device_.AnswerStatus(failure.reply);
    const std::int64_t start = clock_.NowMilliseconds();
    EXPECT_FALSE(DetectDevice(link_));
    EXPECT_EQ(clock_.NowMilliseconds() - start, failure.ms);
  }

  // Closing the dialog during the pause: nothing goes out.
  std::stop_source closing;
  closing.request_stop();
  // The port keeps its earlier writes, so an unchanged count is what proves that nothing was sent.
  const std::size_t sent = port_.Writes().size();
  EXPECT_FALSE(DetectDevice(link_, closing.get_token()));
  EXPECT_EQ(port_.Writes().size(), sent);
}

// A 1920 x 1080 device in Mode1, detected, and one screen's values.
SpliceDevice DetectedFullHd() {
  SpliceDevice device;
  device.resolution = {1920, 1080};
  device.mosaic_mode = 1;
  device.detected = true;
  return device;
}
// The part of the picture for the top right screen of a 2 x 2 wall.
constexpr ChannelGeometry kQuarter{{960, 540, 960, 0}, {1920, 1080, 0, 0}};

TEST_F(SpliceCommandsTest, SetFieldJudgesTheSumOfTheBoxesThenSendsToTheSelectedScreen) {
  EXPECT_EQ(SetSpliceField(link_, DetectedFullHd(), 1, F::InputHStart, kQuarter),
            SpliceSetOutcome::Done);
  ASSERT_EQ(port_.Writes().size(), 1u);
  // OUT2 in Mode1, 960 big-endian; the device's 10 s for the reply.
  EXPECT_EQ(HexBytes(port_.Writes()[0].frame), "7a 03 71 02 01 00 03 c0 00 00 00 00 c8");

  const struct {
    const char* name;
    GeometryField field;
    ChannelGeometry values;
    SpliceSetOutcome outcome;
  } bounds[] = {
      // 1900 + 100 at 1920: above 1920 + 32 alone.
      {"width alone", F::InputWidth, {{2000, 540, 0, 0}, {}}, SpliceSetOutcome::OutOfRange},
      // The partner is the other box pair, not what the device holds: 960 + 1000 > 1952.
      {"start with the width beside it",
       F::InputHStart,
       {{1000, 540, 960, 0}, {}},
       SpliceSetOutcome::OutOfRange},
      {"start at the edge", F::InputHStart, {{992, 540, 960, 0}, {}}, SpliceSetOutcome::Done},
      {"output start below -32",
       F::OutputHStart,
       {{}, {1920, 1080, -33, 0}},
       SpliceSetOutcome::OutOfRange},
      {"output start -32", F::OutputHStart, {{}, {1920, 1080, -32, 0}}, SpliceSetOutcome::Done},
  };
  // Start plus width may reach 1920 + 32 = 1952: a width of 992 at 960 comes to exactly that and
  // is sent. The partner value comes from the same set of values, so both must be filled in even
  // when one field is set.
  for (const auto& c : bounds) {
    const std::size_t sent = port_.Writes().size();
    EXPECT_EQ(SetSpliceField(link_, DetectedFullHd(), 0, c.field, c.values), c.outcome) << c.name;
    // A refused value must not reach the port, so the count grows by one for Done and stays put
    // otherwise.
    EXPECT_EQ(port_.Writes().size(), sent + (c.outcome == SpliceSetOutcome::Done ? 1 : 0))
        << c.name;
  }

  // Before a Detect: judged, never sent.
  SpliceDevice undetected = DetectedFullHd();
  undetected.detected = false;
  const std::size_t sent = port_.Writes().size();
  // The range is judged before detection is looked at. A good value therefore ends as NotDetected,
  // while a width of 2000 is OutOfRange even on an undetected device.
  EXPECT_EQ(SetSpliceField(link_, undetected, 0, F::InputWidth, kQuarter),
            SpliceSetOutcome::NotDetected);
  EXPECT_EQ(SetSpliceField(link_, undetected, 0, F::InputWidth, {{2000, 540, 0, 0}, {}}),
            SpliceSetOutcome::OutOfRange);
  // A mode the device has not got: no frame carries it.
  SpliceDevice no_such_mode = DetectedFullHd();
  no_such_mode.mosaic_mode = 255;
  EXPECT_EQ(SetSpliceField(link_, no_such_mode, 0, F::InputWidth, kQuarter),
            SpliceSetOutcome::NotDetected);
  EXPECT_EQ(port_.Writes().size(), sent);
}

TEST_F(SpliceCommandsTest, SetFieldSaysWhenTheDeviceIsBusyOrSilent) {
  device_.AnswerCommands(ReplyBytes(3, command::kSetInputWidth, Bytes(9, 0xFF)));
  EXPECT_EQ(SetSpliceField(link_, DetectedFullHd(), 0, F::InputWidth, kQuarter),
            SpliceSetOutcome::Busy);
  // Not busy: bytes 3 to 10 only.
  Bytes almost(9, 0xFF);
  // One byte other than 0xFF is enough to make this an ordinary reply, and any such reply counts
  // as Done.
  almost.back() = 0xFE;
  device_.AnswerCommands(ReplyBytes(3, command::kSetInputWidth, almost));
  EXPECT_EQ(SetSpliceField(link_, DetectedFullHd(), 0, F::InputWidth, kQuarter),
            SpliceSetOutcome::Done);
  device_.Silence();
  const std::int64_t start = clock_.NowMilliseconds();
  EXPECT_EQ(SetSpliceField(link_, DetectedFullHd(), 0, F::InputWidth, kQuarter),
            SpliceSetOutcome::NotAnswered);
  EXPECT_EQ(clock_.NowMilliseconds() - start, 300 + 10000);

  // The two spaces before "of" belong to the expected text.
  EXPECT_EQ(MessageOf(SpliceSetOutcome::OutOfRange)->english, "Value out  of range");
  EXPECT_EQ(MessageOf(SpliceSetOutcome::OutOfRange)->chinese, "值越界");
  EXPECT_EQ(MessageOf(SpliceSetOutcome::Busy)->english, geometry_texts::kDeviceBusy.english);
  EXPECT_EQ(MessageOf(SpliceSetOutcome::NotAnswered)->english, "Setup failed");
  // These outcomes give an empty optional, so a caller has to test it before reading a text.
  EXPECT_FALSE(MessageOf(SpliceSetOutcome::Done));
  EXPECT_FALSE(MessageOf(SpliceSetOutcome::NotDetected));
}

TEST_F(SpliceCommandsTest, ModeTakesAnyReplyWithinTenSeconds) {
  EXPECT_TRUE(SetSpliceMode(link_, 1));
  // Mode 1 goes out with a payload of zeros, unlike the field frame, which carries Mode1 as 01.
  EXPECT_EQ(HexBytes(port_.Writes().back().frame), "7a 03 27 00 00 00 00 00 00 00 00 00 5e");
  device_.Silence();
  const std::int64_t start = clock_.NowMilliseconds();
  EXPECT_FALSE(SetSpliceMode(link_, 2));
  EXPECT_EQ(clock_.NowMilliseconds() - start, 300 + 10000);
}

}  // namespace
}  // namespace tarvik
