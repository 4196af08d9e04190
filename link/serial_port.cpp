#include "link/serial_port.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <new>
#include <string>

#include "link/serial_port_list.h"

namespace tarvik {

SerialPort::SerialPort(const Clock& clock, std::FILE* out) : clock_(clock), out_(out) {}

SerialPort::~SerialPort() {
  Close();
}

int SerialPort::Open(std::string_view name) {
  Close();
  open_failure_ = OpenFailure::kNone;
  const std::string path = SerialDevicePath(name);
  if (path.empty()) return FailOpen(ENOENT);
  // Non-blocking only for the open itself, so a port without carrier cannot hang it; the frame
  // write is meant to be synchronous.
  fd_ = ::open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd_ < 0) return FailOpen(errno);
  const int flags = ::fcntl(fd_, F_GETFL);
  if (flags < 0 || ::fcntl(fd_, F_SETFL, flags & ~O_NONBLOCK) < 0) return FailOpen(errno);
  // TIOCEXCL keeps every other user out but not root: a line someone already holds for
  // themselves is busy for root too.
  int exclusive = 0;
  if (::ioctl(fd_, TIOCGEXCL, &exclusive) < 0) return FailOpen(errno);
  if (exclusive != 0) return FailOpen(EBUSY);
  // Before TIOCEXCL: a port found busy here must be left as its holder has it.
  if (::flock(fd_, LOCK_EX | LOCK_NB) < 0) return FailOpen(errno == EWOULDBLOCK ? EBUSY : errno);
  if (::ioctl(fd_, TIOCEXCL) < 0) return FailOpen(errno);
  exclusive_ = true;
  return 1;
}

int SerialPort::Configure() {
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

int SerialPort::WriteFrame(const DeviceFrame& frame) {
  if (!Usable()) return 0;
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

int SerialPort::ReadAvailable(DeviceFrame& buffer) {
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

int SerialPort::DiscardInput() {
  if (!Usable()) return 0;
  pollfd line{fd_, POLLIN, 0};
  if (::poll(&line, 1, 0) > 0 && (line.revents & POLLHUP)) {
    // The write that follows fails on the hung-up line and prints why.
    hung_up_ = true;
    return 0;
  }
  int waiting = 0;
  if (::ioctl(fd_, FIONREAD, &waiting) < 0) {
    Fail("ReadFile", errno);
    return 0;
  }
  // Only what is there now: a line that never stops talking must not keep the request back.
  int discarded = 0;
  std::array<std::uint8_t, 256> stale{};
  while (discarded < waiting) {
    const std::size_t wanted =
        std::min(stale.size(), static_cast<std::size_t>(waiting - discarded));
    const ssize_t n = ::read(fd_, stale.data(), wanted);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) Fail("ReadFile", errno);
    if (n <= 0) break;
    try {
      EmitDiscarded(out_, std::span(stale.data(), static_cast<std::size_t>(n)));
    } catch (const std::bad_alloc&) {
    }
    discarded += static_cast<int>(n);
  }
  return discarded;
}

void SerialPort::Close() {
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

void SerialPort::Trace(TraceDirection direction, std::span<const std::uint8_t> bytes) {
  // The transfer has already happened; a trace line that cannot be built must not undo it.
  try {
    EmitLine(out_, TraceLine(clock_.Now(), direction, bytes));
  } catch (const std::bad_alloc&) {
  }
}

int SerialPort::FailOpen(int error) {
  open_failure_ = OpenFailureOf(error);
  return FailAndClose("CreateFile", error);
}

void SerialPort::Fail(std::string_view call, int error) {
  EmitCallError(out_, call, error);
  // An unplugged adapter and a closed pseudo-terminal answer EIO; a device node that went away
  // under the open port, ENXIO or ENODEV.
  if (error == EIO || error == ENXIO || error == ENODEV) hung_up_ = true;
}

int SerialPort::FailAndClose(std::string_view call, int error) {
  EmitCallError(out_, call, error);
  Close();
  return 0;
}

}  // namespace tarvik
