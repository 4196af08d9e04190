/*
 * Checks the frames that set and read window geometry, the judging of replies, the decoding of a
 * window, and then whole exchanges over a scripted port. A set request carries its value high byte
 * first, whereas a window reply holds its values low byte first. Output starts travel with 32 or 8
 * added so that the smallest allowed one becomes 0, and decoding takes this off again. Read
 * replies must echo the request and carry a right check byte, while set replies only have to
 * arrive and not say busy.
 */
#include "mosaic/geometry_commands.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/scripted_port.h"
#include "tests/support/virtual_clock.h"

namespace tarvik {
namespace {

using F = GeometryField;
using testing::ReplyBytes;
using testing::ScriptedPort;
using testing::VirtualClock;

// Byte 3 is the channel, byte 4 the mode, and bytes 6 and 7 the value: 1280 is 0x0500, sent as 05
// 00. Output start 1088 becomes 1088 + 32 = 1120, or 04 60. Byte 12 is the XOR of the twelve
// before it, for the first row 7a ^ 01 ^ 75 ^ 01 ^ 05 = 0a.
TEST(GeometrySetFrame, CarriesChannelModeAndTheBigEndianValueWithItsOffset) {
  const struct {
    const char* name;
    GeometryTarget target;
    GeometryField field;
    std::int32_t value;
    const char* frame;
  } cases[] = {
      {"input width 1280", {1, 0}, F::InputWidth, 1280, "7a 01 75 01 00 00 05 00 00 00 00 00 0a"},
      {"input height", {12, 2}, F::InputHeight, 768, "7a 01 77 0c 02 00 03 00 00 00 00 00 01"},
      {"input horizontal start",
       {3, 1},
       F::InputHStart,
       255,
       "7a 01 71 03 01 00 00 ff 00 00 00 00 f7"},
      {"input vertical start",
       {4, 0},
       F::InputVStart,
       256,
       "7a 01 73 04 00 00 01 00 00 00 00 00 0d"},
      {"output width", {5, 1}, F::OutputWidth, 1056, "7a 01 7d 05 01 00 04 20 00 00 00 00 26"},
      {"output height", {16, 2}, F::OutputHeight, 128, "7a 01 7f 10 02 00 00 80 00 00 00 00 96"},
      {"output start -32 travels as 0",
       {1, 0},
       F::OutputHStart,
       -32,
       "7a 01 79 01 00 00 00 00 00 00 00 00 03"},
      {"output start 0 travels as 32",
       {1, 0},
       F::OutputHStart,
       0,
       "7a 01 79 01 00 00 00 20 00 00 00 00 23"},
      {"output start 1088 travels as 1120",
       {2, 0},
       F::OutputHStart,
       1088,
       "7a 01 79 02 00 00 04 60 00 00 00 00 64"},
      {"output vertical start -8 travels as 0",
       {1, 0},
       F::OutputVStart,
       -8,
       "7a 01 7b 01 00 00 00 00 00 00 00 00 01"},
      {"output vertical start 784 travels as 792",
       {1, 2},
       F::OutputVStart,
       784,
       "7a 01 7b 01 02 00 03 18 00 00 00 00 18"},
  };
  // The name goes into the failure message, since all rows fail on the same line.
  for (const auto& c : cases) {
    EXPECT_EQ(HexBytes(GeometrySetFrame(1, c.target, c.field, c.value)), c.frame) << c.name;
  }
  // The device id is the one the link holds.
  EXPECT_EQ(HexBytes(GeometrySetFrame(7, {1, 0}, F::InputWidth, 1280)),
            "7a 07 75 01 00 00 05 00 00 00 00 00 0c");
}

// The channel is added to a base that depends on the side, 0x9e for input and 0xde for output.
// Channel 12 thus gives 0xaa and 0xea, and no other byte of the request names the channel.
TEST(WindowReadFrame, NamesTheChannelInByte2AndTheModeInByte3) {
  EXPECT_EQ(HexBytes(WindowReadFrame(1, WindowSide::Input, {1, 0})),
            "7a 01 9f 00 00 00 00 00 00 00 00 00 e4");
  EXPECT_EQ(HexBytes(WindowReadFrame(1, WindowSide::Input, {12, 2})),
            "7a 01 aa 02 00 00 00 00 00 00 00 00 d3");
  EXPECT_EQ(HexBytes(WindowReadFrame(1, WindowSide::Output, {1, 1})),
            "7a 01 df 01 00 00 00 00 00 00 00 00 a5");
  EXPECT_EQ(HexBytes(WindowReadFrame(3, WindowSide::Output, {12, 0})),
            "7a 03 ea 00 00 00 00 00 00 00 00 00 93");
}

// Bytes not given stay 0, so a list of twelve leaves the check byte at 0. The list must not be
// longer than the frame, because the copy is bounded by the list alone.
DeviceFrame Frame(const std::vector<std::uint8_t>& bytes) {
  DeviceFrame frame{};
  std::copy(bytes.begin(), bytes.end(), frame.begin());
  return frame;
}

// A reply to `request` with data bytes 3 to 11 and a right check byte.
DeviceFrame ReplyTo(const DeviceFrame& request, std::vector<std::uint8_t> data) {
  return Frame(ReplyBytes(1, request[2], std::move(data)));
}

// The order matters for reads: a busy reply has 0xFF in byte 3, which is not the requested mode,
// so testing the echo first would report WrongEcho instead of Busy.
TEST(JudgeReplies, InTheOrderNoReplyBusyEchoCheck) {
  const DeviceFrame read = WindowReadFrame(1, WindowSide::Input, {2, 1});
  const DeviceFrame good = ReplyTo(read, {1, 0, 0, 0, 0, 0, 4, 0, 3});
  DeviceFrame bad_check = good;
  // Flipping one bit is enough to make the check byte differ from the right one.
  bad_check[12] ^= 0x01;
  DeviceFrame busy = ReplyTo(read, std::vector<std::uint8_t>(9, 0xFF));
  DeviceFrame busy_bad_check = busy;
  busy_bad_check[12] ^= 0x01;
  busy_bad_check[2] = 0x00;  // busy whatever it names
  // Byte 3 keeps mode 1 so that the read passes the echo test and can end as Done.
  DeviceFrame almost_busy = ReplyTo(read, {1, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFE});
  DeviceFrame other_mode = ReplyTo(read, {2, 0, 0, 0, 0, 0, 4, 0, 3});
  // The request for channel 2 has 0xa0 in byte 2, so this reply names 0xa1, the read command of
  // channel 3.
  DeviceFrame other_command = Frame(ReplyBytes(1, read[2] + 1, {1, 0, 0, 0, 0, 0, 4, 0, 3}));
  DeviceFrame other_mode_bad_check = other_mode;
  other_mode_bad_check[12] ^= 0x01;

  using O = GeometryOutcome;
  using R = TransactResult;
  // Each reply is judged twice, once as the answer to a read and once to a set. The first two rows
  // pass a good frame on purpose: without Replied the frame's content must not count.
  const struct {
    const char* name;
    TransactResult result;
    DeviceFrame reply;
    GeometryOutcome read, set;
  } cases[] = {
      {"no reply", R::NoReply, good, O::NotAnswered, O::NotAnswered},
      {"not written", R::NotWritten, good, O::NotAnswered, O::NotAnswered},
      {"a good reply", R::Replied, good, O::Done, O::Done},
      {"busy", R::Replied, busy, O::Busy, O::Busy},
      {"busy before the echo and check", R::Replied, busy_bad_check, O::Busy, O::Busy},
      {"byte 11 0xFE is not busy", R::Replied, almost_busy, O::Done, O::Done},
      {"another mode", R::Replied, other_mode, O::WrongEcho, O::Done},
      {"another command", R::Replied, other_command, O::WrongEcho, O::Done},
      {"the echo before the check", R::Replied, other_mode_bad_check, O::WrongEcho, O::Done},
      {"a wrong check byte", R::Replied, bad_check, O::BadCheck, O::Done},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(JudgeReadReply(c.result, read, c.reply), c.read);
    EXPECT_EQ(JudgeSetReply(c.result, c.reply), c.set);
  }
  EXPECT_TRUE(IsBusyReply(busy));
  EXPECT_FALSE(IsBusyReply(almost_busy));
}

// The two outcomes with a text are read through the optional at once, so a missing text would be
// an error there. The other three must yield no text at all, not an empty one.
TEST(StatusTextOf, OnlyNoReplyAndBusySaySomething) {
  EXPECT_EQ(StatusTextOf(GeometryOutcome::NotAnswered)->In(Language::English), "Setup failed");
  EXPECT_EQ(StatusTextOf(GeometryOutcome::NotAnswered)->In(Language::Chinese), "操作失败");
  EXPECT_EQ(StatusTextOf(GeometryOutcome::Busy)->In(Language::English),
            "The device is busy, please sent later");
  EXPECT_EQ(StatusTextOf(GeometryOutcome::Busy)->In(Language::Chinese),
            "当前设备繁忙，请稍后再发送");
  for (const GeometryOutcome silent :
       {GeometryOutcome::Done, GeometryOutcome::WrongEcho, GeometryOutcome::BadCheck}) {
    EXPECT_FALSE(StatusTextOf(silent).has_value()) << static_cast<int>(silent);
  }
}

// Bytes 4 to 11 hold horizontal start, vertical start, width and height. In the first reply 20 00
// is 32 and 00 04 is 1024; as an output window the starts become 32 - 32 = 0 and 8 - 8 = 0.
TEST(DecodeWindow, LittleEndianWithTheOutputOffsetsTakenOff) {
  const DeviceFrame reply =
      Frame({0x7a, 1, 0xdf, 0, 0x20, 0x00, 0x08, 0x00, 0x00, 0x04, 0x00, 0x03});
  EXPECT_EQ(DecodeWindow(WindowSide::Output, reply), (WindowGeometry{1024, 768, 0, 0}));
  // The same bytes read as an input window keep 32 and 8: the side argument decides about the
  // offsets, not the command byte in the frame.
  EXPECT_EQ(DecodeWindow(WindowSide::Input, reply), (WindowGeometry{1024, 768, 32, 8}));
  const DeviceFrame low = Frame({0x7a, 1, 0xdf, 0, 0x00, 0x00, 0x00, 0x00, 0x80, 0x07, 0x38, 0x04});
  EXPECT_EQ(DecodeWindow(WindowSide::Output, low), (WindowGeometry{1920, 1080, -32, -8}));
  // Unsigned 16-bit values.
  const DeviceFrame high = Frame({0x7a, 1, 0x9f, 0, 0xff, 0xff, 0x01, 0x80, 0xff, 0xff, 0, 0});
  // 01 80 is 0x8001 = 32769, which a signed 16-bit reading would turn negative. Decoding applies
  // no limits, so even height 0 passes through.
  EXPECT_EQ(DecodeWindow(WindowSide::Input, high), (WindowGeometry{65535, 0, 65535, 32769}));
}

// The clock, port and id are declared before the link because it is built from them in this order.
class GeometryExchangeTest : public ::testing::Test {
 protected:
  VirtualClock clock{5'000'000};
  ScriptedPort port{clock};
  std::atomic<std::uint8_t> device_id{1};
  Link link{port, clock, device_id};

