#include "link/transact.h"

#include <gtest/gtest.h>

#include "link/commands.h"
#include "tests/support/scripted_port.h"
#include "tests/support/virtual_clock.h"

namespace tarvik {
namespace {

using testing::ReplyBytes;
using testing::ScriptedPort;
using testing::VirtualClock;

class TransactTest : public ::testing::Test {
 protected:
  VirtualClock clock{1'000'000};
  ScriptedPort port{clock};
  std::atomic<std::uint8_t> device_id{1};
  Link link{port, clock, device_id};

  // Deliver these chunks at the given delays after every request.
  void AnswerWith(std::vector<std::pair<std::int64_t, std::vector<std::uint8_t>>> chunks) {
    port.SetResponder([chunks](ScriptedPort& p, const DeviceFrame&) {
      for (const auto& [delay, bytes] : chunks)
        p.DeliverIn(delay, bytes);
    });
  }
};

TEST_F(TransactTest, PacingWithoutReplyFollowsTheTimeout) {
  struct Case {
    std::int32_t timeout_ms;
    int attempts;
  };
  const Case cases[] = {{1000, 5}, {3000, 15}, {4000, 20}, {6000, 30}, {10000, 50},
                        {399, 1},  {199, 0},   {0, 0},     {-200, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.timeout_ms);
    VirtualClock fresh;
    ScriptedPort silent(fresh);
    Link silent_link{silent, fresh, device_id};
    DeviceFrame reply{};
    reply.fill(0xAB);
    EXPECT_EQ(Transact(silent_link, StatusQuery(1), reply, c.timeout_ms), TransactResult::NoReply);
    EXPECT_EQ(silent.Writes().size(), 1u);
    EXPECT_EQ(silent.ReadCalls(), c.attempts);
    EXPECT_EQ(fresh.SleptMs(), 300 + 200 * c.attempts);
    for (std::uint8_t byte : reply)
      EXPECT_EQ(byte, 0xAB) << "reply buffer written on failure";
  }
}

TEST_F(TransactTest, ReplyArrivingBeforeTheFirstPollIsTakenAfter500Ms) {
  const auto status = ReplyBytes(1, 0, {0, 6, 1, 0, 0, 0, 1, 1});
  AnswerWith({{15, status}});
  DeviceFrame reply{};
  EXPECT_EQ(Transact(link, StatusQuery(1), reply, timeout::kPoll), TransactResult::Replied);
  EXPECT_EQ(std::vector<std::uint8_t>(reply.begin(), reply.end()), status);
  EXPECT_TRUE(IsValidReply(TransactResult::Replied, reply));
  EXPECT_EQ(port.ReadCalls(), 1);
  EXPECT_EQ(clock.SleptMs(), 500);
}

TEST_F(TransactTest, ReplyInTwoPiecesIsAssembledInOrder) {
  const auto status = ReplyBytes(1, 0, {1, 2, 3, 4, 5, 6, 7, 8, 9});
  AnswerWith(
      {{10, {status.begin(), status.begin() + 5}}, {400, {status.begin() + 5, status.end()}}});
  DeviceFrame reply{};
  EXPECT_EQ(Transact(link, StatusQuery(1), reply, timeout::kPoll), TransactResult::Replied);
  EXPECT_EQ(std::vector<std::uint8_t>(reply.begin(), reply.end()), status);
  EXPECT_EQ(port.Reads(), 2);
  EXPECT_EQ(clock.SleptMs(), 300 + 200 + 200);
}

TEST_F(TransactTest, MalformedRepliesEndWithNoReplyAfterAllAttempts) {
  const auto good = ReplyBytes(1, 0);
  std::vector<std::uint8_t> stray_in_front{0x00};
  stray_in_front.insert(stray_in_front.end(), good.begin(), good.end());
  std::vector<std::uint8_t> wrong_start = good;
  wrong_start[0] = 0x7B;
  const std::vector<std::uint8_t> too_short(good.begin(), good.begin() + 12);
  // Pieces that together pass 13 bytes: the count never returns to 13.
  const std::vector<std::uint8_t> ten(good.begin(), good.begin() + 10);

  struct Case {
    const char* name;
    std::vector<std::pair<std::int64_t, std::vector<std::uint8_t>>> chunks;
  };
  const Case cases[] = {
      {"stray byte before a whole reply", {{10, stray_in_front}}},
      {"first byte not 0x7A", {{10, wrong_start}}},
      {"twelve bytes only", {{10, too_short}}},
      {"ten bytes, then a whole reply", {{10, ten}, {400, good}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    VirtualClock fresh;
    ScriptedPort scripted(fresh);
    scripted.SetResponder([&c](ScriptedPort& p, const DeviceFrame&) {
      for (const auto& [delay, bytes] : c.chunks)
        p.DeliverIn(delay, bytes);
    });
    Link scripted_link{scripted, fresh, device_id};
    DeviceFrame reply{};
    EXPECT_EQ(Transact(scripted_link, StatusQuery(1), reply, timeout::kPoll),
              TransactResult::NoReply);
    EXPECT_EQ(scripted.ReadCalls(), 5);
    EXPECT_EQ(fresh.SleptMs(), 1300);
    EXPECT_EQ(reply, DeviceFrame{});
  }
}

TEST_F(TransactTest, WrongCheckByteIsStillAReplyForTheCallerToReject) {
  auto reply_bytes = ReplyBytes(1, 0);
  reply_bytes[12] ^= 0xFF;
  AnswerWith({{10, reply_bytes}});
  DeviceFrame reply{};
  const TransactResult result = Transact(link, StatusQuery(1), reply, timeout::kPoll);
  EXPECT_EQ(result, TransactResult::Replied);
  EXPECT_FALSE(IsValidReply(result, reply));
}

TEST_F(TransactTest, HashReplyMovesTheLinkToTheNewDeviceId) {
  device_id = 3;
  // Whatever its check byte says: the id is followed before any caller tests it.
  auto answer = ReplyBytes(5, command::kSetDeviceId, {7});
  answer[12] = 0x00;
  AnswerWith({{10, answer}});
  DeviceFrame reply{};
  EXPECT_EQ(Transact(link, SetDeviceId(7), reply, timeout::kCommand), TransactResult::Replied);
  EXPECT_EQ(device_id.load(), 7);
  const auto writes = port.Writes();
  ASSERT_EQ(writes.size(), 1u);
  EXPECT_EQ(writes[0].frame[1], 0x00);
  EXPECT_EQ(writes[0].frame[3], 0x07);
}

TEST_F(TransactTest, OtherRepliesLeaveTheDeviceIdAlone) {
  device_id = 3;
  AnswerWith({{10, ReplyBytes(3, 0, {0x23, 0x09})}});
  DeviceFrame reply{};
  EXPECT_EQ(Transact(link, StatusQuery(3), reply, timeout::kPoll), TransactResult::Replied);
  EXPECT_EQ(device_id.load(), 3);
}

TEST_F(TransactTest, ClosedPortIsNotWrittenAndNothingIsRead) {
  port.SetOpen(false);
  DeviceFrame reply{};
  EXPECT_EQ(Transact(link, StatusQuery(1), reply, timeout::kPoll), TransactResult::NotWritten);
  EXPECT_EQ(port.ReadCalls(), 0);
  EXPECT_EQ(clock.SleptMs(), 300);
}

TEST_F(TransactTest, TheWireCarriesTheComputedCheckByte) {
  DeviceFrame request = SetDisplayMode(1, DisplayMode::Fade);
  request[12] = 0x99;
  DeviceFrame reply{};
  Transact(link, request, reply, 0);
  const auto writes = port.Writes();
  ASSERT_EQ(writes.size(), 1u);
  EXPECT_EQ(writes[0].frame[12], 0x55);
}

}  // namespace
}  // namespace tarvik
