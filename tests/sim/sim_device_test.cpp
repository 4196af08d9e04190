/*
 * Checks the simulated device frame by frame: a request goes into Answer and the returned frame,
 * or its absence, is compared with what is expected. A frame is thirteen bytes: start byte, device
 * id, code, nine data bytes, and a check byte that is the XOR of the twelve before it. The tests
 * do not look at stored state directly; they send commands and then ask for a status, identity or
 * window reply in which the change has to show. Tables build a new device for each row, so a row
 * must list, in order, the commands that lead to its result.
 */
#include "tools/tarvik-sim/sim_device.h"

#include <gtest/gtest.h>

#include <vector>

#include "link/commands.h"

namespace tarvik::sim {
namespace {

// A request with every data byte chosen, check byte filled in.
DeviceFrame Request(std::uint8_t id, std::uint8_t code, std::vector<std::uint8_t> data = {}) {
  // Zeroed first, so data bytes the caller leaves out travel as 0.
  DeviceFrame frame{};
  frame[0] = kFrameStart;
  frame[1] = id;
  frame[2] = code;
  // Data starts at byte 3 and may be at most nine bytes long, which fills bytes 3 to 11 and ends
  // just before the check byte.
  for (std::size_t i = 0; i < data.size(); ++i)
    frame[3 + i] = data[i];
  // The check byte comes last because it covers the id, code and data set above; a later edit to
  // the frame needs WithCheck again.
  return WithCheck(frame);
}

// Builds a geometry set by hand, so that channels and modes out of range can be sent too. The
// value goes high byte first: 1280 is 0x0500 and travels as 05 00, while window replies carry the
// low byte first.
DeviceFrame GeometrySet(std::uint8_t code, std::uint8_t channel, std::uint8_t mode,
                        std::uint16_t value) {
  return Request(1, code,
                 {channel, mode, 0, static_cast<std::uint8_t>(value >> 8),
                  static_cast<std::uint8_t>(value & 0xFF)});
}

// Sends each command, expecting each to be echoed.
void SendEchoed(SimDevice& device, const std::vector<DeviceFrame>& commands) {
  for (const DeviceFrame& command : commands) {
    SCOPED_TRACE(HexBytes(command));
    const auto reply = device.Answer(command);
    // ASSERT leaves only this helper, not the test that called it. It keeps the next line from
    // reading an empty optional; the calling test goes on with its failure recorded.
    ASSERT_TRUE(reply.has_value());
    EXPECT_EQ(*reply, command);
  }
}

// Uses EXPECT because ASSERT cannot be used in a function that returns a value. With no reply the
// failure is recorded and a frame of zeros is returned, so callers can index the result.
DeviceFrame Reply(SimDevice& device, const DeviceFrame& request) {
  const auto reply = device.Answer(request);
  EXPECT_TRUE(reply.has_value()) << HexBytes(request);
  return reply.value_or(DeviceFrame{});
}

// The settings land in fixed identity bytes: resolution code in byte 3, model in byte 6, firmware
// in byte 9. For the chosen device these are 02, 04 and c8, which is 200, and the XOR of the
// twelve bytes gives ac.
TEST(SimDevice, StateRepliesAtStartCarryTheSettings) {
  SimDevice plain;
  EXPECT_EQ(HexBytes(Reply(plain, StatusQuery(1))), "7a 01 00 00 00 01 00 00 00 01 01 00 7a");
  EXPECT_EQ(HexBytes(Reply(plain, IdentityQuery(1))), "7a 01 01 05 10 00 02 00 00 7b 00 00 16");

  SimDevice chosen({.id = 9, .model = 4, .resolution_code = 2, .firmware = 200});
  EXPECT_EQ(HexBytes(Reply(chosen, IdentityQuery(9))), "7a 09 01 02 10 00 04 00 00 c8 00 00 ac");
}

// One row: the commands sent to a new device and the status they must leave. The status bytes are,
// in order, display mode, main source, second source, PIP waiting, Text waiting, a byte that stays
// 0 in these rows, and the two signal flags.
struct StateCase {
  const char* name;
  std::vector<DeviceFrame> commands;
  std::vector<std::uint8_t> status;  // status reply bytes 3 to 10
};

// A source command acts on the picture the current mode is changing: in Cut and Fade it replaces
// byte 4, in PIP, POP and Text byte 5. Entering PIP or Text raises its waiting flag, and choosing
// a source clears it. So PIP followed by DVI goes from 2, 0, 1, 1 to 2, 0, 5, 0. The second source
// outlives a mode change, as the step from POP back to PIP shows with its 5.
TEST(SimDevice, PictureCommandsShowInTheNextStatus) {
  const StateCase cases[] = {
      {"start: Cut of V1, V2 second", {}, {0, 0, 1, 0, 0, 0, 1, 1}},
      {"source in Cut is the picture",
       {SelectSource(1, SourceCode::HDMI)},
       {0, 6, 1, 0, 0, 0, 1, 1}},
      {"source in Fade is the picture",
       {SetDisplayMode(1, DisplayMode::Fade), SelectSource(1, SourceCode::VGA)},
       {1, 4, 1, 0, 0, 0, 1, 1}},
      {"PIP opens waiting for its source",
       {SetDisplayMode(1, DisplayMode::PIP)},
       {2, 0, 1, 1, 0, 0, 1, 1}},
      {"source in PIP fills the PIP window",
       {SetDisplayMode(1, DisplayMode::PIP), SelectSource(1, SourceCode::DVI)},
       {2, 0, 5, 0, 0, 0, 1, 1}},
      {"PIP again while in PIP keeps the window",
       {SetDisplayMode(1, DisplayMode::PIP), SelectSource(1, SourceCode::DVI),
        SetDisplayMode(1, DisplayMode::PIP)},
       {2, 0, 5, 0, 0, 0, 1, 1}},
      {"PIP entered from POP opens anew",
       {SetDisplayMode(1, DisplayMode::PIP), SelectSource(1, SourceCode::DVI),
        SetDisplayMode(1, DisplayMode::POP), SetDisplayMode(1, DisplayMode::PIP)},
       {2, 0, 5, 1, 0, 0, 1, 1}},
      {"Text opens waiting for its source",
       {SetDisplayMode(1, DisplayMode::Text)},
       {4, 0, 1, 0, 1, 0, 1, 1}},
      {"source in Text fills the text",
       {SetDisplayMode(1, DisplayMode::Text), SelectSource(1, SourceCode::SDI)},
       {4, 0, 7, 0, 0, 0, 1, 1}},
      {"source in POP is the right picture",
       {SetDisplayMode(1, DisplayMode::PIP), SelectSource(1, SourceCode::HDMI),
        SetDisplayMode(1, DisplayMode::POP), SelectSource(1, SourceCode::DP)},
       {3, 0, 2, 0, 0, 0, 1, 1}},
      {"display mode 5 changes nothing",
       {CommandFrame(1, command::kSetDisplayMode, 5)},
       {0, 0, 1, 0, 0, 0, 1, 1}},
      {"source code 3 is no source", {CommandFrame(1, 17)}, {0, 0, 1, 0, 0, 0, 1, 1}},
  };
  for (const StateCase& c : cases) {
    SCOPED_TRACE(c.name);
    SimDevice device;
    SendEchoed(device, c.commands);
    const DeviceFrame status = Reply(device, StatusQuery(1));
    // The end is exclusive, so this takes the eight bytes 3 to 10. The check byte lies outside the
    // slice and is tested on its own.
    EXPECT_EQ(std::vector<std::uint8_t>(status.begin() + 3, status.begin() + 11), c.status);
    EXPECT_TRUE(HasValidCheck(status));
  }
}

// The flags are 1 for a source with a signal and 0 for one without, whichever source the device is
// reporting in that place.
struct SignalCase {
  const char* name;
  std::vector<DeviceFrame> commands;
  std::uint8_t main_flag;    // status byte 9
  std::uint8_t second_flag;  // status byte 10
};

// The second flag does not always describe the second source. After Cut to VGA the second source
// is still V2, which has a signal, yet both flags are 0 because both tell of VGA. With V1 in Cut
// and HDMI left over from PIP the flags are 1 and 0, each for its own source.
TEST(SimDevice, SignalFlagsFollowThePictures) {
  DeviceSettings no_vga_no_hdmi;
  // signal_present is indexed by source code, not by the order in which sources are listed.
  no_vga_no_hdmi.signal_present[static_cast<std::size_t>(SourceCode::VGA)] = false;
  no_vga_no_hdmi.signal_present[static_cast<std::size_t>(SourceCode::HDMI)] = false;
  const SignalCase cases[] = {
      {"both present", {}, 1, 1},
      {"Cut of VGA reports VGA in both flags", {SelectSource(1, SourceCode::VGA)}, 0, 0},
      {"Fade of VGA reports VGA in both flags",
       {SetDisplayMode(1, DisplayMode::Fade), SelectSource(1, SourceCode::VGA)},
       0,
       0},
      {"PIP over VGA reports the window's own flag",
       {SelectSource(1, SourceCode::VGA), SetDisplayMode(1, DisplayMode::PIP),
        SelectSource(1, SourceCode::V2)},
       0,
       1},
      {"Cut of V1 reports the second source as it is",
       {SetDisplayMode(1, DisplayMode::PIP), SelectSource(1, SourceCode::HDMI),
        SetDisplayMode(1, DisplayMode::Cut)},
       1,
       0},
  };
  for (const SignalCase& c : cases) {
    SCOPED_TRACE(c.name);
    SimDevice device(no_vga_no_hdmi);
    SendEchoed(device, c.commands);
    const DeviceFrame status = Reply(device, StatusQuery(1));
    EXPECT_EQ(status[9], c.main_flag);
    EXPECT_EQ(status[10], c.second_flag);
  }
}

struct IdentityCase {
  const char* name;
  std::vector<DeviceFrame> commands;
  std::uint8_t brightness_byte;  // identity byte 4
  std::uint8_t mosaic_mode;      // identity byte 5
};

// Identity byte 4 carries twice the brightness level, so level 12 reads 24 and the top level 16
// reads 32. A raw parameter of 7 is halved to level 3 and reads back as 6. Parameter 33 lies above
// 32 and is echoed but not taken, which leaves the 6 from level 3 set just before it.
TEST(SimDevice, BrightnessAndMosaicShowInTheNextIdentity) {
  const IdentityCase cases[] = {
      {"start: level 8, Mode0", {}, 16, 0},
      {"level 12", {SetBrightness(1, 12)}, 24, 0},
      {"level 0", {SetBrightness(1, 0)}, 0, 0},
      {"level 16", {SetBrightness(1, 16)}, 32, 0},
      {"odd parameter rounds down", {CommandFrame(1, command::kSetBrightness, 7)}, 6, 0},
      {"parameter 33 is out of range",
       {SetBrightness(1, 3), CommandFrame(1, command::kSetBrightness, 33)},
       6,
       0},
      {"Mode1", {SetMosaicMode(1, 1)}, 16, 1},
      {"Mode2 then Mode0", {SetMosaicMode(1, 2), SetMosaicMode(1, 0)}, 16, 0},
      {"Mode2", {SetMosaicMode(1, 2)}, 16, 2},
  };
  for (const IdentityCase& c : cases) {
    SCOPED_TRACE(c.name);
    SimDevice device;
    SendEchoed(device, c.commands);
    const DeviceFrame identity = Reply(device, IdentityQuery(1));
    EXPECT_EQ(identity[4], c.brightness_byte);
    EXPECT_EQ(identity[5], c.mosaic_mode);
  }
}

// The reply already carries the new id, both in the id byte and in the first data byte. These two
// cancel in the XOR, so the check byte is 0x59, from 0x7a and 0x23, for id 5 and id 200 alike.
TEST(SimDevice, NewIdIsAnsweredWithHashAndIsTheOnlyOneServedAfter) {
  SimDevice device({.id = 3});
  EXPECT_EQ(HexBytes(Reply(device, SetDeviceId(5))), "7a 05 23 05 00 00 00 00 00 00 00 00 59");
  // The old id stops working with the reply itself; no restart or confirmation lies between.
  EXPECT_EQ(device.Answer(StatusQuery(3)), std::nullopt);
  EXPECT_EQ(Reply(device, StatusQuery(5))[1], 5);

  // Addressed to its own id the device follows the reply it gives.
  EXPECT_EQ(HexBytes(Reply(device, Request(5, command::kSetDeviceId, {200}))),
            "7a c8 23 c8 00 00 00 00 00 00 00 00 59");
  EXPECT_EQ(device.Answer(StatusQuery(5)), std::nullopt);
  EXPECT_EQ(Reply(device, IdentityQuery(200))[1], 200);

  // 0 is not an id.
  EXPECT_EQ(device.Answer(SetDeviceId(0)), std::nullopt);
  EXPECT_EQ(Reply(device, StatusQuery(200))[1], 200);
}

TEST(SimDevice, FramesNotForTheDeviceGetNoAnswer) {
  DeviceFrame bad_check = StatusQuery(1);
  // Flips a single bit, so the rest of the frame is still a proper status query for this device.
  bad_check[kCheckByte] ^= 0x01;
  DeviceFrame bad_start = StatusQuery(1);
  bad_start[0] = 0x7B;
  // The check covers the start byte as well. Without a new check byte the frame would be wrong in
  // two ways and the row would not show that the start byte matters.
  bad_start = WithCheck(bad_start);
  const struct {
    const char* name;
    DeviceFrame request;
  } cases[] = {
      {"other id", StatusQuery(2)},
      {"id 0 status", StatusQuery(0)},
      {"id 0 brightness", SetBrightness(0, 4)},
      {"wrong check byte", bad_check},
      {"no start byte", bad_start},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SimDevice device;
    // Accepts and Answer have to agree: a frame that is not accepted gets no reply. The brightness
    // row would leave 8 in identity byte 4 if it were obeyed, and the reading of 16 below shows it
    // was not.
    EXPECT_FALSE(device.Accepts(c.request));
    EXPECT_EQ(device.Answer(c.request), std::nullopt);
    // Nothing it ignored changed it.
    EXPECT_EQ(Reply(device, IdentityQuery(1))[4], 16);
  }
}

// Codes and channels the device has no use for still get a reply, the request itself. Window reads
// run from 159 to 174 for input channels 1 to 16 and from 223 to 238 for output, so 158, 175 and
// 239 fall just outside.
TEST(SimDevice, CommandsWithoutMeaningAreEchoed) {
  const DeviceFrame requests[] = {
      HandshakeCommand(1),
      Request(1, 17),                          // source code 3
      Request(1, 114, {1, 0, 0, 0x12, 0x34}),  // between two geometry set codes
      Request(1, 158, {0}),                    // window read of channel 0
      Request(1, 175, {0}),                    // channel 17
      Request(1, 239, {0}),                    // channel 17 of the output side
      Request(1, 0xFF, {1, 2, 3, 4, 5, 6, 7, 8, 9}),
  };
  for (const DeviceFrame& request : requests) {
    SimDevice device;
    EXPECT_EQ(Reply(device, request), request) << HexBytes(request);
  }
}

// The nine data bytes are 0xff. Being an odd number of them they leave one 0xff in the XOR: 0x7a,
// 0x04 and 0x41 give 0x3f, and with 0xff that makes c0.
TEST(SimDevice, BusyReplyNamesTheCommand) {
  SimDevice device({.id = 4});
  EXPECT_EQ(HexBytes(device.BusyReply(SetBrightness(4, 3))),
            "7a 04 41 ff ff ff ff ff ff ff ff ff c0");
}

struct GeometryCase {
  const char* name;
  DeviceFrame set;
  DeviceFrame read;
  const char* reply;
};

// A reply holds the mode in byte 3, then horizontal start, vertical start, width and height, two
// bytes each with the low byte first. Width 1280 comes back as 00 05 beside the default height 38
// 04, which is 1080. Output starts keep the offset they travel with, 32 across and 8 down, so an
// untouched output window shows 20 00 08 00 and a set value of 0 stands for -32.
TEST(SimDevice, GeometrySetIsReadBackRawAndLittleEndian) {
  const GeometryCase cases[] = {
      {"input width of channel 3 in Mode1", GeometrySet(command::kSetInputWidth, 3, 1, 1280),
       Request(1, 161, {1}), "7a 01 a1 01 00 00 00 00 00 05 38 04 e2"},
      {"input starts", GeometrySet(command::kSetInputHStart, 1, 0, 0x0102), Request(1, 159, {0}),
       "7a 01 9f 00 02 01 00 00 80 07 38 04 5c"},
      {"input vertical start and height", GeometrySet(command::kSetInputVStart, 12, 2, 640),
       Request(1, 170, {2}), "7a 01 aa 02 00 00 80 02 80 07 38 04 ea"},
      {"output start of -32 travels as 0", GeometrySet(command::kSetOutputHStart, 16, 2, 0),
       Request(1, 238, {2}), "7a 01 ee 02 00 00 08 00 80 07 38 04 24"},
      {"output vertical start keeps its offset", GeometrySet(command::kSetOutputVStart, 1, 0, 108),
       Request(1, 223, {0}), "7a 01 df 00 20 00 6c 00 80 07 38 04 53"},
      {"output size", GeometrySet(command::kSetOutputHeight, 5, 1, 0x0300), Request(1, 227, {1}),
       "7a 01 e3 01 20 00 08 00 80 07 00 03 35"},
      {"output width", GeometrySet(command::kSetOutputWidth, 5, 1, 960), Request(1, 227, {1}),
       "7a 01 e3 01 20 00 08 00 c0 03 38 04 4e"},
  };
  for (const GeometryCase& c : cases) {
    SCOPED_TRACE(c.name);
    SimDevice device;
    SendEchoed(device, {c.set});
    EXPECT_EQ(HexBytes(Reply(device, c.read)), c.reply);
    // The same channel in another mode, and the channel beside it, keep their defaults.
    DeviceFrame other_mode = c.read;
    // Wraps within the three modes, so mode 2 is compared with mode 0 and not with an invalid mode
    // 3.
    other_mode[3] = (other_mode[3] + 1) % kMosaicModes;
    DeviceFrame other_channel = c.read;
    // Codes 159 and 223 belong to channel 1, so their neighbour is the next code up; the others
    // step down. Either way the code stays a read of the same side.
    other_channel[2] = c.read[2] == 159 || c.read[2] == 223 ? c.read[2] + 1 : c.read[2] - 1;
    // Both copies were edited after they were sealed and need a new check byte, or the device
    // would not answer them.
    for (const DeviceFrame& untouched : {WithCheck(other_mode), WithCheck(other_channel)}) {
      SimDevice fresh;
      EXPECT_EQ(Reply(device, untouched), Reply(fresh, untouched)) << HexBytes(untouched);
    }
  }
}

// An echo alone does not prove that a set was refused, since a good set is echoed too. The reads
// compare the device with an untouched one, at channel 1 in each mode and at channel 16, the ends
// next to the invalid channels 0 and 17.
TEST(SimDevice, GeometryOfBadChannelOrModeIsEchoedAndNotStored) {
  const DeviceFrame sets[] = {
      GeometrySet(command::kSetInputWidth, 0, 0, 500),
      GeometrySet(command::kSetInputWidth, 17, 0, 500),
      GeometrySet(command::kSetInputWidth, 1, 3, 500),
  };
  const DeviceFrame read_every_mode[] = {Request(1, 159, {0}), Request(1, 159, {1}),
                                         Request(1, 159, {2}), Request(1, 174, {0})};
  for (const DeviceFrame& set : sets) {
    SCOPED_TRACE(HexBytes(set));
    SimDevice device;
    SimDevice fresh;
    SendEchoed(device, {set});
    for (const DeviceFrame& read : read_every_mode) {
      EXPECT_EQ(Reply(device, read), Reply(fresh, read));
    }
  }
  SimDevice device;
  const DeviceFrame read_of_mode_3 = Request(1, 159, {3});
  EXPECT_EQ(Reply(device, read_of_mode_3), read_of_mode_3);
}

// An untouched window covers the output resolution, low byte first: 40 06 b0 04 is 1600 by 1200.
// Code 9 gets 1024 by 768, the same as code 0.
TEST(SimDevice, DefaultWindowsFollowTheResolution) {
  const struct {
    std::uint8_t code;
    const char* input;
    const char* output;
  } cases[] = {
      {0, "00 00 00 00 00 04 00 03", "20 00 08 00 00 04 00 03"},
      {1, "00 00 00 00 00 04 00 03", "20 00 08 00 00 04 00 03"},
      {3, "00 00 00 00 00 05 00 04", "20 00 08 00 00 05 00 04"},
      {4, "00 00 00 00 40 06 b0 04", "20 00 08 00 40 06 b0 04"},
      {6, "00 00 00 00 80 07 38 04", "20 00 08 00 80 07 38 04"},
      {9, "00 00 00 00 00 04 00 03", "20 00 08 00 00 04 00 03"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.code));
    SimDevice device({.resolution_code = c.code});
    // Code 174 is input channel 16 and code 223 output channel 1, so both ends of the channel
    // range and two modes are covered.
    const DeviceFrame input = Reply(device, Request(1, 159 + 15, {2}));
    const DeviceFrame output = Reply(device, Request(1, 223, {1}));
    // Leaves out the start byte, id, code and mode in front and the check byte behind, which keeps
    // just the four window values.
    EXPECT_EQ(HexBytes(std::span(input).subspan(4, 8)), c.input);
    EXPECT_EQ(HexBytes(std::span(output).subspan(4, 8)), c.output);
  }
}

}  // namespace
}  // namespace tarvik::sim
