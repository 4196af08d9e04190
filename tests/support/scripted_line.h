#pragma once

#include <atomic>
#include <string>
#include <vector>

#include "link/serial_line.h"
#include "tests/support/scripted_port.h"

namespace tarvik::testing {

// A serial line over a ScriptedPort whose Open and Configure succeed or fail as a test says.
// The port refuses traffic while the line is closed or hung up.
class ScriptedLine final : public SerialLine {
 public:
  explicit ScriptedLine(ScriptedPort& port) : port_(port) { port_.SetOpen(false); }

  int Open(std::string_view name) override;
  // Succeeds or fails as Open does.
  int Reopen() override;
  OpenFailure open_failure() const override { return open_failure_; }
  int Configure() override;
  void Close() override;
  bool IsOpen() const override { return open_; }
  bool HungUp() const override { return port_.HungUp(); }
  int WriteFrame(const DeviceFrame& frame) override { return port_.WriteFrame(frame); }
  int ReadAvailable(DeviceFrame& buffer) override { return port_.ReadAvailable(buffer); }
  std::vector<std::uint8_t> DiscardInput() override { return port_.DiscardInput(); }
  void AbandonReply(std::size_t missing) override { port_.AbandonReply(missing); }
  void Note(std::string_view text) override { port_.Note(text); }

  // The adapter is pulled out: the port stays open but passes nothing, until it is closed.
  void HangUp();
  void SetOpenSucceeds(bool succeeds) { open_succeeds_ = succeeds; }
  // The cause a failing Open gives; kOther unless a test names one.
  void SetFailureCause(OpenFailure cause) { failure_cause_ = cause; }
  void SetConfigureSucceeds(bool succeeds) { configure_succeeds_ = succeeds; }
  // Opens by name and reopens.
  int OpenCalls() const { return open_calls_; }
  int ReopenCalls() const { return reopen_calls_; }

 private:
  void SetOpen(bool open);

  ScriptedPort& port_;
  std::atomic<bool> open_{false};
  std::atomic<bool> open_succeeds_{true};
  std::atomic<bool> configure_succeeds_{true};
  std::atomic<int> open_calls_{0};
  std::atomic<int> reopen_calls_{0};
  std::atomic<OpenFailure> failure_cause_{OpenFailure::kOther};
  std::atomic<OpenFailure> open_failure_{OpenFailure::kNone};
};

}  // namespace tarvik::testing
