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

// Members are initialised in the order they are declared: the clock must come before the port
// built on it, and the link last, since it is built from the other three.
class TransactTest : public ::testing::Test {
 protected:
  VirtualClock clock{1'000'000};
  ScriptedPort port{clock};
  std::atomic<std::uint8_t> device_id{1};
  Link link{port, clock, device_id};

  // Deliver these chunks at the given delays after every request.
  void AnswerWith(std::vector<std::pair<std::int64_t, std::vector<std::uint8_t>>> chunks) {
    // The list is captured by value because the responder runs later, inside Transact, when this
    // parameter no longer exists.
    port.SetResponder([chunks](ScriptedPort& p, const DeviceFrame&) {
      for (const auto& [delay, bytes] : chunks)
        p.DeliverIn(delay, bytes);
    });
  }
};

// The time-out buys whole polls of 200 ms: 1000 gives 5, 399 gives 1 and 199 none, and a negative
// one counts as none. The pause after the write is paid in every case, so 1000 ms of time-out
// costs 1300 ms.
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
    // A filler no reply here would contain makes any write to the buffer visible, which a zeroed
    // buffer could hide.
    reply.fill(0xAB);
    EXPECT_EQ(Transact(silent_link, StatusQuery(1), reply, c.timeout_ms), TransactResult::NoReply);
    EXPECT_EQ(silent.Writes().size(), 1u);
    EXPECT_EQ(silent.ReadCalls(), c.attempts);
    EXPECT_EQ(fresh.SleptMs(), 300 + 200 * c.attempts);
    // Waited for in full: a reply that comes later still is the device's fault.
    EXPECT_TRUE(silent.Abandoned().empty());
    for (std::uint8_t byte : reply)
      EXPECT_EQ(byte, 0xAB) << "reply buffer written on failure";
  }
}

// The bytes are there at 15 ms, but the first read comes at 300 ms and its poll still sleeps its
// 200 ms before the exchange returns: one read, 500 ms.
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
  // The read at 300 ms finds the first 5 bytes and the one at 500 ms the other 8. The sleep that
  // ends the second poll brings the total to 700 ms.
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
  // This also makes the check byte wrong, but Transact does not test that one, so the start byte
  // alone causes the refusal.
  wrong_start[0] = 0x7B;
  const std::vector<std::uint8_t> too_short(good.begin(), good.begin() + 12);
  // Pieces that together pass 13 bytes: the count never returns to 13.
  const std::vector<std::uint8_t> ten(good.begin(), good.begin() + 10);

  struct Case {
    const char* name;
    std::vector<std::pair<std::int64_t, std::vector<std::uint8_t>>> chunks;
  };
  // Only a count of exactly 13 with 0x7A in front ends the wait. The stray byte leads to 14, the
  // short reply stays at 12, and ten bytes plus a whole reply make 23, so every case uses up its
  // five polls.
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
  // Inverting the byte makes it differ from the right value whatever that was. Transact looks at
  // length and first byte only, so callers must pass its result and the frame to IsValidReply
  // before using the data.
  reply_bytes[12] ^= 0xFF;
  AnswerWith({{10, reply_bytes}});
  DeviceFrame reply{};
  const TransactResult result = Transact(link, StatusQuery(1), reply, timeout::kPoll);
  EXPECT_EQ(result, TransactResult::Replied);
  EXPECT_FALSE(IsValidReply(result, reply));
}

// The new id is taken from data byte 3 of the reply, here 7, and not from byte 1, which says 5.
// The link held 3 before, so the final 7 can have come from nowhere else but the reply or the
// request.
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
  // The request goes out addressed to id 0 although the link holds 3.
  EXPECT_EQ(writes[0].frame[1], 0x00);
  EXPECT_EQ(writes[0].frame[3], 0x07);
}

