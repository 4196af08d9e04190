#pragma once

#include <termios.h>

#include <cstdint>
#include <cstdio>
#include <span>
#include <string_view>

#include "link/serial_line.h"
#include "link/trace.h"
#include "platform/clock.h"

namespace tarvik {

// The RS-232 line to the processor: 9600 baud, 8N1, raw bytes. Every transfer is traced as one
// time-stamped hex line on `out`, every failed system call and every discarded byte as an error
// line there. No lock of its own: one exchange at a time is its callers' business.
class SerialPort final : public SerialLine {
 public:
  explicit SerialPort(const Clock& clock, std::FILE* out = stdout);
  ~SerialPort() override;
  SerialPort(const SerialPort&) = delete;
  SerialPort& operator=(const SerialPort&) = delete;

  // Opens the port for exclusive use; 1 on success, 0 after printing the error lines. A port that
  // is already open is closed first. A port another program holds (exclusive mode or flock) is
  // busy, for root too.
  int Open(std::string_view name) override;
  OpenFailure open_failure() const override { return open_failure_; }
  // Sets 9600 8N1 with a raw byte path, keeping every other setting, and discards what was
  // waiting on the line; 1 on success, 0 after printing the error lines, and then the port is
  // closed.
  int Configure() override;
  // 13 when the whole frame was written, 0 on failure or when the port is not usable.
  int WriteFrame(const DeviceFrame& frame) override;
  // Reads at most 13 bytes that are already queued; their number, 0 when none or on failure.
  int ReadAvailable(DeviceFrame& buffer) override;
  // Reads and traces every byte already queued; their number.
  int DiscardInput() override;
  void Close() override;

  bool IsOpen() const override { return fd_ >= 0; }
  // Set by EIO (or a vanished device) from a transfer, or by the line reporting a hang-up before
  // a request; cleared when the port is closed.
  bool HungUp() const override { return hung_up_; }

 private:
  bool Usable() const { return fd_ >= 0 && ready_ != 0; }
  void Trace(TraceDirection direction, std::span<const std::uint8_t> bytes);
  // Keeps the cause of `error`, prints the open's error lines and closes the port; always 0.
  int FailOpen(int error);
  // Prints the error lines of `call`, noting a hang-up.
  void Fail(std::string_view call, int error);
  // Prints the error lines of `call` and closes the port; always 0.
  int FailAndClose(std::string_view call, int error);

  const Clock& clock_;
  std::FILE* out_;
  int fd_ = -1;
  termios settings_{};
  std::int32_t ready_ = 0;
  bool exclusive_ = false;  // this port set the terminal's exclusive mode
  OpenFailure open_failure_ = OpenFailure::kNone;
  bool hung_up_ = false;
};

}  // namespace tarvik
