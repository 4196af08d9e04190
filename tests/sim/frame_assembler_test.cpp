/*
 * Feeds raw bytes to a FrameAssembler and compares the frames it returns with those the command
 * functions build. Every Feed call is given its time in milliseconds, so the tests set the age of
 * a partial frame without sleeping. The assembler holds unfinished bytes between calls, which is
 * why each test, and each row of the timing table, starts with a fresh one.
 */
#include "tools/tarvik-sim/frame_assembler.h"

#include <gtest/gtest.h>

#include <vector>

#include "link/commands.h"

namespace tarvik::sim {
namespace {

std::vector<std::uint8_t> Bytes(const DeviceFrame& frame) {
  return {frame.begin(), frame.end()};
}

std::vector<std::uint8_t> Join(std::vector<std::vector<std::uint8_t>> parts) {
  std::vector<std::uint8_t> joined;
  for (const auto& part : parts)
    joined.insert(joined.end(), part.begin(), part.end());
  return joined;
}

TEST(FrameAssembler, SkipsToTheStartByteAndCutsThirteenBytes) {
  FrameAssembler assembler;
  // None of the three leading bytes may equal kFrameStart, or a frame would be cut from there and
  // swallow the real start.
  const auto frames =
      assembler.Feed(Join({{0x00, 0x13, 0xFF}, Bytes(StatusQuery(1)), Bytes(IdentityQuery(2))}), 0);
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_EQ(frames[0], StatusQuery(1));
  EXPECT_EQ(frames[1], IdentityQuery(2));
}

TEST(FrameAssembler, KeepsAFrameWhoseCheckIsWrong) {
  // Judging the check byte is the device's business; the receiver only frames.
  DeviceFrame spoiled = StatusQuery(1);
  // Flipping one bit guarantees a wrong check byte, whatever the right value is.
  spoiled[kCheckByte] ^= 0x40;
  FrameAssembler assembler;
  const auto frames = assembler.Feed(Join({Bytes(spoiled), Bytes(StatusQuery(1))}), 0);
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_EQ(frames[0], spoiled);
  EXPECT_EQ(frames[1], StatusQuery(1));
}

TEST(FrameAssembler, PiecesJoinWithinTheLifetimeOfAPartialFrame) {
  const std::vector<std::uint8_t> frame = Bytes(SetBrightness(1, 5));
  const std::vector<std::uint8_t> head(frame.begin(), frame.begin() + 5);
  const std::vector<std::uint8_t> tail(frame.begin() + 5, frame.end());
  // The limit is inclusive: a tail arriving exactly at the lifetime still completes the frame, one
  // millisecond later it does not.
  const struct {
    std::int64_t tail_at_ms;
    std::size_t frames;
  } cases[] = {{0, 1},
               {60, 1},
               {FrameAssembler::kPartialFrameLifetimeMs, 1},
               {FrameAssembler::kPartialFrameLifetimeMs + 1, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tail_at_ms);
    FrameAssembler assembler;
    EXPECT_TRUE(assembler.Feed(head, 1000).empty());
    // Once the head has expired, the tail is five bytes short and cannot make a frame alone.
    const auto frames = assembler.Feed(tail, 1000 + c.tail_at_ms);
    ASSERT_EQ(frames.size(), c.frames);
    if (c.frames == 1) {
      EXPECT_EQ(Bytes(frames[0]), frame);
    }
  }
}

TEST(FrameAssembler, ResynchronisesOnTheNextStartAfterAStalePiece) {
  FrameAssembler assembler;
  // A lone start byte, then nothing for a while, then a whole frame.
  EXPECT_TRUE(assembler.Feed(std::vector<std::uint8_t>{kFrameStart, 0x01}, 0).empty());
  // If the two old bytes were still held, they would join the first eleven of this frame and the
  // comparison would fail.
  const auto frames = assembler.Feed(Bytes(StatusQuery(1)), 500);
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0], StatusQuery(1));
}

TEST(FrameAssembler, AFrameStartedLateInAReadIsTimedFromThere) {
  FrameAssembler assembler;
  const std::vector<std::uint8_t> frame = Bytes(StatusQuery(3));
  EXPECT_TRUE(assembler.Feed(std::vector<std::uint8_t>{0x00, 0x00}, 0).empty());
  EXPECT_TRUE(
      assembler.Feed(std::vector<std::uint8_t>(frame.begin(), frame.begin() + 2), 90).empty());
  // 90 ms after the first garbage byte but only 70 ms into the frame.
  const auto frames =
      assembler.Feed(std::vector<std::uint8_t>(frame.begin() + 2, frame.end()), 160);
  ASSERT_EQ(frames.size(), 1u);
  EXPECT_EQ(frames[0], StatusQuery(3));
}

}  // namespace
}  // namespace tarvik::sim