TEST_F(TransactTest, OtherRepliesLeaveTheDeviceIdAlone) {
  device_id = 3;
  // The command byte is 0 and the 0x23 sits in data byte 3, followed by 9. Neither value may be
  // taken for a new id.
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
  // The pause is spent even when the write fails; only the polls are skipped.
  EXPECT_EQ(clock.SleptMs(), 300);
}

TEST_F(TransactTest, ALineThatHangsUpEndsTheExchangeAtOnce) {
  // The first read, at 300 ms, reports the hang-up, and none of the remaining polls or their
  // sleeps follow.
  port.SetResponder([](ScriptedPort& p, const DeviceFrame&) { p.HangUp(); });
  DeviceFrame reply{};
  EXPECT_EQ(Transact(link, StatusQuery(1), reply, timeout::kConnectIdentity),
            TransactResult::NoReply);
  EXPECT_EQ(port.ReadCalls(), 1);
  EXPECT_EQ(clock.SleptMs(), 300);
}

TEST_F(TransactTest, TheWireCarriesTheComputedCheckByte) {
  DeviceFrame request = SetDisplayMode(1, DisplayMode::Fade);
  request[12] = 0x99;
  DeviceFrame reply{};
  // A time-out of 0 leaves no polls, and the result is ignored because only the written frame
  // matters. The 0x99 put into byte 12 must have been replaced on the way out.
  Transact(link, request, reply, 0);
  const auto writes = port.Writes();
  ASSERT_EQ(writes.size(), 1u);
  EXPECT_EQ(writes[0].frame[12], 0x55);
}

