// The real tarvik-sim program, seen from a client that knows only the
// device's side of the protocol: hand-written bytes on a raw terminal.

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "tests/support/other_process.h"
#include "tests/support/sim_process.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using tarvik::testing::ReadUpTo;
using tarvik::testing::SimProcess;

using Bytes = std::vector<std::uint8_t>;

// The longest wait for a reply that is expected. Tests that expect silence pass a shorter wait of
// their own, since such a wait runs to its end each time.
constexpr int kReplyWaitMs = 1000;

// The last byte is the XOR of the other twelve, worked out by hand: 0x7a with 0x01 gives 0x7b, and
// the identity query's second 0x01 brings it back to 0x7a.
const Bytes kStatusQuery = {0x7a, 0x01, 0x00, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x7b};
const Bytes kIdentityQuery = {0x7a, 0x01, 0x01, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x7a};
// Cut of V1, V2 second, nothing waiting, both signals present.
const Bytes kStatusReply = {0x7a, 0x01, 0x00, 0x00, 0x00, 0x01, 0x00,
                            0x00, 0x00, 0x01, 0x01, 0x00, 0x7a};

// The serial-port side of the line, set up as any terminal program would.
class Client {
 public:
  // kAsFound leaves the terminal settings untouched, which lets a test see how the program itself
  // set up the line.
  enum class Settings { kRaw, kAsFound };
  // O_NOCTTY keeps the opened terminal from becoming the controlling terminal of the test process.
  explicit Client(const std::string& path, Settings settings_wanted = Settings::kRaw)
      : fd_(open(path.c_str(), O_RDWR | O_NOCTTY)) {
    termios settings{};
    // A failed open is not reported here; the test has to ask ok() before it sends anything.
    if (fd_ < 0 || settings_wanted == Settings::kAsFound || tcgetattr(fd_, &settings) != 0) return;
    // Raw mode turns off echo, line editing, line end translation and signal characters, which
    // would otherwise change or swallow bytes of a frame.
    cfmakeraw(&settings);
    cfsetspeed(&settings, B9600);
    tcsetattr(fd_, TCSANOW, &settings);
  }
  ~Client() {
    if (fd_ >= 0) close(fd_);
  }
  bool ok() const { return fd_ >= 0; }

