#include "link/system_serial_line.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "link/discarded_input.h"
#include "link/linux/port_identity.h"
#include "link/linux/terminal_users.h"
#include "link/serial_port_list.h"
#include "link/trace.h"

namespace tarvik {
namespace {

// The line on a Linux terminal: termios for the settings, TIOCEXCL and flock for the exclusive
// use, /proc for who holds a busy one.
class LinuxSerialLine final : public SerialLine {
 public:
  LinuxSerialLine(const Clock& clock, std::FILE* out, std::string proc);
  ~LinuxSerialLine() override;
  LinuxSerialLine(const LinuxSerialLine&) = delete;
  LinuxSerialLine& operator=(const LinuxSerialLine&) = delete;

  int Open(std::string_view name) override;
  int Reopen() override;
  OpenFailure open_failure() const override { return open_failure_; }
  int Configure() override;
  int WriteFrame(const DeviceFrame& frame) override;
  int ReadAvailable(DeviceFrame& buffer) override;
  std::vector<std::uint8_t> DiscardInput() override;
  void AbandonReply(std::size_t missing) override { abandoned_unread_ = missing; }
  void Note(std::string_view text) override;
  void Close() override;

  bool IsOpen() const override { return fd_ >= 0; }
  bool HungUp() const override { return hung_up_; }

 private:
  struct Opened {
    std::string path;
    PortIdentity identity;
  };

  // Who has a terminal open, as the system tells.
  struct Holders {
    dev_t file_system;
    dev_t device;
    std::int64_t asked_at_ms;
    TerminalUsers users;
  };

  // Open and Reopen; `before` is the device a reopen must find again.
  int OpenDevice(const std::string& path, const Opened* before);
  // Fails the open of the terminal of `node`, refused as busy, naming who holds it; always 0.
  int FailBusy(const std::string& path, const struct stat& node);
  // Whether the exclusive mode found on the open terminal was left by a program that ended (then
  // it is this port's now).
  bool TakeOverStaleExclusiveMode(const std::string& path, const struct stat& node);
  // Who has the terminal of `node` open, but this port. A port found busy once a second while it
  // is opened again is asked about once a minute: the answer takes a look into every process.
  const TerminalUsers& UsersOf(const struct stat& node);
  bool Usable() const { return fd_ >= 0 && ready_ != 0; }
  void Trace(TraceDirection direction, std::span<const std::uint8_t> bytes);
  // Keeps the cause of `error`, prints the open's error lines and closes the port; always 0.
  int FailOpen(int error);
  // The same with the program's own reason for the error lines.
  int FailOpen(OpenFailure cause, std::string_view reason);
  // Prints the error lines of `call`, noting a hang-up.
  void Fail(std::string_view call, int error);
  // Prints the error lines of `call` and closes the port; always 0.
  int FailAndClose(std::string_view call, int error);

