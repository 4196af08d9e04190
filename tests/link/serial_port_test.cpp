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
#include <optional>
#include <string>
#include <thread>
#include <vector>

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
  EXPECT_EQ(port_.DiscardInput(), 0);
  EXPECT_TRUE(port_.HungUp());
}

TEST_F(SerialPortTest, DiscardInputThrowsAwayAndTracesWhatIsWaiting) {
  OpenConfigured();
  const Bytes stale = {0x7a, 0x01, 0x01, 0x05, 0x10, 0x00, 0x02, 0x00,
                       0x00, 0x7b, 0x00, 0x00, 0x1f, 0x7a, 0x01};
  ASSERT_TRUE(pty_.DeviceSends(stale));
  ASSERT_TRUE(pty_.WaitQueued(static_cast<int>(stale.size())));

  EXPECT_EQ(port_.DiscardInput(), 15);
  EXPECT_EQ(capture_.Text(),
            "PurgeComm Error\n"
            "GetLastError: stale input discarded: 7a 01 01 05 10 00 02 00 00 7b 00 00 1f 7a 01\n");
  DeviceFrame buffer{};
  EXPECT_EQ(port_.ReadAvailable(buffer), 0) << "nothing left";
  EXPECT_EQ(port_.DiscardInput(), 0);
  EXPECT_FALSE(port_.HungUp());
  EXPECT_EQ(port_.WriteFrame(kStatusQuery), 13) << "the line still works";
}

TEST_F(SerialPortTest, ConfigureDiscardsWhatWaitedOnTheLine) {
  // A reply to a program that ended before reading it.
  pty_.MakeRaw();
  ASSERT_TRUE(pty_.DeviceSends({0x7a, 0x01, 0x00}));
  ASSERT_TRUE(pty_.WaitQueued(3));
  OpenConfigured();
  EXPECT_EQ(capture_.Text(), "PurgeComm Error\nGetLastError: stale input discarded: 7a 01 00\n");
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
// or one of the two. The open fails as busy, for root too, and leaves the holder's mode alone.
TEST(SerialPortOpen, APortAnotherProcessHoldsIsBusy) {
  struct Case {
    const char* what;
    bool exclusive;
    bool lock;
    bool as_nobody;  // the open tried by an unprivileged user, whom the kernel refuses itself
  };
  const Case cases[] = {
      {"exclusive mode and lock", true, true, false},
      {"exclusive mode only", true, false, false},
      {"lock only", false, true, false},
      {"exclusive mode, opened by an unprivileged user", true, false, true},
  };
  VirtualClock clock;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Pty pty;
    ASSERT_TRUE(pty.ok());
    const std::string path = pty.slave_path();
    const testing::HoldingProcess holder([&] {
      const int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
      return fd >= 0 && (!c.exclusive || ioctl(fd, TIOCEXCL) == 0) &&
             (!c.lock || flock(fd, LOCK_EX | LOCK_NB) == 0);
    });
    ASSERT_TRUE(holder.holding());
    if (c.as_nobody) {
      ASSERT_EQ(chmod(path.c_str(), 0666), 0);
      const auto cause = testing::RunAsNobody([&] {
        Capture capture;
        SerialPort port(clock, capture.stream());
        return port.Open(path) == 0 ? static_cast<int>(port.open_failure()) : -1;
      });
      if (!cause) GTEST_SKIP() << "cannot run a process as nobody here";
      EXPECT_EQ(*cause, static_cast<int>(OpenFailure::kBusy));
      continue;
    }
    Capture capture;
    SerialPort port(clock, capture.stream());
    EXPECT_EQ(port.Open(path), 0);
    EXPECT_EQ(port.open_failure(), OpenFailure::kBusy);
    EXPECT_EQ(capture.Text(), "CreateFile Error\nGetLastError: Device or resource busy\n");
    int exclusive = -1;
    ASSERT_EQ(ioctl(pty.probe(), TIOCGEXCL, &exclusive), 0);
    EXPECT_EQ(exclusive != 0, c.exclusive);
  }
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

}  // namespace
}  // namespace tarvik
