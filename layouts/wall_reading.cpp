/*
 * Reads a whole wall over one link: first the identity, then the input and output windows of every
 * place the model has. ReadWall runs the steps in that order because the model code from the
 * identity decides how many channels there are to ask for. One AnswerCount passes through every
 * exchange, so unanswered exchanges add up across windows and channels until a reply clears them.
 * Failed exchanges are repeated after a pause, and a stop request is checked between the steps and
 * ends the operation as cancelled.
 */
#include "layouts/wall_reading.h"

#include <algorithm>
#include <cstdio>

#include "link/commands.h"
#include "link/device_reports.h"
#include "mosaic/geometry_commands.h"

namespace tarvik {
namespace {

void Tell(const LayoutProgressFn& progress, const LayoutProgress& at) {
  if (progress) progress(at);
}

// False means the pause was cut short; callers then give up instead of trying again.
bool Pause(const Link& link, std::stop_token stop) {
  return link.clock.SleepFor(kWallRetryPauseMs, stop);
}

WindowRead ReadWindowOnce(const Link& link, WindowSide side, WallPlace place, std::stop_token stop,
                          AnswerCount& answers) {
  const GeometryTarget target{place.channel, place.mode};
  const DeviceFrame request = WindowReadFrame(link.device_id, side, target);
  DeviceFrame reply{};
  const TransactResult result = Transact(link, request, reply, timeout::kMosaicRead, stop);
  WindowRead read{JudgeReadReply(result, request, reply), {}};
  // A refused or otherwise unusable reply still clears the count, since the device is alive; only
  // silence or an echo of another request adds to it.
  answers.Count(read.outcome != GeometryOutcome::NotAnswered &&
                read.outcome != GeometryOutcome::WrongEcho);
  if (read.outcome == GeometryOutcome::Done) read.window = DecodeWindow(side, reply);
  return read;
}

}  // namespace

IdentityRead ReadIdentity(const Link& link, std::stop_token stop, const LayoutProgressFn& progress,
                          AnswerCount& answers) {
  Tell(progress, {LayoutStep::kIdentity, {0, 0}, WindowSide::Input, 0, 1, {}});
  for (int attempt = 1; attempt <= kWallReadAttempts; ++attempt) {
    DeviceFrame reply{};
    const TransactResult result =
        Transact(link, IdentityQuery(link.device_id), reply, timeout::kPoll, stop);
    // Checked before the reply is judged, so a cancel is neither counted as silence nor retried.
    if (stop.stop_requested()) return {WallEnd::kCancelled, {}};
    // A reply with a bad check counts as an answer although it cannot be used; a sound reply to
    // another command does not.
    answers.Count(result == TransactResult::Replied &&
                  (!HasValidCheck(reply) || reply[2] == command::kIdentityQuery));
    // A busy device answers with 0xFF in every data byte: that is no resolution code.
    if (IsValidReply(result, reply) && reply[2] == command::kIdentityQuery && !IsBusyReply(reply)) {
      const IdentityReport report = ParseIdentityReply(reply);
      const std::optional<CodedResolution> resolution = ResolutionOfCode(report.resolution_code);
      // Asking again would bring the same code, so this ends at once, keeping the model code with
      // index -1.
      if (!resolution) return {WallEnd::kUnknownResolution, {report.model_code, -1, {}}};
      return {WallEnd::kDone,
              {report.model_code, resolution->index, {resolution->width, resolution->height}}};
    }
    // No pause follows the last attempt: three attempts cost at most two pauses.
    if (attempt < kWallReadAttempts && !Pause(link, stop)) return {WallEnd::kCancelled, {}};
  }
  // Also reached when every attempt brought only busy or damaged replies.
  return {WallEnd::kNoDevice, {}};
}

std::optional<WindowGeometry> ReadWindowAttempts(const Link& link, WindowSide side, WallPlace place,
                                                 std::stop_token stop, AnswerCount& answers) {
  for (int attempt = 1; attempt <= kWallReadAttempts; ++attempt) {
    const WindowRead read = ReadWindowOnce(link, side, place, stop, answers);
    if (read.outcome == GeometryOutcome::Done) return read.window;
    // An empty result has several causes, so the caller must check the stop request and the count
    // itself before it calls the channel silent.
    if (stop.stop_requested() || answers.StoppedAnswering()) return std::nullopt;
    if (attempt < kWallReadAttempts && !Pause(link, stop)) return std::nullopt;
  }
  return std::nullopt;
}

PlacesRead ReadPlaces(const Link& link, const std::vector<WallPlace>& places, LayoutStep step,
                      std::stop_token stop, const LayoutProgressFn& progress,
                      AnswerCount& answers) {
  std::vector<WallPlace> ordered = places;
  // Channel by channel, so that the operator sees which channel is read and a silent channel
  // costs its attempts once.
  std::stable_sort(ordered.begin(), ordered.end(), [](WallPlace a, WallPlace b) {
    return a.channel != b.channel ? a.channel < b.channel : a.mode < b.mode;
  });
  PlacesRead read;
  const int total = 2 * static_cast<int>(ordered.size());
  for (std::size_t k = 0; k < ordered.size(); ++k) {
    const WallPlace place = ordered[k];
    const bool silent = std::find(read.silent_channels.begin(), read.silent_channels.end(),
                                  place.channel) != read.silent_channels.end();
    if (silent) continue;
    ChannelGeometry windows;
    bool answered = true;
    for (const WindowSide side : {WindowSide::Input, WindowSide::Output}) {
      if (stop.stop_requested()) return {WallEnd::kCancelled, {}, {}};
      // Counted from the place's position, so skipped places move it on too: the output window of
      // the sixth place (k = 5) gives 2 * 5 + 1 = 11.
      const int done = 2 * static_cast<int>(k) + (side == WindowSide::Output ? 1 : 0);
      Tell(progress, {step, place, side, done, total, read.silent_channels});
      const std::optional<WindowGeometry> window =
          ReadWindowAttempts(link, side, place, stop, answers);
      // This check and the next must come before the test of the window, or a cancel or a lost
      // device would be recorded as a silent channel.
      if (stop.stop_requested()) return {WallEnd::kCancelled, {}, {}};
      if (answers.StoppedAnswering()) {
        return {WallEnd::kStoppedAnswering, {}, std::move(read.silent_channels)};
      }
      // The channel's remaining modes are skipped, but places of it read earlier stay in the
      // result.
      if (!window) {
        answered = false;
        read.silent_channels.push_back(place.channel);
        // Said now, not at the next read: the next may be a channel's attempts away.
        Tell(progress, {step, place, side, done + 1, total, read.silent_channels});
        break;
      }
      windows.window(side) = *window;
    }
    // A place is stored only with both windows; an input window whose output failed is dropped.
    if (answered) read.windows.At(place) = windows;
  }
  return read;
}

WallRead ReadWall(const Link& link, std::stop_token stop, const LayoutProgressFn& progress) {
  // Taken before the first exchange, so the layout carries the time the read began, not when it
  // ended.
  const LocalDateTime started = link.clock.Now();
  AnswerCount answers;
  const IdentityRead identity = ReadIdentity(link, stop, progress, answers);
  if (identity.end != WallEnd::kDone) return {identity.end, identity.device, {}, {}};
  std::vector<WallPlace> places;
  for (int mode = 0; mode < kLayoutModes; ++mode) {
    for (int channel = 1; channel <= WallChannels(identity.device.model_code); ++channel)
      places.push_back({mode, channel});
  }
  PlacesRead read = ReadPlaces(link, places, LayoutStep::kReading, stop, progress, answers);
  // Windows already read are dropped here; silent channels alone do not lead here, as such a read
  // still ends with kDone.
  if (read.end != WallEnd::kDone) {
    return {read.end, identity.device, {}, std::move(read.silent_channels)};
  }
  WallLayout& layout = read.windows;
  layout.model_code = identity.device.model_code;
  layout.resolution_index = identity.device.resolution_index;
  layout.read_at = LayoutTimeText(started);
  return {WallEnd::kDone, identity.device, std::move(layout), std::move(read.silent_channels)};
}

std::string LayoutTimeText(const LocalDateTime& time) {
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", time.year, time.month, time.day,
                time.hour, time.minute, time.second);
  return text;
}

}  // namespace tarvik
