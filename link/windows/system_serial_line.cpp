#include "link/system_serial_line.h"

#include <windows.h>

#include <algorithm>
#include <array>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include "link/discarded_input.h"
#include "link/trace.h"

namespace tarvik {
namespace {

// The system's text for a GetLastError code, without its line end.
std::string SystemText(DWORD error) {
  std::array<char, 512> text{};
  const DWORD length =
      FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, error, 0,
                     text.data(), static_cast<DWORD>(text.size()), nullptr);
  std::string out(text.data(), length);
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r' || out.back() == ' '))
    out.pop_back();
  return out.empty() ? "error " + std::to_string(error) : out;
}

OpenFailure OpenFailureOfSystem(DWORD error) {
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_DEVICE_NOT_CONNECTED:
      return OpenFailure::kNoSuchDevice;
    // A COM port is opened without sharing: another program's open is this answer.
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
      return OpenFailure::kBusy;
    case ERROR_INVALID_FUNCTION:
    case ERROR_NOT_SUPPORTED:
      return OpenFailure::kNotSerialPort;
    default:
      return OpenFailure::kOther;
  }
}

// "COM5" as the device path CreateFile takes, which also reaches COM10 and beyond.
std::wstring DevicePath(std::string_view name) {
  return L"\\\\.\\" + std::wstring(name.begin(), name.end());
}

// The line on a Windows COM port: opened without sharing, which is the system's own exclusive
// use; the system says nothing of who holds a busy one.
class WindowsSerialLine final : public SerialLine {
 public:
  WindowsSerialLine(const Clock& clock, std::FILE* out) : clock_(clock), out_(out) {}
  ~WindowsSerialLine() override { Close(); }
  WindowsSerialLine(const WindowsSerialLine&) = delete;
  WindowsSerialLine& operator=(const WindowsSerialLine&) = delete;

  int Open(std::string_view name) override {
    Close();
    name_ = std::string(name);
    return OpenByName();
  }
  // A COM port keeps its name for its device: the name alone is opened again.
  int Reopen() override {
    Close();
    if (name_.empty()) return FailOpen(ERROR_FILE_NOT_FOUND);
    return OpenByName();
  }
  OpenFailure open_failure() const override { return open_failure_; }

  int Configure() override {
    DCB settings{};
    settings.DCBlength = sizeof(settings);
    if (!GetCommState(handle_, &settings)) return FailAndClose("GetCommState");
    settings.BaudRate = CBR_9600;
    settings.ByteSize = 8;
    settings.Parity = NOPARITY;
    settings.StopBits = ONESTOPBIT;
    settings.fBinary = TRUE;
    settings.fParity = FALSE;
    // Frames are binary: 0x11 and 0x13 are no flow control, and no byte is dropped or replaced.
    settings.fOutX = FALSE;
    settings.fInX = FALSE;
    settings.fErrorChar = FALSE;
    settings.fNull = FALSE;
    settings.fAbortOnError = FALSE;
    if (!SetCommState(handle_, &settings)) return FailAndClose("SetCommState");
    // Reads only ever take the bytes already queued; they never wait for more.
    COMMTIMEOUTS timeouts{};
    timeouts.ReadIntervalTimeout = MAXDWORD;
    if (!SetCommTimeouts(handle_, &timeouts)) return FailAndClose("SetCommTimeouts");
    ready_ = true;
    // What waits on the line now is a reply to a program that ended before reading it, or noise.
    DiscardInput();
    return 1;
  }

  int WriteFrame(const DeviceFrame& frame) override {
    if (!Usable()) return 0;
    abandoned_unread_ = 0;
    DWORD written = 0;
    if (!WriteFile(handle_, frame.data(), static_cast<DWORD>(frame.size()), &written, nullptr) ||
        written != frame.size()) {
      Fail("WriteFile");
      return 0;
    }
    Trace(TraceDirection::kSent, frame);
    return static_cast<int>(written);
  }

