/*
 * Plays the device at the far end of a ScriptedPort, answering written frames with replies set
 * beforehand. The constructor hooks Respond into the port, and Respond picks the reply by byte 2
 * of the request. The mutex lets a test change replies while another thread writes frames.
 */
#include "tests/support/scripted_device.h"

#include <utility>

#include "link/commands.h"

namespace tarvik::testing {

Bytes IdentityBytes(std::uint8_t id) {
  return ReplyBytes(id, command::kIdentityQuery, {3, 16, 0, 2, 0, 0, 123});
}

Bytes StatusBytes(std::uint8_t id, Bytes data) {
  return ReplyBytes(id, command::kStatusQuery, std::move(data));
}

Bytes StatusBytes(std::uint8_t id) {
  return StatusBytes(id, {0, 6, 0, 0, 0, 0, 1});
}

Bytes WithBadCheck(Bytes frame) {
  frame.back() ^= 0xFF;
  return frame;
}

ScriptedDevice::ScriptedDevice(ScriptedPort& port) {
  // The port's responder points to this object, so the device must live as long as frames are
  // written to the port.
  port.SetResponder(
      [this](ScriptedPort& line, const DeviceFrame& request) { Respond(line, request); });
}

void ScriptedDevice::AnswerIdentity(std::optional<Bytes> reply) {
  std::lock_guard lock(mutex_);
  identity_ = std::move(reply);
}

void ScriptedDevice::AnswerStatus(std::optional<Bytes> reply) {
  std::lock_guard lock(mutex_);
  status_ = std::move(reply);
}

void ScriptedDevice::AnswerCommands(std::optional<Bytes> reply) {
  std::lock_guard lock(mutex_);
  command_ = std::move(reply);
  // Echoing wins over command_ in Respond, so it must be off for the reply set here to be used.
  echo_commands_ = false;
}

void ScriptedDevice::EchoCommands() {
  std::lock_guard lock(mutex_);
  echo_commands_ = true;
}

void ScriptedDevice::Silence() {
  std::lock_guard lock(mutex_);
  identity_.reset();
  status_.reset();
  command_.reset();
  echo_commands_ = false;
}

void ScriptedDevice::OnRequest(RequestHook hook) {
  std::lock_guard lock(mutex_);
  hook_ = std::move(hook);
}

void ScriptedDevice::Respond(ScriptedPort& port, const DeviceFrame& request) {
  RequestHook hook;
  std::optional<Bytes> reply;
  {
    std::lock_guard lock(mutex_);
    // Hook and reply are copied under the lock and used after its release, so a hook can call the
    // setters without a deadlock; what it sets counts from the next request.
    hook = hook_;
    switch (request[2]) {
      case command::kIdentityQuery:
        reply = identity_;
        break;
      case command::kStatusQuery:
        reply = status_;
        break;
      default:
        reply = echo_commands_ ? Bytes(request.begin(), request.end()) : command_;
    }
  }
  if (hook) hook(request);
  if (reply) port.DeliverIn(0, std::move(*reply));
}

}  // namespace tarvik::testing
