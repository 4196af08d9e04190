// The program's own link (serial port + Transact, real clock) against the
// real simulator over a pseudo-terminal.

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <optional>
#include <sstream>
#include <string>

#include "link/commands.h"
#include "link/serial_port.h"
#include "link/transact.h"
#include "platform/system_clock.h"
#include "tests/support/other_process.h"
#include "tests/support/sim_process.h"

namespace tarvik {
namespace {

using testing::SimProcess;

// "hh:mm:ss-mmm -> " or "... <- " and the 13 bytes of a frame in hex.
bool IsFrameTraceLine(const std::string& line) {
  const std::string shape = "dd:dd:dd-ddd ?? hh hh hh hh hh hh hh hh hh hh hh hh hh";
  if (line.size() != shape.size()) return false;
  const std::string_view arrow = std::string_view(line).substr(13, 2);
  if (arrow != "->" && arrow != "<-") return false;
  for (std::size_t i = 0; i < shape.size(); ++i) {
    const char c = line[i];
    const bool digit = c >= '0' && c <= '9';
    switch (shape[i]) {
      case 'd':
        if (!digit) return false;
        break;
      case 'h':
        if (!digit && !(c >= 'a' && c <= 'f')) return false;
        break;
      case '?':
        break;
      default:
        if (c != shape[i]) return false;
    }
  }
  return true;
}

class LinkWithSimulatorTest : public ::testing::Test {
 protected:
  void TearDown() override { Disconnect(); }

  void Disconnect() {
    port_.reset();
    if (trace_ != nullptr) std::fclose(trace_);
    trace_ = nullptr;
    sim_.reset();
  }

  // Starts the simulator and opens its terminal as the program does.
  void Connect(std::vector<std::string> options) {
    sim_.emplace(TARVIK_SIM_PATH, std::move(options));
    const std::string path = testing::StartSimulator(*sim_);
    ASSERT_FALSE(path.empty()) << sim_->Stderr();
    trace_ = std::tmpfile();
    ASSERT_NE(trace_, nullptr);
    port_.emplace(clock_, trace_);
    ASSERT_EQ(port_->Open(path), 1);
    ASSERT_EQ(port_->Configure(), 1);
  }

  TransactResult Exchange(const DeviceFrame& request, std::int32_t timeout_ms) {
    return Transact(Link{*port_, clock_, device_id_}, request, reply_, timeout_ms);
  }

  std::string Trace() const {
    std::rewind(trace_);
    std::string text;
    for (int c; (c = std::fgetc(trace_)) != EOF;)
      text.push_back(static_cast<char>(c));
    return text;
  }

