/*
 * Tests a frame's check byte and its hex text. The check is the XOR of bytes 0 to 11, so for the
 * status query it is 0x7a ^ 0x01 = 0x7b.
 */
#include "link/device_frame.h"

#include <gtest/gtest.h>

namespace tarvik {
namespace {

struct CheckCase {
  const char* name;
  DeviceFrame frame;  // byte 12 holds the expected check
};

TEST(FrameCheck, WorkedExamplesForDeviceOne) {
  const CheckCase cases[] = {
      {"status query", {0x7a, 0x01, 0x00, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x7b}},
      {"identity query", {0x7a, 0x01, 0x01, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x7a}},
      {"handshake >VVV", {0x7a, 0x01, 0x3e, 0x56, 0x56, 0x56, 0, 0, 0, 0, 0, 0, 0x13}},
      {"fade", {0x7a, 0x01, 0x2f, 0x01, 0, 0, 0, 0, 0, 0, 0, 0, 0x55}},
      {"brightness 8", {0x7a, 0x01, 0x41, 0x10, 0, 0, 0, 0, 0, 0, 0, 0, 0x2a}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(FrameCheck(c.frame), c.frame[12]);
    EXPECT_TRUE(HasValidCheck(c.frame));
    DeviceFrame wrong = c.frame;
    // WithCheck must replace this stale byte, not count it: for the status query, XOR over all 13
    // bytes would give 0x7b ^ 0x7a = 0x01.
    wrong[12] ^= 0x01;
    EXPECT_FALSE(HasValidCheck(wrong));
    EXPECT_EQ(WithCheck(wrong), c.frame);
  }
}

TEST(HexBytes, LowercasePairsSeparatedBySingleSpaces) {
  const DeviceFrame frame{0x7a, 0x01, 0x00, 0, 0, 0, 0, 0, 0, 0, 0, 0xff, 0x7b};
  const std::string text = HexBytes(frame);
  EXPECT_EQ(text, "7a 01 00 00 00 00 00 00 00 00 00 ff 7b");
  // 13 pairs and 12 spaces make 38, so no space trails.
  EXPECT_EQ(text.size(), 3 * kFrameSize - 1);
  EXPECT_EQ(HexBytes({}), "");
}

}  // namespace
}  // namespace tarvik
