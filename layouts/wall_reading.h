#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "layouts/wall_layout.h"
#include "link/transact.h"
#include "mosaic/window_geometry.h"
#include "platform/clock.h"

namespace tarvik {

// Reading a whole wall from the device with the read commands Mosaic Setup uses. The mosaic
// mode travels in every read, so no mode is switched to read it. Everything here runs on the
// caller's thread and holds the line it is given for the whole call.

// What an operation on the wall is doing.
enum class LayoutStep : std::uint8_t {
  kIdentity,     // the identity query: model and resolution
  kReading,      // the windows of the wall
  kSending,      // the values that differ
  kReadingBack,  // the windows a value was sent to
};

// Told before every exchange of a step, and as soon as a channel has failed every attempt; the
// attempts a failed exchange is given again are not told.
struct LayoutProgress {
  LayoutStep step = LayoutStep::kIdentity;
  WallPlace place;  // channel 0 while the identity is read
  WindowSide side = WindowSide::Input;
  int done = 0;   // exchanges of the step already over (or passed over)
  int total = 0;  // exchanges the step takes when every one is answered at once
  // The channels that did not answer so far, in the order they fell silent.
  std::vector<int> silent_channels;
};
// Called on the thread of the operation; it must not wait for the interface thread.
using LayoutProgressFn = std::function<void(const LayoutProgress&)>;

// The device as its identity reply names it.
struct DeviceIdentity {
  int model_code = 0;
  int resolution_index = -1;
  Resolution resolution;

  bool operator==(const DeviceIdentity&) const = default;
};

// How an operation on the wall ended.
enum class WallEnd : std::uint8_t {
  kDone,
  kCancelled,
  kNoDevice,           // the identity query went unanswered
  kUnknownResolution,  // the device reports a resolution code with no size: no bound applies
  kStoppedAnswering,   // kLinkLostAfter exchanges in a row went unanswered
};

// The link-loss rule of the workers for an operation that holds the line, which no poll watches
// meanwhile: once kLinkLostAfter exchanges in a row brought no reply (or a reply to some other
// request) the device has stopped answering and the operation ends there, rather than spend its
// attempts on every channel left. Any other reply, a busy one too, starts the count again.
class AnswerCount {
 public:
  void Count(bool answered) { unanswered_ = answered ? 0 : unanswered_ + 1; }
  bool StoppedAnswering() const { return unanswered_ >= kLinkLostAfter; }

 private:
  int unanswered_ = 0;
};

// A read of one window gets this many attempts, with a second's pause after a failed one, as
// Mosaic Setup pauses; a channel whose read fails them all is taken for silent.
inline constexpr int kWallReadAttempts = 3;
inline constexpr int kWallSetAttempts = 3;
inline constexpr std::int64_t kWallRetryPauseMs = 1000;

struct IdentityRead {
  WallEnd end = WallEnd::kNoDevice;
  DeviceIdentity device;
};
IdentityRead ReadIdentity(const Link& link, std::stop_token stop, const LayoutProgressFn& progress,
                          AnswerCount& answers);

// One window, read with its attempts; none when every attempt failed, the device stopped
// answering or `stop` came first.
std::optional<WindowGeometry> ReadWindowAttempts(const Link& link, WindowSide side, WallPlace place,
                                                 std::stop_token stop, AnswerCount& answers);

struct PlacesRead {
  WallEnd end = WallEnd::kDone;  // kDone, kCancelled or kStoppedAnswering
  WallLayout windows;            // the places whose two windows were both read
  // Channels a read of which failed every attempt; their reads that were left are not made.
  std::vector<int> silent_channels;
};
// Reads both windows of every place, channel by channel, as step `step`. A stop request cuts
// the exchange under way short.
PlacesRead ReadPlaces(const Link& link, const std::vector<WallPlace>& places, LayoutStep step,
                      std::stop_token stop, const LayoutProgressFn& progress, AnswerCount& answers);

struct WallRead {
  WallEnd end = WallEnd::kNoDevice;
  DeviceIdentity device;
  WallLayout layout;  // with kDone: stamped with the device's model, resolution and the time
  std::vector<int> silent_channels;
};
// The identity, then every channel of the model in every mode: 1 + 72 exchanges on a device
// that answers, 1 + 24 on a Tarvik-A. A device that stops answering ends the read with nothing.
WallRead ReadWall(const Link& link, std::stop_token stop, const LayoutProgressFn& progress);

// "2024-05-31 18:04:09".
std::string LayoutTimeText(const LocalDateTime& time);

}  // namespace tarvik