// A reply that comes too late for its exchange, twice, or unasked must not be the next request's.
TEST_F(TransactTest, BytesWaitingBeforeTheRequestAreNeverItsReply) {
  const auto identity = ReplyBytes(1, command::kIdentityQuery, {5, 16});
  const auto status = ReplyBytes(1, command::kStatusQuery, {0, 6});
  std::vector<std::uint8_t> doubled = identity;
  doubled.insert(doubled.end(), identity.begin(), identity.end());
  struct Case {
    const char* name;
    std::vector<std::uint8_t> first_answer;  // to the identity query
    std::int64_t first_delay_ms;
    TransactResult first_result;
    int discarded;  // before the status query
  };
  std::vector<std::uint8_t> stray{0x00};
  stray.insert(stray.end(), identity.begin(), identity.end());
  // The late answer comes at 1500 ms, after the exchange gave up at 1300 ms, so all 13 bytes wait
  // for the next request. Of the doubled answer's 26 bytes the first exchange takes 13 and leaves
  // 13.
  const Case cases[] = {
      {"late by 1500 ms", identity, 1500, TransactResult::NoReply, 13},
      {"sent twice", doubled, 10, TransactResult::Replied, 13},
      // The 14 bytes spoil the identity exchange, which reads them all.
      {"stray byte before it", stray, 10, TransactResult::NoReply, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VirtualClock fresh;
    ScriptedPort scripted(fresh);
    scripted.SetResponder([&](ScriptedPort& p, const DeviceFrame& request) {
      // The answer depends on the command byte, so a status query that ends with the identity
      // bytes has taken a leftover.
      if (request[2] == command::kIdentityQuery) {
        p.DeliverIn(c.first_delay_ms, c.first_answer);
      } else {
        p.DeliverIn(10, status);
      }
    });
    Link scripted_link{scripted, fresh, device_id};
    DeviceFrame reply{};
    EXPECT_EQ(Transact(scripted_link, IdentityQuery(1), reply, timeout::kPoll), c.first_result);
    // The status query goes out after whatever is left of the first answer has come.
    fresh.Advance(1000);
    reply = {};
    ASSERT_EQ(Transact(scripted_link, StatusQuery(1), reply, timeout::kPoll),
              TransactResult::Replied);
    EXPECT_EQ(std::vector<std::uint8_t>(reply.begin(), reply.end()), status);
    EXPECT_EQ(scripted.Discarded(), c.discarded);
  }
}

// A '#' reply that came too late for its own exchange is thrown away with the rest, but the device
// answers to its new id from then on: the link follows it, and the trace says why.
TEST_F(TransactTest, AWholeHashReplyAmongTheDiscardedBytesMovesTheLink) {
  const auto hash = [](std::uint8_t id) { return ReplyBytes(id, command::kSetDeviceId, {id}); };
  const auto joined = [](std::vector<std::vector<std::uint8_t>> pieces) {
    std::vector<std::uint8_t> bytes;
    for (const auto& piece : pieces)
      bytes.insert(bytes.end(), piece.begin(), piece.end());
    return bytes;
  };
  auto bad_check = hash(7);
  bad_check[12] ^= 0x01;
  const auto hash_7 = hash(7);
  const auto status = ReplyBytes(3, command::kStatusQuery, {0, 6});
  const std::string noted_7 = "device id 7, from a '#' reply among the discarded bytes";
  struct Case {
    const char* name;
    std::vector<std::uint8_t> waiting;
    std::uint8_t device_id;
    std::vector<std::string> notes;
  };
  const Case cases[] = {
      {"alone", hash_7, 7, {noted_7}},
      {"after a stray byte and before a status reply",
       joined({{0x00}, hash_7, status}),
       7,
       {noted_7}},
      {"two of them: the later one counts",
       joined({hash(9), hash_7}),
       7,
       {"device id 9, from a '#' reply among the discarded bytes", noted_7}},
      // Among bytes of unknown boundaries only the check byte tells a frame from any 13 bytes.
      {"with a wrong check byte", bad_check, 3, {}},
      {"cut short", std::vector<std::uint8_t>(hash_7.begin(), hash_7.end() - 1), 3, {}},
      {"a reply of another kind", status, 3, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VirtualClock fresh;
    ScriptedPort scripted(fresh);
    scripted.Deliver(0, c.waiting);
    scripted.SetResponder([&](ScriptedPort& p, const DeviceFrame&) { p.DeliverIn(10, status); });
    std::atomic<std::uint8_t> id{3};
    DeviceFrame reply{};
    ASSERT_EQ(Transact(Link{scripted, fresh, id}, StatusQuery(3), reply, timeout::kPoll),
              TransactResult::Replied);
    EXPECT_EQ(std::vector<std::uint8_t>(reply.begin(), reply.end()), status);
    EXPECT_EQ(scripted.Discarded(), static_cast<int>(c.waiting.size()));
    EXPECT_EQ(id.load(), c.device_id);
    EXPECT_EQ(scripted.Notes(), c.notes);
  }
}

TEST_F(TransactTest, AReplyAtTheMomentOfTheWriteIsKept) {
  // Only what waited before the write goes: a device that answers at once is not cut off.
  const auto status = ReplyBytes(1, 0);
  // With a delay of 0 the bytes are readable as soon as the request is written. Discarding after
  // the write instead of before it would lose them.
  AnswerWith({{0, status}});
  DeviceFrame reply{};
  EXPECT_EQ(Transact(link, StatusQuery(1), reply, timeout::kPoll), TransactResult::Replied);
  EXPECT_EQ(port.Discarded(), 0);
}

// Virtual time whose n-th sleep brings a stop request, which cuts that sleep short.
class StoppingClock final : public Clock {
 public:
  StoppingClock(VirtualClock& time, std::stop_source& stop, int at)
      : time_(time), stop_(stop), at_(at) {}
  LocalDateTime Now() const override { return time_.Now(); }
  std::int64_t NowMilliseconds() const override { return time_.NowMilliseconds(); }
  bool SleepFor(std::int64_t ms, std::stop_token stop) override {
    // The stop is requested before the sleep is passed on, so that the sleep sees it in its token.
    // That works only if the token comes from this same source. Sleeps are counted from 1, so a
    // value of 0 never triggers here.
    if (++sleeps_ == at_) stop_.request_stop();
    return time_.SleepFor(ms, stop);
  }
  int sleeps() const { return sleeps_; }

 private:
  // Both references are borrowed: the clock and the stop source must outlive this object.
  VirtualClock& time_;
  std::stop_source& stop_;
  int at_;
  int sleeps_ = 0;
};

// The port is told how much of the reply is still to come: the next request's discarding of it
// is then expected.
TEST_F(TransactTest, StopCutsTheExchangeShortWithoutAReply) {
  const std::vector<std::uint8_t> whole = ReplyBytes(1, 0);
  const std::vector<std::uint8_t> five(whole.begin(), whole.begin() + 5);
  std::vector<std::uint8_t> stray_and_whole{0x00};
  stray_and_whole.insert(stray_and_whole.end(), whole.begin(), whole.end());
  struct Case {
    const char* name;
    int stop_after_sleeps;  // the stop comes during this many-th sleep (0: before the call)
    std::vector<std::uint8_t> arrived;  // there for the first poll
    TransactResult result;
    std::size_t written;
    std::vector<std::size_t> abandoned;  // what the port is told is still to come
  };
  // Sleep 1 is the pause after the write and sleep 4 ends the third poll. What is still to come is
  // 13 less the bytes read: 13 - 5 = 8, and with 14 bytes read it is 0, not a wrapped negative
  // number.
  const Case cases[] = {
      {"before the call", 0, {}, TransactResult::NotWritten, 0, {}},
      {"in the pause after the write", 1, {}, TransactResult::NoReply, 1, {13}},
      {"between two polls", 4, {}, TransactResult::NoReply, 1, {13}},
      {"between two polls, 5 bytes in", 4, five, TransactResult::NoReply, 1, {8}},
      {"between two polls, 14 bytes in", 4, stray_and_whole, TransactResult::NoReply, 1, {0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VirtualClock time;
    std::stop_source stop;
    if (c.stop_after_sleeps == 0) stop.request_stop();
    StoppingClock clock_with_stop(time, stop, c.stop_after_sleeps);
    ScriptedPort scripted(time);
    scripted.SetResponder(
        [&c](ScriptedPort& p, const DeviceFrame&) { p.DeliverIn(10, c.arrived); });
    DeviceFrame reply{};
    reply.fill(0xAB);
    EXPECT_EQ(Transact(Link{scripted, clock_with_stop, device_id}, StatusQuery(1), reply,
                       timeout::kConnectIdentity, stop.get_token()),
              c.result);
    EXPECT_EQ(scripted.Writes().size(), c.written);
    // No sleep after the one the stop cut short, and none of the 50 polls after it.
    EXPECT_EQ(clock_with_stop.sleeps(), c.stop_after_sleeps);
    // Bytes already read must not show up in the caller's buffer when the exchange is cut short.
    EXPECT_EQ(reply[0], 0xAB);
    EXPECT_EQ(scripted.Abandoned(), c.abandoned);
  }
}

// The reply is handed on the moment it is whole, before the pause after it; the wire sees the
// same frames at the same times with or without a reader, and the exchange still ends after that
// pause. A reply that never comes is handed to no one.
TEST_F(TransactTest, TheReplyIsReadBeforeThePauseAndTheWireKeepsItsTimes) {
  const auto status = ReplyBytes(1, command::kStatusQuery, {0, 6, 1, 0, 0, 0, 1, 1});
  struct Case {
    const char* name;
    std::vector<std::pair<std::int64_t, std::vector<std::uint8_t>>> chunks;
    std::int64_t whole_at_ms;  // after the write; -1: never
  };
  const Case cases[] = {
      {"at once", {{15, status}}, 300},
      {"in two pieces",
       {{10, {status.begin(), status.begin() + 5}}, {400, {status.begin() + 5, status.end()}}},
       500},
      {"never", {}, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Two exchanges in a row: the second write shows where the first one ended.
    // A reader that takes `reading_ms` of the pause after the reply moves nothing on the wire.
    const auto run = [&c, &status](bool with_reader, std::vector<std::int64_t>& read_at,
                                   std::int64_t reading_ms = 0) {
      VirtualClock time{1'000'000};
      ScriptedPort scripted(time);
      scripted.SetResponder([&c](ScriptedPort& p, const DeviceFrame&) {
        for (const auto& [delay, bytes] : c.chunks)
          p.DeliverIn(delay, bytes);
      });
      std::atomic<std::uint8_t> id{1};
      const ReplyRead reader = [&](const DeviceFrame& reply) {
        EXPECT_EQ(std::vector<std::uint8_t>(reply.begin(), reply.end()), status);
        read_at.push_back(time.NowMilliseconds() - 1'000'000);
        if (reading_ms > 0) time.SleepFor(reading_ms);
      };
      std::vector<std::int64_t> writes;
      for (int exchange = 0; exchange < 2; ++exchange) {
        DeviceFrame reply{};
        Transact(Link{scripted, time, id}, StatusQuery(1), reply, timeout::kPoll, {},
                 with_reader ? reader : ReplyRead{});
      }
      for (const ScriptedPort::Written& w : scripted.Writes())
        writes.push_back(w.at_ms - 1'000'000);
      writes.push_back(time.NowMilliseconds() - 1'000'000);
      return writes;
    };
    std::vector<std::int64_t> read_at;
    const std::vector<std::int64_t> without = run(false, read_at);
    const std::vector<std::int64_t> with = run(true, read_at);
    EXPECT_EQ(with, without);
    std::vector<std::int64_t> slow_read_at;
    EXPECT_EQ(run(true, slow_read_at, 150), without) << "a reader that takes its time";
    if (c.whole_at_ms < 0) {
      EXPECT_TRUE(read_at.empty());
      continue;
    }
    // The second exchange starts when the first has paused after its reply.
    ASSERT_EQ(with.size(), 3u);
    EXPECT_EQ(with[1], c.whole_at_ms + kPollIntervalMs);
    EXPECT_EQ(read_at, (std::vector<std::int64_t>{c.whole_at_ms, with[1] + c.whole_at_ms}));
  }
}

// The operator changed the id and the device's answer came after the command sender had given up
// on it (late, or the exchange stopped): the next poll goes out to the new id.
TEST_F(TransactTest, ALateAnswerToSetDeviceIdIsFollowedBeforeTheNextRequest) {
  for (const bool stopped : {false, true}) {
    SCOPED_TRACE(stopped ? "the exchange stopped" : "the answer late");
    VirtualClock time;
    ScriptedPort scripted(time);
    scripted.SetResponder([](ScriptedPort& p, const DeviceFrame& request) {
      if (request[2] == command::kSetDeviceId) {
        p.DeliverIn(6500, ReplyBytes(request[3], command::kSetDeviceId, {request[3]}));
      } else {
        p.DeliverIn(10, ReplyBytes(request[1], command::kStatusQuery));
      }
    });
    std::atomic<std::uint8_t> id{0};
    // Stopped in the pause after the write, as Disconnect stops the command sender.
    std::stop_source stop;
    StoppingClock cut(time, stop, stopped ? 1 : 0);
    DeviceFrame reply{};
    EXPECT_EQ(Transact(Link{scripted, cut, id}, SetDeviceId(7), reply, timeout::kCommand,
                       stop.get_token()),
              TransactResult::NoReply);
    EXPECT_EQ(id.load(), 0);
    time.Advance(7000);
    const Link link_after{scripted, time, id};
    ASSERT_EQ(Transact(link_after, StatusQuery(id), reply, timeout::kPoll),
              TransactResult::Replied);
    EXPECT_EQ(id.load(), 7);
    ASSERT_EQ(Transact(link_after, StatusQuery(id), reply, timeout::kPoll),
              TransactResult::Replied);
    EXPECT_EQ(scripted.Writes().back().frame[1], 7);
  }
}

}  // namespace
}  // namespace tarvik
