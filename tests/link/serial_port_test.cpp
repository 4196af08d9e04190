#include "link/serial_port.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "link/linux/port_identity.h"
#include "tests/support/fake_proc.h"
#include "tests/support/other_process.h"
#include "tests/support/temp_folder.h"
#include "tests/support/virtual_clock.h"

namespace tarvik {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;
using testing::VirtualClock;

// Trace time stamps are local time; UTC keeps the fixed test time free of daylight saving.
class UtcZone {
 public:
  UtcZone() {
    if (const char* tz = std::getenv("TZ")) saved_ = tz;
    setenv("TZ", "UTC", 1);
    tzset();
  }
  ~UtcZone() {
    if (saved_) {
      setenv("TZ", saved_->c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
  }

 private:
  std::optional<std::string> saved_;
};

// The port's output stream. Text() does not flush: every line must already be there.
class Capture {
 public:
  Capture() : stream_(open_memstream(&data_, &size_)) {}
  ~Capture() {
    std::fclose(stream_);
    std::free(data_);
  }
  std::FILE* stream() const { return stream_; }
  std::string Text() const { return data_ ? std::string(data_, size_) : std::string(); }

 private:
  char* data_ = nullptr;
  std::size_t size_ = 0;
  std::FILE* stream_;
};

// A pseudo-terminal: the port opens the slave, the master is the device's side. `probe` is a
// second slave descriptor opened before the port takes the line for itself, so the test can see
// the line settings and the input queue the port sees.
class Pty {
 public:
  Pty() {
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ >= 0 && grantpt(master_) == 0 && unlockpt(master_) == 0) {
      slave_path_ = ptsname(master_);
      probe_ = open(slave_path_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    }
  }
  ~Pty() {
    if (probe_ >= 0) close(probe_);
    CloseMaster();
  }
  bool ok() const { return master_ >= 0 && probe_ >= 0; }
  const std::string& slave_path() const { return slave_path_; }
  int probe() const { return probe_; }

  void CloseMaster() {
    if (master_ >= 0) close(master_);
    master_ = -1;
  }

  // The device's end closes and the test's own descriptor with it: once the port is closed, the
  // terminal is gone and its number free for the next one.
  void End() {
    if (probe_ >= 0) close(probe_);
    probe_ = -1;
    CloseMaster();
  }

  bool DeviceSends(const Bytes& bytes) const {
    return write(master_, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
  }

  // Bytes written by the device side may reach the slave's queue a few milliseconds late.
  bool WaitQueued(int count) const {
    for (int attempt = 0; attempt < 500; ++attempt) {
      int queued = 0;
      if (ioctl(probe_, FIONREAD, &queued) < 0) return false;
      if (queued >= count) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return false;
  }

  // Everything the device side receives within `wait_ms` of the last byte.
  Bytes DeviceReceived(int wait_ms = 200) const {
    Bytes received;
    pollfd ready{master_, POLLIN, 0};
    while (poll(&ready, 1, wait_ms) == 1 && (ready.revents & POLLIN)) {
      std::uint8_t chunk[64];
      const ssize_t n = read(master_, chunk, sizeof chunk);
      if (n <= 0) break;
      received.insert(received.end(), chunk, chunk + n);
      wait_ms = 20;
    }
    return received;
  }

  termios Settings() const {
    termios settings{};
    tcgetattr(probe_, &settings);
    return settings;
  }

  void MakeRaw() const {
    termios settings = Settings();
    cfmakeraw(&settings);
    tcsetattr(probe_, TCSANOW, &settings);
  }

  // A line as a terminal leaves it: canonical, echoing, translating, with software flow control
  // and 7E2 framing, so Configure has everything to undo.
  void MakeCooked() const {
    termios settings = Settings();
    cfsetispeed(&settings, B38400);
    cfsetospeed(&settings, B38400);
    settings.c_cflag &= ~CSIZE;
    settings.c_cflag |= CS7 | PARENB | PARODD | CSTOPB | CRTSCTS | HUPCL;
    settings.c_iflag |= INPCK | ISTRIP | ICRNL | INLCR | IXON | IXOFF | IXANY | BRKINT | PARMRK;
    settings.c_lflag |= ICANON | ECHO | ISIG | IEXTEN;
    settings.c_oflag |= OPOST | ONLCR;
    settings.c_cc[VKILL] = 0x0b;
    settings.c_cc[VMIN] = 1;
    settings.c_cc[VTIME] = 5;
    tcsetattr(probe_, TCSANOW, &settings);
  }

 private:
  int master_ = -1;
  int probe_ = -1;
  std::string slave_path_;
};

class SerialPortTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(pty_.ok()) << "no pseudo-terminal"; }

  void OpenConfigured() {
    ASSERT_EQ(port_.Open(pty_.slave_path()), 1) << capture_.Text();
    ASSERT_EQ(port_.Configure(), 1) << capture_.Text();
  }

  UtcZone zone_;
  VirtualClock clock_ = VirtualClock::AtLocal(2024, 5, 6, 14, 3, 27, 45);
  Capture capture_;
  Pty pty_;
  SerialPort port_{clock_, capture_.stream()};
};

constexpr DeviceFrame kStatusQuery = {0x7a, 0x01, 0x00, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x7b};

TEST_F(SerialPortTest, RefusesTransfersUntilConfigured) {
  DeviceFrame buffer{};
  EXPECT_EQ(port_.WriteFrame(kStatusQuery), 0) << "never opened";
  EXPECT_EQ(port_.ReadAvailable(buffer), 0) << "never opened";

  pty_.MakeRaw();  // a canonical line would not count a byte without line end as queued
  ASSERT_EQ(port_.Open(pty_.slave_path()), 1);
  ASSERT_TRUE(pty_.DeviceSends({0x7a}));
  ASSERT_TRUE(pty_.WaitQueued(1));
  EXPECT_EQ(port_.WriteFrame(kStatusQuery), 0) << "opened, not configured";
  EXPECT_EQ(port_.ReadAvailable(buffer), 0) << "opened, not configured";

  EXPECT_EQ(capture_.Text(), "");
  EXPECT_TRUE(pty_.DeviceReceived(20).empty());
}

TEST_F(SerialPortTest, OpenTakesTheLineForItself) {
  ASSERT_EQ(port_.Open(pty_.slave_path()), 1);
  EXPECT_TRUE(port_.IsOpen());
  int exclusive = 0;
  ASSERT_EQ(ioctl(pty_.probe(), TIOCGEXCL, &exclusive), 0);
  EXPECT_EQ(exclusive, 1);
  EXPECT_EQ(capture_.Text(), "");

  port_.Close();
  EXPECT_FALSE(port_.IsOpen());
}

TEST_F(SerialPortTest, ConfigureSetsRaw9600EightNOneAndKeepsTheRest) {
  pty_.MakeCooked();
  OpenConfigured();
  const termios s = pty_.Settings();

  EXPECT_EQ(cfgetispeed(&s), static_cast<speed_t>(B9600));
  EXPECT_EQ(cfgetospeed(&s), static_cast<speed_t>(B9600));
  EXPECT_EQ(s.c_cflag & CSIZE, static_cast<tcflag_t>(CS8));
  EXPECT_EQ(s.c_cflag & (PARENB | PARODD | CSTOPB), 0u);
  EXPECT_EQ(s.c_cflag & (CREAD | CLOCAL), static_cast<tcflag_t>(CREAD | CLOCAL));
  EXPECT_EQ(s.c_iflag & (INPCK | ISTRIP | ICRNL | INLCR | IGNCR | IXON | IXOFF | IXANY | BRKINT |
                         PARMRK | IGNBRK),
            0u);
  EXPECT_EQ(s.c_lflag & (ICANON | ECHO | ISIG | IEXTEN), 0u);
  EXPECT_EQ(s.c_oflag & OPOST, 0u);
  EXPECT_EQ(s.c_cc[VMIN], 0);
  EXPECT_EQ(s.c_cc[VTIME], 0);

  EXPECT_EQ(s.c_cflag & (CRTSCTS | HUPCL), static_cast<tcflag_t>(CRTSCTS | HUPCL));
  EXPECT_EQ(s.c_oflag & ONLCR, static_cast<tcflag_t>(ONLCR));
  EXPECT_EQ(s.c_cc[VKILL], 0x0b);
  EXPECT_EQ(capture_.Text(), "");
}

TEST_F(SerialPortTest, ControlBytesPassUnchangedBothWays) {
  pty_.MakeCooked();
  OpenConfigured();
  // Flow control, line ends, delete, interrupt, and 0xff/0x80 for the eighth bit.
  const DeviceFrame frame = {0x7a, 0x11, 0x13, 0x0d, 0x0a, 0x7f, 0x03,
                             0x0d, 0xff, 0x80, 0x1a, 0x04, 0x0a};

  ASSERT_TRUE(pty_.DeviceSends(Bytes(frame.begin(), frame.end())));
  ASSERT_TRUE(pty_.WaitQueued(13));
  DeviceFrame received{};
  EXPECT_EQ(port_.ReadAvailable(received), 13);
  EXPECT_EQ(received, frame);

  EXPECT_EQ(port_.WriteFrame(frame), 13);
  EXPECT_EQ(pty_.DeviceReceived(), Bytes(frame.begin(), frame.end())) << "changed or echoed";
}

TEST_F(SerialPortTest, WriteFrameSendsTheFrameAndTracesIt) {
  OpenConfigured();
  EXPECT_EQ(port_.WriteFrame(kStatusQuery), 13);
  EXPECT_EQ(pty_.DeviceReceived(), Bytes(kStatusQuery.begin(), kStatusQuery.end()));
  EXPECT_EQ(capture_.Text(), "14:03:27-045 -> 7a 01 00 00 00 00 00 00 00 00 00 00 7b\n");
}

TEST_F(SerialPortTest, ReadAvailableTakesAtMostOneFrameAndLeavesTheRest) {
  OpenConfigured();
  Bytes twenty;
  for (std::uint8_t b = 0; b < 20; ++b)
    twenty.push_back(b);
  ASSERT_TRUE(pty_.DeviceSends(twenty));
  ASSERT_TRUE(pty_.WaitQueued(20));

  DeviceFrame buffer{};
  ASSERT_EQ(port_.ReadAvailable(buffer), 13);
  EXPECT_EQ(Bytes(buffer.begin(), buffer.end()), Bytes(twenty.begin(), twenty.begin() + 13));

  clock_.Advance(1234);
  buffer.fill(0xee);
  ASSERT_EQ(port_.ReadAvailable(buffer), 7);
  EXPECT_EQ(Bytes(buffer.begin(), buffer.begin() + 7), Bytes(twenty.begin() + 13, twenty.end()));
  EXPECT_EQ(buffer[7], 0xee) << "wrote past the bytes read";

  EXPECT_EQ(port_.ReadAvailable(buffer), 0) << "nothing left";
  EXPECT_EQ(capture_.Text(),
            "14:03:27-045 <- 00 01 02 03 04 05 06 07 08 09 0a 0b 0c\n"
            "14:03:28-279 <- 0d 0e 0f 10 11 12 13\n");
}

TEST_F(SerialPortTest, HangUpFailsTransfersWithoutClosing) {
  OpenConfigured();
  EXPECT_FALSE(port_.HungUp());
  pty_.CloseMaster();

  DeviceFrame buffer{};
  EXPECT_EQ(port_.ReadAvailable(buffer), 0);
  EXPECT_EQ(capture_.Text(), "ReadFile Error\nGetLastError: Input/output error\n");
  EXPECT_TRUE(port_.HungUp());
  EXPECT_EQ(port_.WriteFrame(kStatusQuery), 0);
  EXPECT_EQ(capture_.Text(),
            "ReadFile Error\nGetLastError: Input/output error\n"
            "WriteFile Error\nGetLastError: Input/output error\n");
  EXPECT_TRUE(port_.IsOpen());

  port_.Close();
  EXPECT_FALSE(port_.HungUp()) << "a closed port has no line to have hung up";
}

TEST_F(SerialPortTest, HangUpIsSeenBeforeARequestIsWritten) {
  OpenConfigured();
  pty_.CloseMaster();
  EXPECT_TRUE(port_.DiscardInput().empty());
  EXPECT_TRUE(port_.HungUp());
}

TEST_F(SerialPortTest, DiscardInputThrowsAwayAndTracesWhatIsWaiting) {
  OpenConfigured();
  const Bytes stale = {0x7a, 0x01, 0x01, 0x05, 0x10, 0x00, 0x02, 0x00,
                       0x00, 0x7b, 0x00, 0x00, 0x1f, 0x7a, 0x01};
  ASSERT_TRUE(pty_.DeviceSends(stale));
  ASSERT_TRUE(pty_.WaitQueued(static_cast<int>(stale.size())));

  EXPECT_EQ(port_.DiscardInput(), stale);
  EXPECT_EQ(capture_.Text(),
            "14:03:27-045 <- 7a 01 01 05 10 00 02 00 00 7b 00 00 1f 7a 01\n"
            "PurgeComm Error\n"
            "GetLastError: stale input discarded: 7a 01 01 05 10 00 02 00 00 7b 00 00 1f 7a 01\n");
  DeviceFrame buffer{};
  EXPECT_EQ(port_.ReadAvailable(buffer), 0) << "nothing left";
  EXPECT_TRUE(port_.DiscardInput().empty());
  EXPECT_FALSE(port_.HungUp());
  EXPECT_EQ(port_.WriteFrame(kStatusQuery), 13) << "the line still works";
}

TEST_F(SerialPortTest, ConfigureDiscardsWhatWaitedOnTheLine) {
  // A reply to a program that ended before reading it.
  pty_.MakeRaw();
  ASSERT_TRUE(pty_.DeviceSends({0x7a, 0x01, 0x00}));
  ASSERT_TRUE(pty_.WaitQueued(3));
  OpenConfigured();
  EXPECT_EQ(capture_.Text(),
            "14:03:27-045 <- 7a 01 00\n"
            "PurgeComm Error\nGetLastError: stale input discarded: 7a 01 00\n");
  DeviceFrame buffer{};
  EXPECT_EQ(port_.ReadAvailable(buffer), 0);
}

TEST_F(SerialPortTest, ConfigureFailureClosesThePort) {
  ASSERT_EQ(port_.Open(pty_.slave_path()), 1);
  pty_.CloseMaster();  // the line hangs up: its settings can no longer be read

  EXPECT_EQ(port_.Configure(), 0);
  EXPECT_FALSE(port_.IsOpen());
  EXPECT_EQ(port_.WriteFrame(kStatusQuery), 0);
  EXPECT_EQ(capture_.Text(), "GetCommState Error\nGetLastError: Input/output error\n");
}

TEST(SerialPortOpen, FailurePrintsTheSystemError) {
  struct Case {
    const char* name;
    const char* printed;
  };
  const Case cases[] = {
      {"/dev/no-such-port", "CreateFile Error\nGetLastError: No such file or directory\n"},
      {"ttyUSB0", "CreateFile Error\nGetLastError: No such file or directory\n"},
      {"com1", "CreateFile Error\nGetLastError: No such file or directory\n"},
      {"", "CreateFile Error\nGetLastError: No such file or directory\n"},
      {"/dev/null", "CreateFile Error\nGetLastError: Inappropriate ioctl for device\n"},
  };
  VirtualClock clock;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Capture capture;
    SerialPort port(clock, capture.stream());
    EXPECT_EQ(port.Open(c.name), 0);
    EXPECT_FALSE(port.IsOpen());
    EXPECT_EQ(capture.Text(), c.printed);
  }
}

// What an operator is told of a failed open, on real files and terminals. The error lines stay
// those of the failing call.
TEST(SerialPortOpen, FailureNamesItsCause) {
  const testing::TempFolder folder;
  const fs::path sub_folder = folder.path() / "folder";
  const fs::path fifo = folder.path() / "fifo";
  const fs::path file = folder.path() / "file";
  fs::create_directory(sub_folder);
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  std::ofstream(file) << "7a";
  struct Case {
    const char* what;
    std::string name;
    OpenFailure cause;
    const char* system_text;
  };
  const Case cases[] = {
      {"no node of that name", "/dev/tarvik-no-such-port", OpenFailure::kNoSuchDevice,
       "No such file or directory"},
      {"a name that is no port", "ttyUSB0", OpenFailure::kNoSuchDevice,
       "No such file or directory"},
      {"a folder", sub_folder, OpenFailure::kNotSerialPort, "Is a directory"},
      {"a FIFO", fifo, OpenFailure::kNotSerialPort, "Inappropriate ioctl for device"},
      {"a regular file", file, OpenFailure::kNotSerialPort, "Inappropriate ioctl for device"},
      {"a device that is no terminal", "/dev/null", OpenFailure::kNotSerialPort,
       "Inappropriate ioctl for device"},
  };
  VirtualClock clock;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Capture capture;
    SerialPort port(clock, capture.stream());
    EXPECT_EQ(port.Open(c.name), 0);
    EXPECT_EQ(port.open_failure(), c.cause);
    EXPECT_EQ(capture.Text(),
              std::string("CreateFile Error\nGetLastError: ") + c.system_text + "\n");
    EXPECT_FALSE(port.IsOpen());
  }
  // A later open that succeeds has no cause left over.
  Pty pty;
  ASSERT_TRUE(pty.ok());
  Capture capture;
  SerialPort port(clock, capture.stream());
  ASSERT_EQ(port.Open("/dev/null"), 0);
  ASSERT_EQ(port.Open(pty.slave_path()), 1);
  EXPECT_EQ(port.open_failure(), OpenFailure::kNone);
}

// Another program holds the terminal: the way this program holds it (exclusive mode and a lock),
// or one of the two. The open fails as busy, for root too, names the holder and leaves its mode
// alone.
TEST(SerialPortOpen, APortAnotherProcessHoldsIsBusy) {
  struct Case {
    const char* what;
    bool exclusive;
    bool lock;
    // Held and opened by an unprivileged user, whom the kernel refuses itself, and who cannot
    // see the descriptors of a process that became nobody.
    bool as_nobody;
  };
  const Case cases[] = {
      {"exclusive mode and lock", true, true, false},
      {"exclusive mode only", true, false, false},
      {"lock only", false, true, false},
      {"exclusive mode, held and opened by an unprivileged user", true, false, true},
  };
  VirtualClock clock;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Pty pty;
    ASSERT_TRUE(pty.ok());
    const std::string path = pty.slave_path();
    if (c.as_nobody) {
      ASSERT_EQ(chmod(path.c_str(), 0666), 0);
    }
    const testing::HoldingProcess holder([&] {
      // Another program has no part in the device's end.
      pty.CloseMaster();
      if (c.as_nobody && !testing::BecomeNobody()) return false;
      const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
      return fd >= 0 && (!c.exclusive || ioctl(fd, TIOCEXCL) == 0) &&
             (!c.lock || flock(fd, LOCK_EX | LOCK_NB) == 0);
    });
    if (c.as_nobody && !holder.holding()) GTEST_SKIP() << "cannot run a process as nobody here";
    ASSERT_TRUE(holder.holding());
    // The fork of this test program, by its name. Having become nobody it hides its descriptors
    // from nobody too (it is no longer dumpable), but may have opened the terminal.
    const std::string refusal =
        std::string("CreateFile Error\nGetLastError: Device or resource busy: ") + path +
        (c.as_nobody ? " is held by a program this user cannot look into, perhaps "
                     : " is held by ") +
        "link_tests (pid " + std::to_string(holder.pid()) + ", user " +
        (c.as_nobody ? "nobody" : "root") + ")\n";
    if (c.as_nobody) {
      const auto cause = testing::RunAsNobody([&] {
        Capture capture;
        SerialPort port(clock, capture.stream());
        const bool refused = port.Open(path) == 0 && capture.Text() == refusal;
        return refused ? static_cast<int>(port.open_failure()) : -1;
      });
      if (!cause) GTEST_SKIP() << "cannot run a process as nobody here";
      EXPECT_EQ(*cause, static_cast<int>(OpenFailure::kBusy));
      continue;
    }
    Capture capture;
    SerialPort port(clock, capture.stream());
    EXPECT_EQ(port.Open(path), 0);
    EXPECT_EQ(port.open_failure(), OpenFailure::kBusy);
    EXPECT_EQ(capture.Text(), refusal);
    int exclusive = -1;
    ASSERT_EQ(ioctl(pty.probe(), TIOCGEXCL, &exclusive), 0);
    EXPECT_EQ(exclusive != 0, c.exclusive);
  }
}