  const Clock& clock_;
  std::FILE* out_;
  const std::string proc_;
  std::optional<Holders> holders_;  // the last answer, for the terminal found busy
  int fd_ = -1;
  termios settings_{};
  std::int32_t ready_ = 0;
  bool exclusive_ = false;  // this port set the terminal's exclusive mode
  OpenFailure open_failure_ = OpenFailure::kNone;
  bool hung_up_ = false;
  std::optional<Opened> opened_;  // what the last successful open reached
  // Bytes of a reply still to come to a request whose exchange was given up; they belong to the
  // terminal in opened_.
  std::size_t abandoned_unread_ = 0;
};

LinuxSerialLine::LinuxSerialLine(const Clock& clock, std::FILE* out, std::string proc)
    : clock_(clock), out_(out), proc_(std::move(proc)) {}

LinuxSerialLine::~LinuxSerialLine() {
  Close();
}

int LinuxSerialLine::Open(std::string_view name) {
  Close();
  return OpenDevice(SerialDevicePath(name), nullptr);
}

int LinuxSerialLine::Reopen() {
  Close();
  if (!opened_) return FailOpen(ENOENT);
  // A copy: a successful open replaces what it is compared with.
  const Opened before = *opened_;
  return OpenDevice(before.path, &before);
}

int LinuxSerialLine::OpenDevice(const std::string& path, const Opened* before) {
  open_failure_ = OpenFailure::kNone;
  if (path.empty()) return FailOpen(ENOENT);
  struct stat name {};
  struct stat terminal {};
  if (::lstat(path.c_str(), &name) != 0 || ::stat(path.c_str(), &terminal) != 0) {
    return FailOpen(errno);
  }
  // Checked before the open, which would raise the modem lines of a serial port nobody chose,
  // and again after it, on what was opened.
  const auto another_device = [&] {
    return before ? WhyAnotherDevice(before->identity, IdentityOf(name, terminal), path)
                  : std::string();
  };
  if (const std::string why = another_device(); !why.empty()) {
    return FailOpen(OpenFailure::kNoSuchDevice, why);
  }
  // Non-blocking only for the open itself, so a port without carrier cannot hang it; the frame
  // write is meant to be synchronous.
  const auto open_terminal = [&path] {
    return ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  };
  fd_ = open_terminal();
  if (fd_ < 0 && errno == EBUSY) return FailBusy(path, terminal);
  if (fd_ < 0) return FailOpen(errno);
  if (::fstat(fd_, &terminal) != 0) return FailOpen(errno);
  if (const std::string why = another_device(); !why.empty()) {
    return FailOpen(OpenFailure::kNoSuchDevice, why);
  }
  const int flags = ::fcntl(fd_, F_GETFL);
  if (flags < 0 || ::fcntl(fd_, F_SETFL, flags & ~O_NONBLOCK) < 0) return FailOpen(errno);
  // TIOCEXCL keeps every other user out but not root: a line someone already holds for
  // themselves is busy for root too.
  int exclusive = 0;
  if (::ioctl(fd_, TIOCGEXCL, &exclusive) < 0) return FailOpen(errno);
  // Before TIOCEXCL: a port found busy here must be left as its holder has it.
  if (::flock(fd_, LOCK_EX | LOCK_NB) < 0) {
    return errno == EWOULDBLOCK ? FailBusy(path, terminal) : FailOpen(errno);
  }
  if (exclusive != 0 && !TakeOverStaleExclusiveMode(path, terminal)) {
    return FailBusy(path, terminal);
  }
  if (::ioctl(fd_, TIOCEXCL) < 0) return FailOpen(errno);
  exclusive_ = true;
  holders_.reset();
  const PortIdentity identity = IdentityOf(name, terminal);
  if (!opened_ || !SameTerminal(opened_->identity, identity)) abandoned_unread_ = 0;
  opened_ = Opened{path, identity};
  return 1;
}

int LinuxSerialLine::FailBusy(const std::string& path, const struct stat& node) {
  const bool pseudo_terminal = IsPseudoTerminal(node.st_rdev);
  const TerminalUsers& users = UsersOf(node);
  return FailOpen(LeftByAProgramThatEnded(users, pseudo_terminal) ? OpenFailure::kLeftExclusive
                                                                  : OpenFailure::kBusy,
                  WhyBusy(path, users, pseudo_terminal));
}

bool LinuxSerialLine::TakeOverStaleExclusiveMode(const std::string& path, const struct stat& node) {
  // This port holds the lock now, so no program that locks its port holds this one.
  if (!LeftByAProgramThatEnded(UsersOf(node), IsPseudoTerminal(node.st_rdev))) return false;
  Note(path + ": exclusive mode left by a program that ended, taken over");
  return true;
}

const TerminalUsers& LinuxSerialLine::UsersOf(const struct stat& node) {
  constexpr std::int64_t kAskAgainMs = 60'000;
  const std::int64_t now = clock_.NowMilliseconds();
  const bool known = holders_ && holders_->file_system == node.st_dev &&
                     holders_->device == node.st_rdev && now - holders_->asked_at_ms < kAskAgainMs;
  if (!known)
    holders_ = Holders{node.st_dev, node.st_rdev, now, FindTerminalUsers(node, fd_, proc_)};
  return holders_->users;
}

int LinuxSerialLine::Configure() {
  ready_ = ::tcgetattr(fd_, &settings_) == 0;
  if (!ready_) return FailAndClose("GetCommState", errno);

  ::cfsetispeed(&settings_, B9600);
  ::cfsetospeed(&settings_, B9600);
  settings_.c_cflag &= ~(CSIZE | PARENB | PARODD | CSTOPB);
  settings_.c_cflag |= CS8 | CREAD | CLOCAL;
  settings_.c_iflag &= ~INPCK;
  // Frames are binary: no byte may be echoed, translated, taken as a signal or, as 0x11 and 0x13
  // would be, as software flow control.
  settings_.c_lflag &= ~(ICANON | ECHO | ECHONL | ISIG | IEXTEN);
  settings_.c_oflag &= ~OPOST;
  settings_.c_iflag &=
      ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF | IXANY);
  // Reads only ever ask for bytes already queued; they must never wait for more.
  settings_.c_cc[VMIN] = 0;
  settings_.c_cc[VTIME] = 0;

  ready_ = ::tcsetattr(fd_, TCSANOW, &settings_) == 0;
  if (!ready_) return FailAndClose("SetCommState", errno);
  // What waits on the line now is a reply to a program that ended before reading it, or noise.
  DiscardInput();
  return 1;
}

int LinuxSerialLine::WriteFrame(const DeviceFrame& frame) {
  if (!Usable()) return 0;
  // What comes from now on answers this request, or nobody's.
  abandoned_unread_ = 0;
  std::size_t written = 0;
  while (written < frame.size()) {
    const ssize_t n = ::write(fd_, frame.data() + written, frame.size() - written);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      Fail("WriteFile", n < 0 ? errno : EIO);
      return 0;
    }
    written += static_cast<std::size_t>(n);
  }
  Trace(TraceDirection::kSent, frame);
  return static_cast<int>(written);
}

