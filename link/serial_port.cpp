/*
 * Hands each call straight to the one line MakeSystemSerialLine built, adding no check, lock or
 * state, so every result, failure cause and open state is that line's.
 */
#include "link/serial_port.h"

#include <utility>

#include "link/system_serial_line.h"

namespace tarvik {

SerialPort::SerialPort(const Clock& clock, std::FILE* out, std::string proc)
    : line_(MakeSystemSerialLine(clock, out, std::move(proc))) {}

SerialPort::~SerialPort() = default;

int SerialPort::Open(std::string_view name) {
  return line_->Open(name);
}

// No name is passed on, so `line_` has to remember it from Open; the const pointer keeps the same
// object across Close.
int SerialPort::Reopen() {
  return line_->Reopen();
}

OpenFailure SerialPort::open_failure() const {
  return line_->open_failure();
}

int SerialPort::Configure() {
  return line_->Configure();
}

int SerialPort::WriteFrame(const DeviceFrame& frame) {
  return line_->WriteFrame(frame);
}

int SerialPort::ReadAvailable(DeviceFrame& buffer) {
  return line_->ReadAvailable(buffer);
}

std::vector<std::uint8_t> SerialPort::DiscardInput() {
  return line_->DiscardInput();
}

// Nothing is counted here: `missing` must reach the same line that DiscardInput later drains.
void SerialPort::AbandonReply(std::size_t missing) {
  line_->AbandonReply(missing);
}

void SerialPort::Note(std::string_view text) {
  line_->Note(text);
}

void SerialPort::Close() {
  line_->Close();
}

bool SerialPort::IsOpen() const {
  return line_->IsOpen();
}

bool SerialPort::HungUp() const {
  return line_->HungUp();
}

}  // namespace tarvik