  int ReadAvailable(DeviceFrame& buffer) override {
    if (!Usable()) return 0;
    DWORD read = 0;
    if (!ReadFile(handle_, buffer.data(), static_cast<DWORD>(buffer.size()), &read, nullptr)) {
      Fail("ReadFile");
      return 0;
    }
    if (read == 0) return 0;
    Trace(TraceDirection::kReceived, std::span(buffer.data(), static_cast<std::size_t>(read)));
    return static_cast<int>(read);
  }

  std::vector<std::uint8_t> DiscardInput() override {
    std::vector<std::uint8_t> discarded;
    if (!Usable()) return discarded;
    DWORD errors = 0;
    COMSTAT status{};
    if (!ClearCommError(handle_, &errors, &status)) {
      Fail("ClearCommError");
      return discarded;
    }
    // Only what is there now: a line that never stops talking must not keep the request back.
    std::array<std::uint8_t, 256> stale{};
    while (discarded.size() < status.cbInQue) {
      const DWORD wanted = static_cast<DWORD>(
          std::min<std::size_t>(stale.size(), status.cbInQue - discarded.size()));
      DWORD read = 0;
      if (!ReadFile(handle_, stale.data(), wanted, &read, nullptr)) Fail("ReadFile");
      if (read == 0) break;
      const std::span<const std::uint8_t> bytes(stale.data(), read);
      Trace(TraceDirection::kReceived, bytes);
      ReportDiscarded(out_, clock_.Now(), bytes, abandoned_unread_);
      discarded.insert(discarded.end(), bytes.begin(), bytes.end());
    }
    PurgeComm(handle_, PURGE_RXCLEAR);
    return discarded;
  }

  void AbandonReply(std::size_t missing) override { abandoned_unread_ = missing; }

  void Note(std::string_view text) override {
    try {
      EmitLine(out_, TraceNote(clock_.Now(), text));
    } catch (const std::bad_alloc&) {
    }
  }

  void Close() override {
    if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
    handle_ = INVALID_HANDLE_VALUE;
    ready_ = false;
    hung_up_ = false;
  }

  bool IsOpen() const override { return handle_ != INVALID_HANDLE_VALUE; }
  bool HungUp() const override { return hung_up_; }

 private:
  int OpenByName() {
    open_failure_ = OpenFailure::kNone;
    if (name_.empty()) return FailOpen(ERROR_FILE_NOT_FOUND);
    // No sharing: the port is this program's alone while it is open.
    handle_ = CreateFileW(DevicePath(name_).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                          OPEN_EXISTING, 0, nullptr);
    if (handle_ == INVALID_HANDLE_VALUE) return FailOpen(GetLastError());
    return 1;
  }

  bool Usable() const { return handle_ != INVALID_HANDLE_VALUE && ready_; }

  void Trace(TraceDirection direction, std::span<const std::uint8_t> bytes) {
    try {
      EmitLine(out_, TraceLine(clock_.Now(), direction, bytes));
    } catch (const std::bad_alloc&) {
    }
  }

  int FailOpen(DWORD error) {
    open_failure_ = OpenFailureOfSystem(error);
    EmitCallFailure(out_, "CreateFile", SystemText(error));
    Close();
    return 0;
  }

  void Fail(std::string_view call) {
    const DWORD error = GetLastError();
    EmitCallFailure(out_, call, SystemText(error));
    // An unplugged USB adapter answers so.
    if (error == ERROR_BAD_COMMAND || error == ERROR_DEVICE_NOT_CONNECTED ||
        error == ERROR_GEN_FAILURE || error == ERROR_OPERATION_ABORTED) {
      hung_up_ = true;
    }
  }

  int FailAndClose(std::string_view call) {
    EmitCallFailure(out_, call, SystemText(GetLastError()));
    Close();
    return 0;
  }

  const Clock& clock_;
  std::FILE* out_;
  std::string name_;  // what the last Open was given
  HANDLE handle_ = INVALID_HANDLE_VALUE;
  bool ready_ = false;
  OpenFailure open_failure_ = OpenFailure::kNone;
  bool hung_up_ = false;
  std::size_t abandoned_unread_ = 0;
};

}  // namespace

std::unique_ptr<SerialLine> MakeSystemSerialLine(const Clock& clock, std::FILE* out, std::string) {
  return std::make_unique<WindowsSerialLine>(clock, out);
}

}  // namespace tarvik