// Reopened once a second while it stays busy, the port asks the system who holds it once a minute:
// the answer looks into every process. A port of its own is another question.
TEST(SerialPortOpen, WhoHoldsABusyPortIsAskedOnceAMinute) {
  Pty pty;
  Pty other;
  ASSERT_TRUE(pty.ok() && other.ok());
  // Locked, as another instance of this program locks its port; root gets through the mode.
  const auto locker = [](const std::string& path) {
    return testing::HoldingProcess([path] {
      const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
      return fd >= 0 && flock(fd, LOCK_EX | LOCK_NB) == 0;
    });
  };
  const testing::HoldingProcess holder = locker(pty.slave_path());
  const testing::HoldingProcess other_holder = locker(other.slave_path());
  ASSERT_TRUE(holder.holding() && other_holder.holding());
  testing::FakeProc proc;
  struct stat node {};
  ASSERT_EQ(stat(pty.slave_path().c_str(), &node), 0);
  proc.Process(holder.pid(), 0, "minicom");
  proc.Lock(holder.pid(), node);
  ASSERT_EQ(stat(other.slave_path().c_str(), &node), 0);
  proc.Process(other_holder.pid(), 0, "picocom");
  proc.Lock(other_holder.pid(), node);

  VirtualClock clock;
  Capture capture;
  SerialPort port(clock, capture.stream(), proc.path());
  const auto refusal = [&](const std::string& path) {
    const std::size_t before = capture.Text().size();
    EXPECT_EQ(port.Open(path), 0);
    EXPECT_EQ(port.open_failure(), OpenFailure::kBusy);
    const std::string text = capture.Text().substr(before);
    return text.substr(text.find(" is held by ") + 12);
  };
  const std::string minicom = "minicom (pid " + std::to_string(holder.pid()) + ", user root)\n";
  EXPECT_EQ(refusal(pty.slave_path()), minicom);
  proc.Rename(holder.pid(), "screen");
  for (int second = 1; second < 60; ++second) {
    clock.Advance(1000);
    ASSERT_EQ(refusal(pty.slave_path()), minicom) << "asked again after " << second << " s";
  }
  EXPECT_EQ(refusal(other.slave_path()),
            "picocom (pid " + std::to_string(other_holder.pid()) + ", user root)\n");
  EXPECT_EQ(refusal(pty.slave_path()),
            "screen (pid " + std::to_string(holder.pid()) + ", user root)\n");
  clock.Advance(1000);
  proc.Rename(holder.pid(), "cu");
  EXPECT_EQ(refusal(pty.slave_path()),
            "screen (pid " + std::to_string(holder.pid()) + ", user root)\n");
  clock.Advance(59'000);
  EXPECT_EQ(refusal(pty.slave_path()),
            "cu (pid " + std::to_string(holder.pid()) + ", user root)\n");
}

// Root's open gets through an exclusive mode; the port takes it over only from a program that
// ended, on a pseudo-terminal whose other end alone is left, as the system tells.
TEST_F(SerialPortTest, AnExclusiveModeIsTakenOverOnlyWhenNobodyButTheOtherEndIsLeft) {
  if (geteuid() != 0) GTEST_SKIP() << "only root's open gets through the mode";
  struct Case {
    const char* what;
    bool program_of_its_own;  // besides the other end, a program has the slave open
    int opened;
  };
  const Case cases[] = {{"the other end alone", false, 1}, {"and a live program", true, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Pty pty;
    ASSERT_TRUE(pty.ok());
    // As a program killed while it held the port leaves it.
    ASSERT_EQ(ioctl(pty.probe(), TIOCEXCL), 0);
    testing::FakeProc proc;
    struct stat node {};
    ASSERT_EQ(stat(pty.slave_path().c_str(), &node), 0);
    proc.Process(200, 0, "socat");
    proc.Master(200, 5, PseudoTerminalNumber(node.st_rdev));
    proc.Descriptor(200, 6, pty.slave_path());
    if (c.program_of_its_own) {
      proc.Process(300, 0, "picocom");
      proc.Descriptor(300, 3, pty.slave_path());
    }
    Capture capture;
    SerialPort port(clock_, capture.stream(), proc.path());
    EXPECT_EQ(port.Open(pty.slave_path()), c.opened);
    EXPECT_EQ(capture.Text(),
              c.opened ? "14:03:27-045 -- " + pty.slave_path() +
                             ": exclusive mode left by a program that ended, taken over\n"
                       : "CreateFile Error\nGetLastError: Device or resource busy: " +
                             pty.slave_path() + " is held by picocom (pid 300, user root)\n");
    EXPECT_EQ(port.open_failure(), c.opened ? OpenFailure::kNone : OpenFailure::kBusy);
    int exclusive = -1;
    ASSERT_EQ(ioctl(pty.probe(), TIOCGEXCL, &exclusive), 0);
    EXPECT_EQ(exclusive, 1) << "the holder's mode, or now this port's";
  }
}

// Another user cannot clear a mode a program that ended left: the open says what keeps it and
// how to free it. The other end is this test's (root's, which cannot be looked into) and the
// child's that runs as nobody, which inherited the master.
TEST(SerialPortOpen, AModeLeftByAProgramThatEndedIsNamedForAnotherUser) {
  Pty pty;
  ASSERT_TRUE(pty.ok());
  ASSERT_EQ(chmod(pty.slave_path().c_str(), 0666), 0);
  ASSERT_EQ(ioctl(pty.probe(), TIOCEXCL), 0);
  const std::string path = pty.slave_path();
  VirtualClock clock;
  const auto refused = testing::RunAsNobody([&] {
    Capture capture;
    SerialPort port(clock, capture.stream());
    const bool named = port.Open(path) == 0 &&
                       capture.Text() ==
                           "CreateFile Error\nGetLastError: Device or resource busy: a program "
                           "that ended left its exclusive mode on " +
                               path + ", which only root can clear; link_tests (pid " +
                               std::to_string(getpid()) +
                               ", user nobody) keeps its other end: restarting it frees it\n";
    return named ? static_cast<int>(port.open_failure()) : -1;
  });
  if (!refused) GTEST_SKIP() << "cannot run a process as nobody here";
  EXPECT_EQ(*refused, static_cast<int>(OpenFailure::kLeftExclusive));
}

// The mode belongs to the terminal: while another descriptor keeps it open (the simulator's own
// end), a close that left it on would make the next open busy.
TEST_F(SerialPortTest, CloseGivesUpTheExclusiveModeForTheNextOpen) {
  ASSERT_EQ(port_.Open(pty_.slave_path()), 1);
  port_.Close();
  int exclusive = -1;
  ASSERT_EQ(ioctl(pty_.probe(), TIOCGEXCL, &exclusive), 0);
  EXPECT_EQ(exclusive, 0);
  EXPECT_EQ(port_.Open(pty_.slave_path()), 1) << capture_.Text();
}

// A serial device of mode 0600 owned by root, as a port without the dialout group's rights is to
// its users.
TEST(SerialPortOpen, ADeviceTheUserMayNotUseIsPermissionDenied) {
  Pty pty;
  ASSERT_TRUE(pty.ok());
  ASSERT_EQ(chmod(pty.slave_path().c_str(), 0600), 0);
  VirtualClock clock;
  const auto cause = testing::RunAsNobody([&] {
    Capture capture;
    SerialPort port(clock, capture.stream());
    return port.Open(pty.slave_path()) == 0 ? static_cast<int>(port.open_failure()) : -1;
  });
  if (!cause) GTEST_SKIP() << "cannot run a process as nobody here";
  EXPECT_EQ(*cause, static_cast<int>(OpenFailure::kPermissionDenied));
}

// The kernel stamps a new terminal's node with its coarse clock, which moves on every few
// milliseconds: a terminal made within the same tick as another would carry its time, which no
// terminal made after a simulator has run and ended does.
void WaitPastTheTimeOfMaking(const std::string& path) {
  struct stat made {};
  ASSERT_EQ(stat(path.c_str(), &made), 0);
  const auto as_of = [](const timespec& t) { return std::tie(t.tv_sec, t.tv_nsec); };
  for (timespec now{};
       clock_gettime(CLOCK_REALTIME_COARSE, &now) == 0 && as_of(now) <= as_of(made.st_ctim);) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

// A new terminal with the number of one that ended, as the next terminal opened on the machine
// gets it; the ones opened on the way stay in `others`. Null when another program took it first.
std::unique_ptr<Pty> TerminalNumbered(const std::string& path,
                                      std::vector<std::unique_ptr<Pty>>& others) {
  for (int attempt = 0; attempt < 64; ++attempt) {
    auto pty = std::make_unique<Pty>();
    if (!pty->ok()) return nullptr;
    if (pty->slave_path() == path) return pty;
    others.push_back(std::move(pty));
  }
  return nullptr;
}

// After a hang-up the port is opened again by its name, for the device that name led to: never
// for a terminal another program got meanwhile. A link made anew names what it points to now.
TEST(SerialPortReopen, OpensTheDeviceItHadAndNoOther) {
  enum class Then {
    kStillThere,    // the same terminal, as after a hang-up of the line alone
    kNumberReused,  // the terminal ended and a new one got its number
    kLinkMadeAnew,  // ended, and the link made again for another terminal
  };
  constexpr const char* kEnded = " is another pseudo-terminal now: the one opened before has ended";
  struct Case {
    const char* what;
    bool by_link;  // the port was opened by a symbolic link to the terminal
    Then then;
    const char* refusal;  // what follows the path in the trace; nullptr: the port opens again
  };
  const Case cases[] = {
      {"the same terminal", false, Then::kStillThere, nullptr},
      {"the same terminal by a link", true, Then::kStillThere, nullptr},
      {"its number given to another terminal", false, Then::kNumberReused, kEnded},
      {"by a link left behind, its number given to another terminal", true, Then::kNumberReused,
       kEnded},
      {"by a link made anew for another terminal", true, Then::kLinkMadeAnew, nullptr},
  };
  VirtualClock clock;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const testing::TempFolder folder;
    const fs::path link = folder.path() / "tty";
    auto first = std::make_unique<Pty>();
    ASSERT_TRUE(first->ok());
    const std::string first_path = first->slave_path();
    if (c.by_link) fs::create_symlink(first_path, link);
    const std::string path = c.by_link ? link.string() : first_path;
    Capture capture;
    SerialPort port(clock, capture.stream());
    ASSERT_EQ(port.Open(path), 1) << capture.Text();
    ASSERT_EQ(port.Configure(), 1) << capture.Text();

    std::vector<std::unique_ptr<Pty>> others;
    std::unique_ptr<Pty> next;
    if (c.then == Then::kStillThere) {
      port.Close();
      next = std::move(first);
    } else {
      ASSERT_NO_FATAL_FAILURE(WaitPastTheTimeOfMaking(first_path));
      first->End();
      port.Close();  // as the connection manager closes a line that hung up
      if (c.then == Then::kNumberReused) {
        next = TerminalNumbered(first_path, others);
        if (!next) GTEST_SKIP() << "another program took the number of the terminal that ended";
      } else {
        next = std::make_unique<Pty>();
        ASSERT_TRUE(next->ok());
        fs::remove(link);
        fs::create_symlink(next->slave_path(), link);
      }
    }
    const std::string before = capture.Text();

    if (c.refusal == nullptr) {
      EXPECT_EQ(port.Reopen(), 1) << capture.Text();
      EXPECT_EQ(capture.Text(), before);
      ASSERT_EQ(port.Configure(), 1);
      EXPECT_EQ(port.WriteFrame(kStatusQuery), 13);
      EXPECT_EQ(next->DeviceReceived(), Bytes(kStatusQuery.begin(), kStatusQuery.end()));
      continue;
    }
    EXPECT_EQ(port.Reopen(), 0);
    EXPECT_FALSE(port.IsOpen());
    EXPECT_EQ(port.open_failure(), OpenFailure::kNoSuchDevice);
    EXPECT_EQ(capture.Text().substr(before.size()),
              "CreateFile Error\nGetLastError: " + path + c.refusal + "\n");
    // Refused before it was opened: the other terminal is as its own program left it.
    int exclusive = -1;
    ASSERT_EQ(ioctl(next->probe(), TIOCGEXCL, &exclusive), 0);
    EXPECT_EQ(exclusive, 0);
    EXPECT_TRUE(next->DeviceReceived(20).empty());
    // And the reopening goes on trying, refused each time.
    EXPECT_EQ(port.Reopen(), 0);
  }
}

// A poll cut short (Disconnect, Fast Mosaic, the timer taking the line) leaves its reply to
// come: discarding it before the next request is expected and noted, while whatever comes beyond
// it was asked for by nobody and stays an error.
TEST_F(SerialPortTest, TheRestOfAnAbandonedReplyIsANoteAndWhatFollowsItAnError) {
  const Bytes reply = {0x7a, 0x01, 0x00, 0x01, 0x06, 0x01, 0x00,
                       0x00, 0x00, 0x01, 0x01, 0x00, 0x7c};
  OpenConfigured();
  const auto discard = [&](const Bytes& arrived) {
    ASSERT_TRUE(pty_.DeviceSends(arrived));
    ASSERT_TRUE(pty_.WaitQueued(static_cast<int>(arrived.size())));
    EXPECT_EQ(port_.DiscardInput(), arrived);
  };

  // The whole reply and a byte of noise after it.
  port_.AbandonReply(13);
  Bytes with_noise = reply;
  with_noise.push_back(0x00);
  discard(with_noise);
  EXPECT_EQ(capture_.Text(),
            "14:03:27-045 <- 7a 01 00 01 06 01 00 00 00 01 01 00 7c 00\n"
            "14:03:27-045 -- late reply to an abandoned request discarded: "
            "7a 01 00 01 06 01 00 00 00 01 01 00 7c\n"
            "PurgeComm Error\nGetLastError: stale input discarded: 00\n");

  // The 8 bytes that had not come of a reply read in part, after a Disconnect and a Connect on
  // the same terminal.
  port_.AbandonReply(8);
  port_.Close();
  OpenConfigured();
  clock_.Advance(1000);
  discard(Bytes(reply.begin() + 5, reply.end()));
  EXPECT_EQ(capture_.Text().substr(capture_.Text().find("14:03:28")),
            "14:03:28-045 <- 01 00 00 00 01 01 00 7c\n"
            "14:03:28-045 -- late reply to an abandoned request discarded: "
            "01 00 00 00 01 01 00 7c\n");

  // Once a new request is written, what comes late is nobody's.
  const std::string before = capture_.Text();
  port_.AbandonReply(13);
  ASSERT_EQ(port_.WriteFrame(kStatusQuery), 13);
  discard(reply);
  EXPECT_EQ(capture_.Text().substr(before.size()),
            "14:03:28-045 -> 7a 01 00 00 00 00 00 00 00 00 00 00 7b\n"
            "14:03:28-045 <- 7a 01 00 01 06 01 00 00 00 01 01 00 7c\n"
            "PurgeComm Error\nGetLastError: stale input discarded: "
            "7a 01 00 01 06 01 00 00 00 01 01 00 7c\n");
}

// Nor on another terminal: what waits there was asked for by nobody.
TEST_F(SerialPortTest, AnAbandonedReplyIsNotLookedForOnAnotherTerminal) {
  OpenConfigured();
  port_.AbandonReply(13);
  Pty other;
  ASSERT_TRUE(other.ok());
  other.MakeRaw();
  ASSERT_TRUE(other.DeviceSends({0x7a, 0x01}));
  ASSERT_TRUE(other.WaitQueued(2));
  ASSERT_EQ(port_.Open(other.slave_path()), 1);
  ASSERT_EQ(port_.Configure(), 1);
  EXPECT_EQ(capture_.Text(),
            "14:03:27-045 <- 7a 01\nPurgeComm Error\nGetLastError: stale input discarded: 7a 01\n");
}

}  // namespace
}  // namespace tarvik