int LinuxSerialLine::ReadAvailable(DeviceFrame& buffer) {
  if (!Usable()) return 0;
  int waiting = 0;
  // A hung-up line (unplugged adapter, closed pseudo-terminal) fails here with EIO.
  if (::ioctl(fd_, FIONREAD, &waiting) < 0) {
    Fail("ReadFile", errno);
    return 0;
  }
  if (waiting <= 0) return 0;
  const std::size_t wanted = std::min(static_cast<std::size_t>(waiting), buffer.size());
  ssize_t n;
  do {
    n = ::read(fd_, buffer.data(), wanted);
  } while (n < 0 && errno == EINTR);
  if (n < 0) {
    Fail("ReadFile", errno);
    return 0;
  }
  if (n == 0) return 0;  // hang-up between the query and the read
  Trace(TraceDirection::kReceived, std::span(buffer.data(), static_cast<std::size_t>(n)));
  return static_cast<int>(n);
}

std::vector<std::uint8_t> LinuxSerialLine::DiscardInput() {
  std::vector<std::uint8_t> discarded;
  if (!Usable()) return discarded;
  pollfd line{fd_, POLLIN, 0};
  if (::poll(&line, 1, 0) > 0 && (line.revents & POLLHUP)) {
    // The write that follows fails on the hung-up line and prints why.
    hung_up_ = true;
    return discarded;
  }
  int waiting = 0;
  if (::ioctl(fd_, FIONREAD, &waiting) < 0) {
    Fail("ReadFile", errno);
    return discarded;
  }
  // Only what is there now: a line that never stops talking must not keep the request back.
  std::array<std::uint8_t, 256> stale{};
  while (std::cmp_less(discarded.size(), waiting)) {
    const std::size_t wanted =
        std::min(stale.size(), static_cast<std::size_t>(waiting) - discarded.size());
    const ssize_t n = ::read(fd_, stale.data(), wanted);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) Fail("ReadFile", errno);
    if (n <= 0) break;
    const std::span<const std::uint8_t> bytes(stale.data(), static_cast<std::size_t>(n));
    // Read like any reply, so traced like one; what became of it follows.
    Trace(TraceDirection::kReceived, bytes);
    ReportDiscarded(out_, clock_.Now(), bytes, abandoned_unread_);
    discarded.insert(discarded.end(), bytes.begin(), bytes.end());
  }
  return discarded;
}

void LinuxSerialLine::Close() {
  // The exclusive mode belongs to the terminal, not to this descriptor: while another
  // descriptor stays open (a simulator's own end of its pseudo-terminal) it would outlive the
  // close and refuse the next open. Only ours is given up, never another holder's.
  if (exclusive_) ::ioctl(fd_, TIOCNXCL);
  exclusive_ = false;
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  ready_ = 0;
  hung_up_ = false;
}

void LinuxSerialLine::Trace(TraceDirection direction, std::span<const std::uint8_t> bytes) {
  // The transfer has already happened; a trace line that cannot be built must not undo it.
  try {
    EmitLine(out_, TraceLine(clock_.Now(), direction, bytes));
  } catch (const std::bad_alloc&) {
  }
}

void LinuxSerialLine::Note(std::string_view text) {
  try {
    EmitLine(out_, TraceNote(clock_.Now(), text));
  } catch (const std::bad_alloc&) {
  }
}

int LinuxSerialLine::FailOpen(int error) {
  open_failure_ = OpenFailureOf(error);
  return FailAndClose("CreateFile", error);
}

int LinuxSerialLine::FailOpen(OpenFailure cause, std::string_view reason) {
  open_failure_ = cause;
  EmitCallFailure(out_, "CreateFile", reason);
  Close();
  return 0;
}

void LinuxSerialLine::Fail(std::string_view call, int error) {
  EmitCallError(out_, call, error);
  // An unplugged adapter and a closed pseudo-terminal answer EIO; a device node that went away
  // under the open port, ENXIO or ENODEV.
  if (error == EIO || error == ENXIO || error == ENODEV) hung_up_ = true;
}

int LinuxSerialLine::FailAndClose(std::string_view call, int error) {
  EmitCallError(out_, call, error);
  Close();
  return 0;
}

}  // namespace

std::unique_ptr<SerialLine> MakeSystemSerialLine(const Clock& clock, std::FILE* out,
                                                 std::string proc) {
  return std::make_unique<LinuxSerialLine>(clock, out, std::move(proc));
}

}  // namespace tarvik