  void Send(const Bytes& bytes) {
    // ASSERT leaves only Send; the test carries on and then fails at its next Receive as well.
    ASSERT_EQ(write(fd_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  // Returns what has arrived when the wait is over, which may be fewer bytes than asked for or
  // none. Tests use this to prove silence, by expecting an empty result.
  Bytes Receive(std::size_t count, int wait_ms = kReplyWaitMs) {
    return ReadUpTo(fd_, count, wait_ms);
  }
  // What one read gets once anything has arrived.
  Bytes ReceivePiece() {
    // Waits, then reads once, so the size of the result shows how much came in one go. The buffer
    // is larger than a frame, so it does not cut a reply short.
    pollfd watched{fd_, POLLIN, 0};
    if (poll(&watched, 1, kReplyWaitMs) != 1) return {};
    std::array<std::uint8_t, 64> buffer{};
    const ssize_t got = read(fd_, buffer.data(), buffer.size());
    return got > 0 ? Bytes(buffer.begin(), buffer.begin() + got) : Bytes{};
  }
  // True when the line goes down within wait_ms.
  bool HangsUp(int wait_ms) {
    pollfd watched{fd_, POLLIN, 0};
    // poll also returns 1 for unread data, so the hang-up bit has to be looked at. POLLHUP is
    // reported without being asked for.
    return poll(&watched, 1, wait_ms) == 1 && (watched.revents & POLLHUP);
  }

 private:
  int fd_;
};

class SimProcessTest : public ::testing::Test {
 protected:
  // Starts tarvik-sim with the options and returns the terminal path it printed.
  std::string StartSim(std::vector<std::string> args) {
    // Started from the test body and not from the fixture's set-up, because each test chooses its
    // own options.
    sim_.emplace(TARVIK_SIM_PATH, std::move(args));
    if (!sim_->Start()) {
      ADD_FAILURE() << "cannot start " << TARVIK_SIM_PATH;
      // An empty path makes the client's open fail, so the test stops at its check of ok().
      return {};
    }
    const auto path = sim_->FirstLine();
    if (!path) ADD_FAILURE() << "no terminal path; stderr: " << sim_->Stderr();
    return path.value_or("");
  }

  // The process id and the test name keep links apart when several tests or test runs share the
  // temporary directory.
  std::string LinkPath() const {
    return (std::filesystem::temp_directory_path() /
            ("tarvik-sim-test-" + std::to_string(getpid()) + "-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name()))
        .string();
  }

  // Belongs to the fixture, so it outlives the clients, which are locals of the test body and
  // close their side first.
  std::optional<SimProcess> sim_;
};

TEST_F(SimProcessTest, AnswersAStatusQueryForDeviceOne) {
  Client client(StartSim({}));
  ASSERT_TRUE(client.ok());
  client.Send(kStatusQuery);
  EXPECT_EQ(client.Receive(13), kStatusReply);
}

TEST_F(SimProcessTest, IdentityCarriesTheChosenDevice) {
  Client client(StartSim({"--id", "9", "--model", "3", "--resolution", "4", "--firmware", "200"}));
  ASSERT_TRUE(client.ok());
  // If this were answered, its reply would come first and the comparison below would fail on the
  // id byte.
  client.Send(kIdentityQuery);  // for device 1: not this one
  client.Send({0x7a, 0x09, 0x01, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x72});
  EXPECT_EQ(client.Receive(13),
            (Bytes{0x7a, 0x09, 0x01, 0x04, 0x10, 0x00, 0x03, 0x00, 0x00, 0xc8, 0x00, 0x00, 0xad}));
}

// The first client closes before the 50 ms are over, so the reply is written while no client has
// the line open. The second client must still find it there.
TEST_F(SimProcessTest, TerminalIsRawAndStaysUpWhenReopened) {
  const std::string path = StartSim({"--delay", "50"});
  {
    Client first(path, Client::Settings::kAsFound);
    ASSERT_TRUE(first.ok());
    first.Send(kStatusQuery);
  }
  // The line outlives the client, so the late reply waits as on a serial
  // port. This client leaves the settings alone: line ends, flow control and
  // interrupt characters must pass both ways as plain data.
  Client second(path, Client::Settings::kAsFound);
  ASSERT_TRUE(second.ok());
  EXPECT_FALSE(second.HangsUp(0));
  EXPECT_EQ(second.Receive(13), kStatusReply);
  // Bytes a terminal could act on: 0x13 and 0x11 stop and start the flow, 0x0d and 0x0a end lines,
  // 0x03 interrupts and 0x7f erases. The device echoes the frame, so each of them has to survive
  // in both directions.
  const Bytes request = {0x7a, 0x01, 0x13, 0x11, 0x0d, 0x0a, 0x03, 0x7f, 0, 0, 0, 0, 0x02};
  second.Send(request);
  EXPECT_EQ(second.Receive(13), request);
}

// The exclusive mode of the terminal as an open of it finds it: 1 or 0, -1 when it cannot be read.
// This process runs as root in the tests, whom the mode does not keep out.
int ExclusiveModeOf(const std::string& path) {
  const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  int exclusive = -1;
  if (fd >= 0 && ioctl(fd, TIOCGEXCL, &exclusive) != 0) exclusive = -1;
  if (fd >= 0) close(fd);
  return exclusive;
}

// A client killed while it held the terminal for itself leaves the mode on the simulator's
// terminal, which keeps every user but root out: the simulator clears it once no client has the
// terminal open any more, and never while one has.
TEST_F(SimProcessTest, ClearsTheExclusiveModeWhenTheLastClientHasGone) {
  const std::string path = StartSim({});
  const std::string cleared =
      "tarvik-sim: " + path + ": exclusive mode left by a client that ended, cleared\n";
  const auto exclusive_holder = [&path] {
    return tarvik::testing::HoldingProcess([&path] {
      const int fd = open(path.c_str(), O_RDWR | O_NOCTTY);
      return fd >= 0 && ioctl(fd, TIOCEXCL) == 0;
    });
  };
  const auto wait_for_stderr = [this] {
    std::string text;
    for (int attempt = 0; attempt < 40 && text.empty(); ++attempt)
      text = sim_->Stderr();
    return text;
  };
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);  // the second time after the simulator cleared it once
    {
      auto holder = exclusive_holder();
      ASSERT_TRUE(holder.holding());
      // A client of its own that comes and goes (root's open passes the mode) changes nothing.
      EXPECT_EQ(ExclusiveModeOf(path), 1);
      EXPECT_EQ(sim_->Stderr(), "");
      {
        Client other(path);
        ASSERT_TRUE(other.ok());
        holder.Kill();
        // The holder is gone but another client is still there.
        EXPECT_EQ(sim_->Stderr(), "");
        EXPECT_EQ(ExclusiveModeOf(path), 1);
      }
    }
    EXPECT_EQ(wait_for_stderr(), cleared);
    EXPECT_EQ(ExclusiveModeOf(path), 0);
  }
  // A holder that gave its mode up before it ended, as the program does, leaves nothing to clear.
  {
    const tarvik::testing::HoldingProcess polite([&path] {
      const int fd = open(path.c_str(), O_RDWR | O_NOCTTY);
      return fd >= 0 && ioctl(fd, TIOCEXCL) == 0 && ioctl(fd, TIOCNXCL) == 0;
    });
    ASSERT_TRUE(polite.holding());
  }
  EXPECT_EQ(sim_->Stderr(), "");
  EXPECT_EQ(ExclusiveModeOf(path), 0);
}

TEST_F(SimProcessTest, SplitReplyArrivesAsFiveThenEightBytes) {
  Client client(StartSim({"--split"}));
  ASSERT_TRUE(client.ok());
  client.Send(kStatusQuery);
  // A single read shows that the first piece ends after five bytes; Receive(5) would also be
  // content with a whole reply.
  ASSERT_EQ(client.ReceivePiece(), Bytes(kStatusReply.begin(), kStatusReply.begin() + 5));
  // 150 ms is well inside the default gap of 250 ms, so nothing may arrive yet.
  EXPECT_EQ(client.Receive(13, 150), Bytes{}) << "the rest came too soon";
  EXPECT_EQ(client.Receive(8), Bytes(kStatusReply.begin() + 5, kStatusReply.end()));
}

TEST_F(SimProcessTest, SplitGapSetsTheTimeBetweenThePieces) {
  Client client(StartSim({"--split-gap", "600"}));
  ASSERT_TRUE(client.ok());
  client.Send(kStatusQuery);
  ASSERT_EQ(client.ReceivePiece(), Bytes(kStatusReply.begin(), kStatusReply.begin() + 5));
  // 450 ms is longer than the default gap and shorter than 600, so this would fail if the option's
  // value were ignored.
  EXPECT_EQ(client.Receive(13, 450), Bytes{}) << "the rest came too soon";
  EXPECT_EQ(client.Receive(8), Bytes(kStatusReply.begin() + 5, kStatusReply.end()));
}

// The identity reply is held for 400 ms. After 200 ms of silence a third query goes out, and its
// reply has to arrive in the time that is left, ahead of the late one.
TEST_F(SimProcessTest, ALateReplyIsOvertakenByTheNextOne) {
  Client client(StartSim({"--late-every", "2", "--late-by", "400"}));
  ASSERT_TRUE(client.ok());
  client.Send(kStatusQuery);
  EXPECT_EQ(client.Receive(13), kStatusReply);
  client.Send(kIdentityQuery);  // the second reply: late
  EXPECT_EQ(client.Receive(13, 200), Bytes{}) << "not late";
  client.Send(kStatusQuery);
  EXPECT_EQ(client.Receive(13), kStatusReply);
  const Bytes identity = client.Receive(13);
  // The size is checked first because the next line reads the code byte by index.
  ASSERT_EQ(identity.size(), 13u);
  EXPECT_EQ(identity[2], 0x01);
}

TEST_F(SimProcessTest, TwiceEverySendsTheSameReplyTwiceInARow) {
  Client client(StartSim({"--twice-every", "2"}));
  ASSERT_TRUE(client.ok());
  client.Send(kStatusQuery);
  // Asks for two replies and waits the full 300 ms, so an unwanted copy of the first reply would
  // be caught.
  EXPECT_EQ(client.Receive(26, 300), kStatusReply);
  client.Send(kStatusQuery);
  Bytes doubled = kStatusReply;
  doubled.insert(doubled.end(), kStatusReply.begin(), kStatusReply.end());
  EXPECT_EQ(client.Receive(26), doubled);
}

TEST_F(SimProcessTest, DelayHoldsTheReplyBack) {
  Client client(StartSim({"--delay", "150"}));
  ASSERT_TRUE(client.ok());
  client.Send(kStatusQuery);
  // 80 ms is about half the delay, which leaves room for a slow machine on both sides.
  EXPECT_EQ(client.Receive(13, 80), Bytes{});
  EXPECT_EQ(client.Receive(13), kStatusReply);
}

TEST_F(SimProcessTest, UserSignalTogglesSilence) {
  Client client(StartSim({}));
  ASSERT_TRUE(client.ok());
  // SIGUSR1 switches the silence on here and off again below; the line stays open in between.
  sim_->Signal(SIGUSR1);
  client.Send(kStatusQuery);
  EXPECT_EQ(client.Receive(13, 200), Bytes{});
  sim_->Signal(SIGUSR1);
  client.Send(kStatusQuery);
  EXPECT_EQ(client.Receive(13), kStatusReply);
}

TEST_F(SimProcessTest, HangsUpAfterTheLastReplyWasRead) {
  const std::string link = LinkPath();
  Client client(StartSim({"--hangup-after", "1", "--link", link}));
  ASSERT_TRUE(client.ok());
  client.Send(kStatusQuery);
  // The reply is read before the hang-up is awaited, because unread bytes would make poll return
  // at once without the hang-up bit.
  EXPECT_EQ(client.Receive(13), kStatusReply);
  EXPECT_TRUE(client.HangsUp(3000));
  EXPECT_EQ(sim_->ExitStatus(3000), 0);
  EXPECT_FALSE(std::filesystem::is_symlink(link));
}

TEST_F(SimProcessTest, LinkPointsAtTheTerminalUntilTerminated) {
  const std::string link = LinkPath();
  // Clears the name first, as create_symlink throws when something is already there. remove takes
  // away the link itself, not what it points to.
  std::filesystem::remove(link);
  std::filesystem::create_symlink("/nonexistent", link);  // left by an earlier run
  const std::string path = StartSim({"--link", link});
  // is_symlink looks at the link and not through it, so it also tells the truth about a link whose
  // target is gone.
  ASSERT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_EQ(std::filesystem::read_symlink(link).string(), path);
  {
    Client client(link);
    ASSERT_TRUE(client.ok());
    client.Send(kStatusQuery);
    EXPECT_EQ(client.Receive(13), kStatusReply);
  }
  sim_->Signal(SIGTERM);
  EXPECT_EQ(sim_->ExitStatus(3000), 0);
  EXPECT_FALSE(std::filesystem::is_symlink(link));
}

TEST_F(SimProcessTest, InterruptEndsWithStatusZero) {
  // StartSim returns after the path has been printed, so the signal reaches a program that is
  // already up.
  ASSERT_FALSE(StartSim({"--silent"}).empty());
  sim_->Signal(SIGINT);
  EXPECT_EQ(sim_->ExitStatus(3000), 0);
}

TEST_F(SimProcessTest, HelpAndVersionExitZeroAndBadOptionsExitTwo) {
  SimProcess help(TARVIK_SIM_PATH, {"--help"});
  ASSERT_TRUE(help.Start());
  EXPECT_EQ(help.ExitStatus(3000), 0);
  // Searching backwards from position 0 can only match at the start, so this tests how the text
  // begins.
  EXPECT_EQ(help.Stdout().rfind("Usage: tarvik-sim [options]\n", 0), 0u);

  SimProcess version(TARVIK_SIM_PATH, {"--version"});
  ASSERT_TRUE(version.Start());
  EXPECT_EQ(version.ExitStatus(3000), 0);
  EXPECT_EQ(version.Stdout(), "tarvik-sim " TARVIK_VERSION "\n");
  EXPECT_EQ(version.Stderr(), "");

  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--bogus"}, {"--model", "9"}, {"--delay"}}) {
    SimProcess bad(TARVIK_SIM_PATH, args);
    ASSERT_TRUE(bad.Start());
    EXPECT_EQ(bad.ExitStatus(3000), 2) << args[0];
    const std::string message = bad.Stderr();
    EXPECT_EQ(message.rfind("tarvik-sim: ", 0), 0u) << message;
    // The first line break has to be the last character, which allows exactly one line. An empty
    // message would slip through here, as both sides wrap to the same value, but it fails the
    // check above.
    EXPECT_EQ(message.find('\n'), message.size() - 1) << "one line: " << message;
    EXPECT_EQ(bad.Stdout(), "");
  }
}

}  // namespace
