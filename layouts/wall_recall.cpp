/*
 * Compares a wall layout with the device, and puts a layout back by sending only the values that
 * differ. Both public functions begin with ReadLayoutPlaces, which identifies the device, sets
 * aside the channels its model lacks and reads the remaining places. A comparison ends there; a
 * put-back goes on in Recall, which sends values, reads back the windows it touched and compares
 * again. One AnswerCount is passed through all the steps of an operation, so the judgement that
 * the device has stopped answering spans them.
 */
#include "layouts/wall_recall.h"

#include <algorithm>

#include "mosaic/geometry_bounds.h"
#include "mosaic/geometry_commands.h"

namespace tarvik {
namespace {

// The device's windows at the layout's places that the device has.
struct LayoutOnDevice {
  WallEnd end = WallEnd::kNoDevice;
  DeviceIdentity device;
  PlacesRead read;
  // Each channel once, in ascending order, however many places of the layout use it.
  std::vector<int> not_on_model;
};

LayoutOnDevice ReadLayoutPlaces(const Link& link, const WallLayout& layout, std::stop_token stop,
                                const LayoutProgressFn& progress, AnswerCount& answers) {
  LayoutOnDevice on_device;
  const IdentityRead identity = ReadIdentity(link, stop, progress, answers);
  on_device.end = identity.end;
  on_device.device = identity.device;
  if (identity.end != WallEnd::kDone) return on_device;
  const int channels = WallChannels(identity.device.model_code);
  std::vector<WallPlace> places;
  for (const WallPlace place : layout.Places()) {
    // On a model with 4 channels, places on channels 3, 5 and 5 leave one place to read and a
    // single 5 in not_on_model.
    if (place.channel <= channels) {
      places.push_back(place);
    } else if (std::find(on_device.not_on_model.begin(), on_device.not_on_model.end(),
                         place.channel) == on_device.not_on_model.end()) {
      on_device.not_on_model.push_back(place.channel);
    }
  }
  std::sort(on_device.not_on_model.begin(), on_device.not_on_model.end());
  on_device.read = ReadPlaces(link, places, LayoutStep::kReading, stop, progress, answers);
  // Replaces the end taken from the identification, so kDone here means that both the
  // identification and the reading ran through.
  on_device.end = on_device.read.end;
  return on_device;
}

// True only once the device acknowledges the value. False does not prove that the old value still
// stands: an unanswered set may have taken effect, which is why the caller marks the window as
// touched before calling.
bool SetWithAttempts(const Link& link, WallPlace place, GeometryField field, std::int32_t value,
                     std::stop_token stop, AnswerCount& answers) {
  for (int attempt = 1; attempt <= kWallSetAttempts; ++attempt) {
    // A set under way is never cut short: the device would be left holding a value nobody knows.
    const GeometryOutcome outcome =
        SetGeometryValue(link, {place.channel, place.mode}, field, value);
    // Any reply counts as an answer, even one that refuses the value; only NotAnswered counts as
    // silence.
    answers.Count(outcome != GeometryOutcome::NotAnswered);
    if (outcome == GeometryOutcome::Done) return true;
    if (answers.StoppedAnswering()) return false;
    // There is no pause after the last attempt, since nothing follows it.
    if (attempt < kWallSetAttempts && !link.clock.SleepFor(kWallRetryPauseMs, stop)) return false;
  }
  return false;
}

std::vector<GeometryField> DifferingFields(const ChannelGeometry& layout,
                                           const ChannelGeometry& device) {
  std::vector<GeometryField> fields;
  // The fields come out in the order of kGeometryFieldTraits, which is also the order
  // SendDifferences tries them in.
  for (const GeometryFieldTraits& traits : kGeometryFieldTraits) {
    if (ValueOf(layout, traits.field) != ValueOf(device, traits.field)) {
      fields.push_back(traits.field);
    }
  }
  return fields;
}

class Recall {
 public:
  Recall(const Link& link, const WallLayout& layout, std::stop_token stop,
         const LayoutProgressFn& progress)
      : link_(link), layout_(layout), stop_(std::move(stop)), progress_(progress) {}

  RecallReport Run() {
    LayoutOnDevice on_device = ReadLayoutPlaces(link_, layout_, stop_, progress_, answers_);
    report_.end = on_device.end;
    report_.device = on_device.device;
    // The report is filled before the end is tested, so a reading cut short still tells which
    // channels were silent or not on the model.
    report_.not_on_model = std::move(on_device.not_on_model);
    report_.silent_channels = std::move(on_device.read.silent_channels);
    if (on_device.end != WallEnd::kDone) return report_;
    device_ = std::move(on_device.read.windows);
    if (SendDifferences()) ReadBack();
    // Runs after a cancelled sending too. device_ then holds the first read plus the acknowledged
    // values, so the comparison shows how far the put-back came.
    report_.after = CompareLayouts(layout_, device_);
    return report_;
  }

 private:
  void Tell(LayoutStep step, WindowPlace at, int done, int total) const {
    if (progress_) progress_({step, at.place, at.side, done, total, report_.silent_channels});
  }

