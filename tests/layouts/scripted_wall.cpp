/*
 * Answers the requests written to a scripted port from a simulated device, so that tests of a
 * whole wall need no hardware. Each request goes to Respond, which runs the test's hook and then
 * drops the request, replies busy or lets the device answer. Set and Holds ask the device
 * directly, past the port, so they leave no trace in the request lists and are not affected by
 * silence or busy replies.
 */
#include "tests/layouts/scripted_wall.h"

#include "link/commands.h"
#include "mosaic/geometry_commands.h"

namespace tarvik::testing {
namespace {

constexpr std::int64_t kReplyDelayMs = 20;

// Set commands have the odd codes of this range; an even code in it does not count as a set.
bool IsGeometrySet(std::uint8_t code) {
  return code >= command::kSetInputHStart && code <= command::kSetOutputHeight && code % 2 == 1;
}

// The channel a geometry request names, or 0.
int ChannelOf(const DeviceFrame& request) {
  const std::uint8_t code = request[2];
  if (IsGeometrySet(code)) return request[3];
  // A read carries its channel in the command byte: with a base of 158, code a3 (163) is channel
  // 5.
  for (const int base : {command::kReadInputWindowBase, command::kReadOutputWindowBase}) {
    if (code > base && code <= base + command::kMaxChannel) return code - base;
  }
  return 0;
}

}  // namespace

ScriptedWall::ScriptedWall(sim::DeviceSettings settings) : device_(settings) {
  port_.SetResponder(
      [this](ScriptedPort& port, const DeviceFrame& request) { Respond(port, request); });
}

void ScriptedWall::Set(WallPlace place, GeometryField field, std::int32_t value) {
  std::lock_guard lock(mutex_);
  device_.Answer(GeometrySetFrame(1, {place.channel, place.mode}, field, value));
}

ChannelGeometry ScriptedWall::Holds(WallPlace place) {
  std::lock_guard lock(mutex_);
  ChannelGeometry held;
  for (const WindowSide side : {WindowSide::Input, WindowSide::Output}) {
    const DeviceFrame request = WindowReadFrame(1, side, {place.channel, place.mode});
    held.window(side) = DecodeWindow(side, *device_.Answer(request));
  }
  return held;
}

void ScriptedWall::SilenceChannel(int channel) {
  std::lock_guard lock(mutex_);
  silent_channels_.insert(channel);
}

void ScriptedWall::SilenceAll() {
  std::lock_guard lock(mutex_);
  all_silent_ = true;
}

void ScriptedWall::BusyNext(int count) {
  std::lock_guard lock(mutex_);
  busy_ = count;
}

void ScriptedWall::OnRequest(Hook hook) {
  std::lock_guard lock(mutex_);
  hook_ = std::move(hook);
}

std::vector<std::string> ScriptedWall::Requests() const {
  std::vector<std::string> requests;
  for (const ScriptedPort::Written& written : port_.Writes())
    requests.push_back(HexBytes(std::span(written.frame).subspan(2, 6)));
  return requests;
}

std::vector<std::string> ScriptedWall::SetRequests() const {
  std::vector<std::string> sets;
  for (const ScriptedPort::Written& written : port_.Writes()) {
    if (IsGeometrySet(written.frame[2]))
      sets.push_back(HexBytes(std::span(written.frame).subspan(2, 6)));
  }
  return sets;
}

void ScriptedWall::Respond(ScriptedPort& port, const DeviceFrame& request) {
  Hook hook;
  {
    std::lock_guard lock(mutex_);
    // Copied so that it can run without the lock: a hook may call BusyNext or SilenceChannel,
    // which take the same mutex and would deadlock.
    hook = hook_;
  }
  if (hook) hook(request);
  std::optional<DeviceFrame> reply;
  {
    // Locked again after the hook, so what it changed already applies to this request.
    std::lock_guard lock(mutex_);
    // Silence comes first, so an unanswered request uses up no busy reply.
    if (all_silent_ || silent_channels_.contains(ChannelOf(request))) return;
    if (busy_ > 0) {
      --busy_;
      reply = device_.BusyReply(request);
    } else {
      reply = device_.Answer(request);
    }
  }
  if (reply) port.DeliverIn(kReplyDelayMs, std::vector<std::uint8_t>(reply->begin(), reply->end()));
}

}  // namespace tarvik::testing
