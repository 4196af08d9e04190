/*
 * Feeds request frames to a SimResponder and checks the bytes that come back under different
 * ReplyFaults. Two helpers reduce each answer to a word, so that a row of words describes a whole
 * conversation; the other tests look at the bytes. Faults are picked by counting frames, so the
 * order of the Respond calls in a test decides which request is hit. Brightness and id are read
 * back through later queries, which move the count too when the device accepts them.
 */
#include "tools/tarvik-sim/sim_responder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "link/commands.h"

namespace tarvik::sim {
namespace {

std::vector<std::uint8_t> Bytes(const DeviceFrame& frame) {
  return {frame.begin(), frame.end()};
}

// What happened to each request: "reply", "busy", "twice", "none" or "other".
std::string Outcome(const DeviceFrame& request, const std::vector<std::uint8_t>& bytes) {
  if (bytes.empty()) return "none";
  if (bytes.size() == 2 * kFrameSize && bytes[0] == kFrameStart &&
      std::equal(bytes.begin(), bytes.begin() + kFrameSize, bytes.begin() + kFrameSize)) {
    return "twice";
  }
  // Must come before the test for "reply": a busy answer is also one full frame, and would pass as
  // a reply if it begins with kFrameStart. It repeats byte 2 of the request and has 0xFF in bytes
  // 3 and 11.
  if (bytes.size() == kFrameSize && bytes[2] == request[2] && bytes[3] == 0xFF &&
      bytes[11] == 0xFF) {
    return "busy";
  }
  return bytes.size() == kFrameSize && bytes[0] == kFrameStart ? "reply" : "other";
}

std::vector<std::string> Outcomes(SimResponder& responder,
                                  const std::vector<DeviceFrame>& requests) {
  std::vector<std::string> outcomes;
  for (const DeviceFrame& request : requests) {
    outcomes.push_back(Outcome(request, responder.Respond(request)));
  }
  return outcomes;
}

// Six of the eight requests count, those at positions 1, 3, 4, 6, 7 and 8. With busy_every = 3 the
// third and sixth of them are hit, so "busy" stands at positions 4 and 8.
TEST(SimResponder, CountsOnlyFramesTheDeviceAccepts) {
  // Frames for another device come between, and do not move the count.
  const std::vector<DeviceFrame> requests = {
      StatusQuery(1), StatusQuery(2), IdentityQuery(1), StatusQuery(1),
      StatusQuery(7), StatusQuery(1), IdentityQuery(1), StatusQuery(1),
  };
  // With busy_every = 2 and drop_every = 4, counts 2 and 6 are busy, while count 4 matches both
  // faults and is dropped.
  const struct {
    const char* name;
    ReplyFaults faults;
    std::vector<std::string> outcomes;
  } cases[] = {
      {"no faults", {}, {"reply", "none", "reply", "reply", "none", "reply", "reply", "reply"}},
      {"busy every 3",
       {.busy_every = 3},
       {"reply", "none", "reply", "busy", "none", "reply", "reply", "busy"}},
      {"drop every 2",
       {.drop_every = 2},
       {"reply", "none", "none", "reply", "none", "none", "reply", "none"}},
      {"a dropped frame is not also busy",
       {.busy_every = 2, .drop_every = 4},
       {"reply", "none", "busy", "reply", "none", "none", "reply", "busy"}},
      {"busy every frame",
       {.busy_every = 1},
       {"busy", "none", "busy", "busy", "none", "busy", "busy", "busy"}},
      {"twice every 3",
       {.twice_every = 3},
       {"reply", "none", "reply", "twice", "none", "reply", "reply", "twice"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SimResponder responder({}, c.faults);
    EXPECT_EQ(Outcomes(responder, requests), c.outcomes);
  }
}

TEST(SimResponder, BusyAndDroppedCommandsAreNotCarriedOut) {
  for (const ReplyFaults faults : {ReplyFaults{.busy_every = 3}, ReplyFaults{.drop_every = 3}}) {
    SimResponder responder({}, faults);
    responder.Respond(StatusQuery(1));
    responder.Respond(StatusQuery(1));
    responder.Respond(SetBrightness(1, 3));  // third: hit by the fault
    const std::vector<std::uint8_t> identity = responder.Respond(IdentityQuery(1));
    ASSERT_EQ(identity.size(), kFrameSize);
    EXPECT_EQ(identity[4], 16) << "brightness untouched";

    responder.Respond(StatusQuery(1));
    responder.Respond(SetDeviceId(9));  // sixth: hit by the fault
    // Id 9 gets no answer and is not counted, so the next status query is the seventh and clear of
    // the fault.
    EXPECT_TRUE(responder.Respond(StatusQuery(9)).empty());
    const std::vector<std::uint8_t> status = responder.Respond(StatusQuery(1));
    ASSERT_EQ(status.size(), kFrameSize);
    EXPECT_EQ(status[1], 1) << "id untouched";
  }
}

TEST(SimResponder, StrayByteGoesBeforeTheReply) {
  SimResponder responder({}, {.stray_byte = true});
  std::vector<std::uint8_t> expected = {0x00};
  const DeviceFrame status = *SimDevice().Answer(StatusQuery(1));
  expected.insert(expected.end(), status.begin(), status.end());
  EXPECT_EQ(responder.Respond(StatusQuery(1)), expected);
}

TEST(SimResponder, BadCheckSpoilsOnlyTheCheckByte) {
  // With busy_every = 2 the first request gets a normal reply and the second a busy one, so both
  // kinds are checked for a spoiled check byte beside an intact id and kind.
  SimResponder responder({}, {.bad_check = true, .busy_every = 2});
  for (const DeviceFrame& request : {StatusQuery(1), SetBrightness(1, 4)}) {
    const std::vector<std::uint8_t> bytes = responder.Respond(request);
    ASSERT_EQ(bytes.size(), kFrameSize);
    DeviceFrame reply;
    std::copy(bytes.begin(), bytes.end(), reply.begin());
    EXPECT_FALSE(HasValidCheck(reply)) << HexBytes(reply);
    EXPECT_EQ(reply[1], 1);
    EXPECT_EQ(reply[2], request[2]);
  }
}

TEST(SimResponder, SilenceHearsNothingUntilToggledOff) {
  SimResponder responder({}, {.silent = true, .drop_every = 2});
  EXPECT_TRUE(responder.silent());
  EXPECT_TRUE(responder.Respond(SetBrightness(1, 2)).empty());
  EXPECT_TRUE(responder.Respond(StatusQuery(1)).empty());

  responder.ToggleSilence();
  EXPECT_FALSE(responder.silent());
  // The frames heard in silence were not counted: the first one now is answered.
  const std::vector<std::uint8_t> identity = responder.Respond(IdentityQuery(1));
  ASSERT_EQ(identity.size(), kFrameSize);
  EXPECT_EQ(identity[4], 16) << "brightness sent in silence was not taken";
  EXPECT_TRUE(responder.Respond(IdentityQuery(1)).empty()) << "second one is dropped";

  responder.ToggleSilence();
  // This would be the third counted frame since silence ended, which drop_every = 2 leaves alone,
  // so the empty answer comes from the silence.
  EXPECT_TRUE(responder.Respond(StatusQuery(1)).empty());
}

TEST(SimResponder, AnswersAreTheDevicesOwn) {
  SimResponder responder({.id = 4, .model = 3}, {});
  SimDevice device({.id = 4, .model = 3});
  // Both sides start equal and get the same requests in the same order, so their states stay in
  // step. StatusQuery(6) needs SetDeviceId(6) before it, and each request must be one the device
  // answers, because the result is dereferenced.
  for (const DeviceFrame& request : {SelectSource(4, SourceCode::DVI), StatusQuery(4),
                                     IdentityQuery(4), SetDeviceId(6), StatusQuery(6)}) {
    EXPECT_EQ(responder.Respond(request), Bytes(*device.Answer(request))) << HexBytes(request);
  }
}

}  // namespace
}  // namespace tarvik::sim