  // Cancelled, or the device stopped answering: nothing more is sent or read.
  bool Cancelled() {
    // Silence is tested first, so a stop request that arrives after the device fell silent is
    // still reported as kStoppedAnswering.
    if (answers_.StoppedAnswering()) {
      report_.end = WallEnd::kStoppedAnswering;
      return true;
    }
    if (!stop_.stop_requested()) return false;
    report_.end = WallEnd::kCancelled;
    return true;
  }

  // False when cancelled or the device stopped answering.
  bool SendDifferences() {
    // Counts every differing value, including those later found out of bounds, while sent_ counts
    // only values tried. With 10 differing and 2 out of bounds, the last progress report says 7 of
    // 10, as the count is passed before it is raised.
    int total = 0;
    for (const WallPlace place : device_.Places())
      total += static_cast<int>(DifferingFields(*layout_.At(place), *device_.At(place)).size());
    for (const WallPlace place : device_.Places()) {
      ChannelGeometry& applied = *device_.At(place);
      const ChannelGeometry& target = *layout_.At(place);
      std::vector<GeometryField> pending = DifferingFields(target, applied);
      // Each value is judged against what the device holds by then: a round without a value
      // in bounds leaves the rest out of bounds for good.
      for (bool sent_one = true; sent_one;) {
        // On a picture 1920 wide, take a window at start 960, width 960 that is to have start 0,
        // width 1920. If the width is tried first it does not fit and is skipped; start 0 is sent,
        // and the next round sends the width. Each further round needs a value removed from
        // pending, so the loop ends.
        sent_one = false;
        for (auto field = pending.begin(); field != pending.end();) {
          const std::int32_t value = ValueOf(target, *field);
          if (!WithinBounds(*field, value, report_.device.resolution, applied)) {
            ++field;
            continue;
          }
          if (Cancelled()) return false;
          const WindowPlace window{place, TraitsOf(*field).side};
          Tell(LayoutStep::kSending, window, sent_++, total);
          // Recorded before the set, so a window whose only value went unacknowledged is read back
          // as well.
          if (std::find(touched_.begin(), touched_.end(), window) == touched_.end()) {
            touched_.push_back(window);
          }
          const std::int32_t before = ValueOf(applied, *field);
          if (SetWithAttempts(link_, place, *field, value, stop_, answers_)) {
            // Only an acknowledged value enters the picture of the device that later bounds checks
            // use.
            SetValue(applied, *field, value);
            report_.sent.push_back({place, *field, value, before});
          } else {
            report_.refused.push_back({place, *field, value, before, Refusal::kNotAcknowledged});
          }
          // Removed whether acknowledged or not: a value that used up its attempts is not tried
          // again in the next round.
          field = pending.erase(field);
          sent_one = true;
        }
      }
      for (const GeometryField field : pending) {
        report_.refused.push_back(
            {place, field, ValueOf(target, field), ValueOf(applied, field), Refusal::kOutOfBounds});
      }
    }
    // A device that falls silent on the very last value also gets here; the first check in
    // ReadBack then sets the end.
    return true;
  }

  // Every window a value was sent to, whether or not the device acknowledged it.
  void ReadBack() {
    const int total = static_cast<int>(touched_.size());
    for (int k = 0; k < total; ++k) {
      const WindowPlace window = touched_[static_cast<std::size_t>(k)];
      if (Cancelled()) return;
      Tell(LayoutStep::kReadingBack, window, k, total);
      const std::optional<WindowGeometry> read =
          ReadWindowAttempts(link_, window.side, window.place, stop_, answers_);
      // Checked again after the read, so a window whose read was broken off is not listed as one
      // that failed to read back.
      if (Cancelled()) return;
      if (read) {
        // Overwrites the whole window, so what the device reports takes the place of what the
        // acknowledgements led us to assume.
        device_.At(window.place)->window(window.side) = *read;
      } else {
        report_.not_read_back.push_back(window);
      }
    }
  }

  // The link, layout and progress function are held by reference and must outlive this object;
  // PutBack uses it as a temporary within one call.
  const Link& link_;
  const WallLayout& layout_;
  const std::stop_token stop_;
  const LayoutProgressFn& progress_;
  RecallReport report_;
  WallLayout device_;  // what the device holds, as far as it is known
  AnswerCount answers_;
  std::vector<WindowPlace> touched_;
  int sent_ = 0;
};

}  // namespace

DeviceComparison CompareWithDevice(const Link& link, const WallLayout& layout, std::stop_token stop,
                                   const LayoutProgressFn& progress) {
  AnswerCount answers;
  LayoutOnDevice on_device = ReadLayoutPlaces(link, layout, stop, progress, answers);
  DeviceComparison comparison{on_device.end,
                              on_device.device,
                              {},
                              std::move(on_device.not_on_model),
                              std::move(on_device.read.silent_channels)};
  // Left empty when the reading did not finish. An empty comparison therefore means equality only
  // together with kDone.
  if (on_device.end == WallEnd::kDone) {
    comparison.comparison = CompareLayouts(layout, on_device.read.windows);
  }
  return comparison;
}

RecallReport PutBack(const Link& link, const WallLayout& layout, std::stop_token stop,
                     const LayoutProgressFn& progress) {
  return Recall(link, layout, std::move(stop), progress).Run();
}

}  // namespace tarvik
