#pragma once

#include <termios.h>

#include <cstdint>
#include <cstdio>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "link/port_identity.h"
#include "link/serial_line.h"
#include "link/terminal_users.h"
#include "link/trace.h"
#include "platform/clock.h"

namespace tarvik {

// The RS-232 line to the processor: 9600 baud, 8N1, raw bytes. Every transfer is traced as one
// time-stamped hex line on `out`, bytes read only to be thrown away too; every failed system call
// and every stray byte thrown away is an error line there. No lock of its own: one exchange at a
// time is its callers' business. `proc` is where the system's process table is mounted, which tells
// who holds a busy port.
class SerialPort final : public SerialLine {
 public:
  explicit SerialPort(const Clock& clock, std::FILE* out = stdout, std::string proc = "/proc");
  ~SerialPort() override;
  SerialPort(const SerialPort&) = delete;
  SerialPort& operator=(const SerialPort&) = delete;

  // Opens the port for exclusive use; 1 on success, 0 after printing the error lines. A port that
  // is already open is closed first. A port another program holds (exclusive mode or flock) is
  // busy, for root too, and the error lines name the holder. An exclusive mode that a program
  // which ended left on a pseudo-terminal, with nobody but its other end using it any more, is
  // taken over where the open gets through (root's); for another user it is busy, and the error
  // lines say what keeps the mode and how to free it.
  int Open(std::string_view name) override;
  // As Open, by the name the last successful Open opened, and refused (after its error lines)
  // when that name leads to another device than it did then: another device number, or another
  // pseudo-terminal with the number of the one that ended. A symbolic link made anew since
  // names what it points to now.
  int Reopen() override;
  OpenFailure open_failure() const override { return open_failure_; }
  // Sets 9600 8N1 with a raw byte path, keeping every other setting, and discards what was
  // waiting on the line; 1 on success, 0 after printing the error lines, and then the port is
  // closed.
  int Configure() override;
  // 13 when the whole frame was written, 0 on failure or when the port is not usable.
  int WriteFrame(const DeviceFrame& frame) override;
  // Reads at most 13 bytes that are already queued; their number, 0 when none or on failure.
  int ReadAvailable(DeviceFrame& buffer) override;
  // Reads and traces every byte already queued, and returns them. The rest of a reply abandoned
  // on this terminal is then noted as expected, anything else reported as an error.
  std::vector<std::uint8_t> DiscardInput() override;
  void AbandonReply(std::size_t missing) override { abandoned_unread_ = missing; }
  void Note(std::string_view text) override;
  void Close() override;

  bool IsOpen() const override { return fd_ >= 0; }
  // Set by EIO (or a vanished device) from a transfer, or by the line reporting a hang-up before
  // a request; cleared when the port is closed.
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

}  // namespace tarvik
