/*
 * Compares whole 13-byte command frames with literal bytes: 0x7a, the device id, the command byte,
 * data padded with zeros, and a check in byte 12. The source and mosaic numbers are also tested
 * through their byte helpers alone, which tells a wrong mapping from a wrongly built frame.
 */
#include "link/commands.h"

#include <gtest/gtest.h>

namespace tarvik {
namespace {

struct FrameCase {
  const char* name;
  DeviceFrame built;
  // Byte 12 is the XOR of the twelve before it, and zeros drop out: for new id 5, 0x7a ^ 0x23 ^
  // 0x05 = 0x5c.
  DeviceFrame expected;
};

TEST(Commands, FramesOnTheWire) {
  const FrameCase cases[] = {
      {"status query", StatusQuery(1), {0x7a, 0x01, 0x00, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x7b}},
      {"identity query", IdentityQuery(1), {0x7a, 0x01, 0x01, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x7a}},
      {"handshake",
       HandshakeCommand(1),
       {0x7a, 0x01, 0x3e, 0x56, 0x56, 0x56, 0, 0, 0, 0, 0, 0, 0x13}},
      {"fade",
       SetDisplayMode(1, DisplayMode::Fade),
       {0x7a, 0x01, 0x2f, 0x01, 0, 0, 0, 0, 0, 0, 0, 0, 0x55}},
      {"brightness index 8",
       SetBrightness(1, 8),
       {0x7a, 0x01, 0x41, 0x10, 0, 0, 0, 0, 0, 0, 0, 0, 0x2a}},
      {"new id 5 goes to id 0",
       SetDeviceId(5),
       {0x7a, 0x00, 0x23, 0x05, 0, 0, 0, 0, 0, 0, 0, 0, 0x7a ^ 0x23 ^ 0x05}},
      {"mode2 to id 3",
       SetMosaicMode(3, 2),
       {0x7a, 0x03, 0x29, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x7a ^ 0x03 ^ 0x29}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.built, c.expected);
  }
}

TEST(Commands, SourceButtonsAreNotInSourceCodeOrder) {
  // The buttons from left to right and the command byte each sends.
  const std::pair<SourceCode, int> buttons[] = {
      {SourceCode::V1, 11},  {SourceCode::V2, 13},   {SourceCode::VGA, 19}, {SourceCode::DP, 15},
      {SourceCode::DVI, 21}, {SourceCode::HDMI, 23}, {SourceCode::SDI, 25},
  };
  for (const auto& [source, byte] : buttons) {
    EXPECT_EQ(SelectSourceByte(source), byte);
    // The helper's value must also land in byte 2, after the start byte and the id.
    EXPECT_EQ(SelectSource(1, source)[2], byte);
  }
}

// The bytes step by two, 37 + 2 * mode: mode 2 gives 41, the 0x29 of the mosaic frame above.
TEST(Commands, MosaicModeBytes) {
  EXPECT_EQ(SetMosaicModeByte(0), 37);
  EXPECT_EQ(SetMosaicModeByte(1), 39);
  EXPECT_EQ(SetMosaicModeByte(2), 41);
}

}  // namespace
}  // namespace tarvik