  SystemClock clock_;
  std::optional<SimProcess> sim_;
  std::FILE* trace_ = nullptr;
  std::optional<SerialPort> port_;
  std::atomic<std::uint8_t> device_id_{1};
  DeviceFrame reply_{};
};

TEST_F(LinkWithSimulatorTest, ConnectSequenceIsAnsweredAndTraced) {
  Connect({"--model", "3", "--firmware", "200", "--resolution", "2"});
  EXPECT_EQ(Exchange(HandshakeCommand(1), timeout::kHandshake), TransactResult::Replied);

  ASSERT_EQ(Exchange(IdentityQuery(1), timeout::kConnectIdentity), TransactResult::Replied);
  EXPECT_TRUE(HasValidCheck(reply_));
  EXPECT_EQ(reply_[2], command::kIdentityQuery);
  EXPECT_EQ(reply_[3], 2);    // resolution code
  EXPECT_EQ(reply_[6], 3);    // model
  EXPECT_EQ(reply_[9], 200);  // firmware x 100

  ASSERT_EQ(Exchange(StatusQuery(1), timeout::kConnectStatus), TransactResult::Replied);
  EXPECT_TRUE(HasValidCheck(reply_));
  EXPECT_EQ(reply_[2], command::kStatusQuery);

  const std::string trace = Trace();
  std::istringstream lines(trace);
  std::size_t count = 0;
  for (std::string line; std::getline(lines, line); ++count) {
    EXPECT_TRUE(IsFrameTraceLine(line)) << line;
  }
  EXPECT_EQ(count, 6u) << trace;
  EXPECT_EQ(trace.back(), '\n');
  EXPECT_NE(trace.find("-> 7a 01 3e 56 56 56 00 00 00 00 00 00 13\n"), std::string::npos);
  EXPECT_NE(trace.find("-> 7a 01 00 00 00 00 00 00 00 00 00 00 7b\n"), std::string::npos);
}

TEST_F(LinkWithSimulatorTest, CommandChangesWhatTheStatusShows) {
  Connect({});
  ASSERT_EQ(Exchange(SelectSource(1, SourceCode::HDMI), timeout::kCommand),
            TransactResult::Replied);
  ASSERT_EQ(Exchange(StatusQuery(1), timeout::kPoll), TransactResult::Replied);
  EXPECT_EQ(reply_[4], static_cast<std::uint8_t>(SourceCode::HDMI));
}

TEST_F(LinkWithSimulatorTest, DeviceIdChangeIsFollowed) {
  Connect({"--id", "3"});
  device_id_ = 0;
  ASSERT_EQ(Exchange(SetDeviceId(5), timeout::kCommand), TransactResult::Replied);
  EXPECT_EQ(device_id_.load(), 5);
  EXPECT_EQ(Exchange(StatusQuery(device_id_), timeout::kPoll), TransactResult::Replied);
  EXPECT_EQ(Exchange(StatusQuery(3), timeout::kPoll), TransactResult::NoReply);
}

TEST_F(LinkWithSimulatorTest, ReplyInTwoPiecesIsAssembled) {
  // 5 bytes before the first poll, the other 8 before the second.
  Connect({"--delay", "200", "--split"});
  ASSERT_EQ(Exchange(StatusQuery(1), timeout::kPoll), TransactResult::Replied);
  EXPECT_TRUE(HasValidCheck(reply_));
  const std::string trace = Trace();
  EXPECT_NE(trace.find("<- 7a 01 00 00 00\n"), std::string::npos) << trace;
}

TEST_F(LinkWithSimulatorTest, ReplyWithALongGapBetweenItsPiecesIsAssembled) {
  // 5 bytes before the first poll, the other 8 three polls later.
  Connect({"--split-gap", "650"});
  ASSERT_EQ(Exchange(StatusQuery(1), timeout::kPoll), TransactResult::Replied);
  EXPECT_TRUE(HasValidCheck(reply_));
  EXPECT_NE(Trace().find("<- 7a 01 00 00 00\n"), std::string::npos) << Trace();
}

// After a reply that came late or twice, the next exchange gets its own reply: identity and
// status queries take turns, so a reply out of step shows in its kind.
TEST_F(LinkWithSimulatorTest, TheExchangeAfterAHiccupIsInStep) {
  const struct {
    const char* name;
    std::vector<std::string> options;  // every third reply is hit
    TransactResult hit;
  } hiccups[] = {
      {"late by 1500 ms", {"--late-every", "3", "--late-by", "1500"}, TransactResult::NoReply},
      {"sent twice", {"--twice-every", "3"}, TransactResult::Replied},
  };
  for (const auto& hiccup : hiccups) {
    SCOPED_TRACE(hiccup.name);
    Connect(hiccup.options);
    for (int exchange = 1; exchange <= 5; ++exchange) {
      SCOPED_TRACE(exchange);
      const bool identity = exchange % 2 == 1;
      const TransactResult result =
          Exchange(identity ? IdentityQuery(1) : StatusQuery(1), timeout::kPoll);
      EXPECT_EQ(result, exchange % 3 == 0 ? hiccup.hit : TransactResult::Replied);
      if (result == TransactResult::Replied) {
        EXPECT_EQ(reply_[2], identity ? command::kIdentityQuery : command::kStatusQuery);
      }
    }
    // What the hiccup left on the line was thrown away, and said so.
    EXPECT_NE(Trace().find("PurgeComm Error\nGetLastError: stale input discarded: 7a 01"),
              std::string::npos)
        << Trace();
    Disconnect();
  }
}

TEST_F(LinkWithSimulatorTest, AReplyLeftOnTheLineIsNotTakenAtTheNextStart) {
  // A program ended between its request and the reply: the reply waits on the terminal.
  sim_.emplace(TARVIK_SIM_PATH, std::vector<std::string>{});
  const std::string path = testing::StartSimulator(*sim_);
  ASSERT_FALSE(path.empty()) << sim_->Stderr();
  {
    std::FILE* earlier_trace = std::fopen("/dev/null", "w");
    SerialPort earlier(clock_, earlier_trace);
    ASSERT_EQ(earlier.Open(path), 1);
    ASSERT_EQ(earlier.Configure(), 1);
    EXPECT_EQ(earlier.WriteFrame(WithCheck(IdentityQuery(1))), 13);
    clock_.SleepFor(100);
    earlier.Close();
    std::fclose(earlier_trace);
  }
  trace_ = std::tmpfile();
  ASSERT_NE(trace_, nullptr);
  port_.emplace(clock_, trace_);
  ASSERT_EQ(port_->Open(path), 1);
  ASSERT_EQ(port_->Configure(), 1);
  // Read, as every byte is, and thrown away.
  const std::string stale = Trace();
  EXPECT_EQ(stale.find(" <- 7a 01 01 "), std::string("hh:mm:ss-mmm").size()) << stale;
  EXPECT_EQ(stale.substr(stale.find('\n') + 1)
                .rfind("PurgeComm Error\nGetLastError: stale "
                       "input discarded: 7a 01 01",
                       0),
            0u)
      << stale;

  ASSERT_EQ(Exchange(HandshakeCommand(1), timeout::kHandshake), TransactResult::Replied);
  EXPECT_EQ(reply_[2], command::kHandshake);
  ASSERT_EQ(Exchange(IdentityQuery(1), timeout::kConnectIdentity), TransactResult::Replied);
  EXPECT_EQ(reply_[2], command::kIdentityQuery);
}

TEST_F(LinkWithSimulatorTest, StrayByteAndSilenceGiveNoReply) {
  Connect({"--stray-byte"});
  EXPECT_EQ(Exchange(StatusQuery(1), timeout::kPoll), TransactResult::NoReply);
  sim_->Signal(SIGUSR1);  // silent from now on
  EXPECT_EQ(Exchange(StatusQuery(1), timeout::kPoll), TransactResult::NoReply);
}

TEST_F(LinkWithSimulatorTest, HangUpIsAFailedExchangeNotACrash) {
  Connect({"--hangup-after", "1"});
  ASSERT_EQ(Exchange(StatusQuery(1), timeout::kPoll), TransactResult::Replied);
  ASSERT_EQ(sim_->ExitStatus(3000), 0);
  EXPECT_EQ(Exchange(StatusQuery(1), timeout::kPoll), TransactResult::NotWritten);
  EXPECT_NE(Trace().find("WriteFile Error\nGetLastError: Input/output error\n"), std::string::npos);
}

// The real clock, with a stop request at the end of its first pause: an exchange given up just
// before it would have read its reply, as Disconnect, Fast Mosaic and the timer give up a poll.
class StopAtTheEndOfThePause final : public Clock {
 public:
  StopAtTheEndOfThePause(Clock& clock, std::stop_source& stop) : clock_(clock), stop_(stop) {}
  LocalDateTime Now() const override { return clock_.Now(); }
  std::int64_t NowMilliseconds() const override { return clock_.NowMilliseconds(); }
  bool SleepFor(std::int64_t ms, std::stop_token stop) override {
    if (stop_.stop_requested()) return clock_.SleepFor(ms, stop);
    clock_.SleepFor(ms);
    stop_.request_stop();
    return false;
  }