  void Answer(std::function<std::vector<std::uint8_t>(const DeviceFrame&)> reply) {
    // The function is copied into the responder, which is called after Answer has returned.
    port.SetResponder([reply](ScriptedPort& p, const DeviceFrame& request) {
      const std::vector<std::uint8_t> bytes = reply(request);
      // An empty list stands for a device that stays silent. Otherwise the 20 ms delay has the
      // bytes ready for the first read, 300 ms after the write.
      if (!bytes.empty()) p.DeliverIn(20, bytes);
    });
  }
};

TEST_F(GeometryExchangeTest, SetWaitsAtMostOneSecondAndSaysHowItEnded) {
  // Silent: 300 ms after the write and five polls of 200 ms.
  EXPECT_EQ(SetGeometryValue(link, {3, 2}, F::OutputVStart, -8), GeometryOutcome::NotAnswered);
  EXPECT_EQ(clock.SleptMs(), 1300);
  ASSERT_EQ(port.Writes().size(), 1u);
  // Start -8 is sent as 0, so bytes 6 and 7 are empty and only channel 3 and mode 2 show.
  EXPECT_EQ(HexBytes(port.Writes()[0].frame), "7a 01 7b 03 02 00 00 00 00 00 00 00 01");

  // The request sent back unchanged is enough for a set to count as done.
  Answer([](const DeviceFrame& request) { return std::vector(request.begin(), request.end()); });
  EXPECT_EQ(SetGeometryValue(link, {3, 2}, F::InputWidth, 1024), GeometryOutcome::Done);
  Answer([](const DeviceFrame& request) {
    return ReplyBytes(1, request[2], std::vector<std::uint8_t>(9, 0xFF));
  });
  EXPECT_EQ(SetGeometryValue(link, {3, 2}, F::InputWidth, 1024), GeometryOutcome::Busy);

  // Fast Mosaic's own time-out.
  port.SetResponder({});
  const std::int64_t before = clock.SleptMs();
  EXPECT_EQ(SetGeometryValue(link, {16, 0}, F::InputWidth, 1024, timeout::kFastMosaic),
            GeometryOutcome::NotAnswered);
  // The clock keeps its total over all exchanges of this test, so only the difference belongs to
  // this call: 300 + 50 * 200 = 10300.
  EXPECT_EQ(clock.SleptMs() - before, 10300);
}

TEST_F(GeometryExchangeTest, ReadWaitsAtMostThreeSecondsAndDecodesTheWindow) {
  EXPECT_EQ(ReadWindow(link, WindowSide::Input, {1, 0}).outcome, GeometryOutcome::NotAnswered);
  // 300 ms after the write and fifteen polls of 200 ms.
  EXPECT_EQ(clock.SleptMs(), 3300);

  Answer([](const DeviceFrame& request) {
    // The requested mode is repeated in byte 3 to satisfy the echo. The starts 0 and 8 decode to 0
    // - 32 = -32 and 8 - 8 = 0 for the output side.
    return ReplyBytes(1, request[2], {request[3], 0x00, 0x00, 0x08, 0x00, 0x80, 0x07, 0x38, 0x04});
  });
  const WindowRead read = ReadWindow(link, WindowSide::Output, {4, 1});
  EXPECT_EQ(read.outcome, GeometryOutcome::Done);
  EXPECT_EQ(read.window, (WindowGeometry{1920, 1080, -32, 0}));
  EXPECT_EQ(HexBytes(port.Writes().back().frame), "7a 01 e2 01 00 00 00 00 00 00 00 00 98");

  Answer([](const DeviceFrame& request) {
    // Mode 2 is answered where mode 1 was asked, so the window must not be accepted although the
    // reply is otherwise well formed.
    return ReplyBytes(1, request[2], {2, 0x00, 0x00, 0x08, 0x00, 0x80, 0x07, 0x38, 0x04});
  });
  EXPECT_EQ(ReadWindow(link, WindowSide::Input, {4, 1}).outcome, GeometryOutcome::WrongEcho);
}

// The result says only whether a reply came. Neither a busy reply nor a wrong check byte turns it
// into a failure, unlike in the judging of geometry replies.
TEST_F(GeometryExchangeTest, ModeCommandTakesAnyReplyWithinOneSecond) {
  EXPECT_FALSE(SendMosaicMode(link, 2));
  EXPECT_EQ(clock.SleptMs(), 1300);
  EXPECT_EQ(HexBytes(port.Writes().back().frame), "7a 01 29 00 00 00 00 00 00 00 00 00 52");
  Answer([](const DeviceFrame& request) {
    std::vector<std::uint8_t> bytes = ReplyBytes(1, request[2], std::vector<std::uint8_t>(9, 0xFF));
    bytes.back() ^= 0x55;  // busy, and a wrong check byte
    return bytes;
  });
  EXPECT_TRUE(SendMosaicMode(link, 0));
}

}  // namespace
}  // namespace tarvik
