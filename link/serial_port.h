#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "link/serial_line.h"
#include "platform/clock.h"

namespace tarvik {

// The RS-232 line to the processor: 9600 baud, 8N1, raw bytes. Every transfer is traced as one
// time-stamped hex line on `out`, bytes read only to be thrown away too; every failed system call
// and every stray byte thrown away is an error line there. No lock of its own: one exchange at a
// time is its callers' business. `proc` is where the system's process table is mounted, which tells
// who holds a busy port (Linux). The work is this system's line's (link/linux/, link/windows/);
// this is the one every program and test holds.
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
  OpenFailure open_failure() const override;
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
  void AbandonReply(std::size_t missing) override;
  void Note(std::string_view text) override;
  void Close() override;

  bool IsOpen() const override;
  // Set by EIO (or a vanished device) from a transfer, or by the line reporting a hang-up before
  // a request; cleared when the port is closed.
  bool HungUp() const override;

 private:
  const std::unique_ptr<SerialLine> line_;  // this system's: link/linux/, link/windows/
};

}  // namespace tarvik