 private:
  Clock& clock_;
  std::stop_source& stop_;
};

// The reply to a request given up comes after, and is discarded before the next request as the
// expected thing it is: a note. The device sending it twice is one reply nobody asked for: an
// error.
TEST_F(LinkWithSimulatorTest, TheReplyToAnAbandonedRequestIsANoteAndItsCopyAnError) {
  Connect({"--twice-every", "1"});
  std::stop_source stop;
  StopAtTheEndOfThePause cut(clock_, stop);
  EXPECT_EQ(Transact(Link{*port_, cut, device_id_}, IdentityQuery(1), reply_, timeout::kPoll,
                     stop.get_token()),
            TransactResult::NoReply);
  EXPECT_EQ(Exchange(StatusQuery(1), timeout::kPoll), TransactResult::Replied);

  const std::string trace = Trace();
  const std::string note = " -- late reply to an abandoned request discarded: ";
  const auto noted = trace.find(note);
  ASSERT_NE(noted, std::string::npos) << trace;
  const auto bytes_at = noted + note.size();
  const std::string reply = trace.substr(bytes_at, trace.find('\n', bytes_at) - bytes_at);
  EXPECT_EQ(reply.rfind("7a 01 01 ", 0), 0u) << trace;  // the identity reply
  EXPECT_EQ(reply.size(), 13u * 3 - 1) << trace;
  // Right after the note, unless the copy came in a read of its own, traced first.
  const std::string copy = "PurgeComm Error\nGetLastError: stale input discarded: " + reply + "\n";
  const auto after_note = bytes_at + reply.size() + 1;
  const auto copied = trace.find(copy, after_note);
  ASSERT_NE(copied, std::string::npos) << trace;
  const std::string between = trace.substr(after_note, copied - after_note);
  EXPECT_TRUE(between.empty() || between.substr(12) == " <- " + reply + "\n") << trace;
  EXPECT_EQ(trace.find("PurgeComm Error"), trace.rfind("PurgeComm Error")) << trace;
}

// What a start finds on the simulator's terminal after another program held it.
enum class Found {
  kTalked,  // opened it and the device answered
  kBusy,
  kNoSimulator,
  kNotHeld,
  kSomethingElse,
};

std::string Contents(std::FILE* file) {
  std::rewind(file);
  std::string text;
  for (int c; (c = std::fgetc(file)) != EOF;)
    text.push_back(static_cast<char>(c));
  return text;
}

// Another program opens the simulator's terminal as this one opens a port (the real SerialPort:
// lock and exclusive mode) and is killed, or keeps it; then a start opens it.
Found StartAfterAnotherProgram(bool killed) {
  SimProcess sim(TARVIK_SIM_PATH, {});
  const std::string path = testing::StartSimulator(sim);
  if (path.empty()) return Found::kNoSimulator;
  SystemClock clock;
  testing::HoldingProcess holder([&] {
    // Never closed: this program ends by the kill, or by _exit.
    auto* port = new SerialPort(clock, std::fopen("/dev/null", "w"));
    return port->Open(path) == 1 && port->Configure() == 1;
  });
  if (!holder.holding()) return Found::kNotHeld;
  if (killed) {
    holder.Kill();
    // The simulator clears what the killed program left, as soon as it hears the close.
    std::string said;
    for (int attempt = 0; attempt < 40 && said.empty(); ++attempt)
      said = sim.Stderr();
    if (said != "tarvik-sim: " + path + ": exclusive mode left by a client that ended, cleared\n") {
      return Found::kSomethingElse;
    }
  }

  const std::unique_ptr<std::FILE, decltype(&std::fclose)> trace(std::tmpfile(), &std::fclose);
  if (!trace) return Found::kSomethingElse;
  SerialPort port(clock, trace.get());
  if (port.Open(path) != 1) {
    const bool busy = port.open_failure() == OpenFailure::kBusy &&
                      Contents(trace.get()) ==
                          "CreateFile Error\nGetLastError: Device or resource busy: " + path +
                              " is held by e2e_link_tests (pid " + std::to_string(holder.pid()) +
                              ", user " + (getuid() == 0 ? "root" : "nobody") + ")\n";
    return busy ? Found::kBusy : Found::kSomethingElse;
  }
  // Nothing was left to take over.
  const bool clean = Contents(trace.get()).empty();
  std::atomic<std::uint8_t> device_id{1};
  DeviceFrame reply{};
  const bool talked =
      port.Configure() == 1 && Transact(Link{port, clock, device_id}, StatusQuery(1), reply,
                                        timeout::kPoll) == TransactResult::Replied;
  return clean && talked ? Found::kTalked : Found::kSomethingElse;
}

// A crash leaves the terminal's exclusive mode behind, though the lock died with the program:
// the simulator clears it, and the next start talks to the device, while a program that still
// holds the terminal keeps it busy. For this user, and for an unprivileged one, whom the mode
// refuses every open.
TEST(LinkAfterAnotherProgram, AModeAKilledProgramLeftIsClearedAndAHeldTerminalIsBusy) {
  for (const bool as_nobody : {false, true}) {
    for (const bool killed : {true, false}) {
      SCOPED_TRACE(std::string(as_nobody ? "unprivileged, " : "") +
                   (killed ? "the holder killed" : "the holder running"));
      const auto start = [killed] { return static_cast<int>(StartAfterAnotherProgram(killed)); };
      const std::optional<int> found = as_nobody ? testing::RunAsNobody(start) : start();
      if (!found) GTEST_SKIP() << "cannot run a process as nobody here";
      EXPECT_EQ(*found, static_cast<int>(killed ? Found::kTalked : Found::kBusy));
    }
  }
}

}  // namespace
}  // namespace tarvik
