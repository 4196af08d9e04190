/*
 * Runs the exchanges behind Detect, the Set buttons and the mode switch, each over the caller's
 * link with the same timeout. Setting a field checks the value and the device before sending, then
 * reduces the reply to an outcome of its own. MessageOf turns that outcome into the text for the
 * operator.
 */
#include "fastmosaic/splice_commands.h"

#include "fastmosaic/fast_mosaic_texts.h"
#include "link/commands.h"
#include "mosaic/geometry_bounds.h"
#include "mosaic/geometry_commands.h"
#include "mosaic/geometry_texts.h"

namespace tarvik {

std::optional<DetectedDevice> DetectDevice(const Link& link, std::stop_token stop) {
  if (!link.clock.SleepFor(kDetectPauseMs, stop)) return std::nullopt;
  DeviceFrame reply{};
  const TransactResult result =
      Transact(link, IdentityQuery(link.device_id), reply, timeout::kFastMosaic);
  return ReadDetectReply(result, reply);
}

SpliceSetOutcome SetSpliceField(const Link& link, const SpliceDevice& device, int selected_cell,
                                GeometryField field, const ChannelGeometry& values) {
  const std::int32_t value = ValueOf(values, field);
  // Bounds come first, so an out-of-range value is reported even when no device has been detected.
  if (!WithinBounds(field, value, device.resolution, values)) return SpliceSetOutcome::OutOfRange;
  // Only a mode the device has goes into a frame.
  if (!device.detected || device.mosaic_mode >= kMosaicModes) return SpliceSetOutcome::NotDetected;
  // Cells count from 0 and channels from 1: cell 0 goes to channel 1.
  const GeometryTarget target{selected_cell + 1, device.mosaic_mode};
  switch (SetGeometryValue(link, target, field, value, timeout::kFastMosaic)) {
    case GeometryOutcome::NotAnswered:
      return SpliceSetOutcome::NotAnswered;
    case GeometryOutcome::Busy:
      return SpliceSetOutcome::Busy;
    // An answer with a wrong echo or check still counts as Done; of the geometry outcomes, only
    // silence and busy are passed on.
    case GeometryOutcome::Done:
    case GeometryOutcome::WrongEcho:
    case GeometryOutcome::BadCheck:
      break;
  }
  return SpliceSetOutcome::Done;
}

std::optional<Bilingual> MessageOf(SpliceSetOutcome outcome) {
  switch (outcome) {
    case SpliceSetOutcome::OutOfRange:
      return fast_mosaic::texts::kValueOutOfRange;
    case SpliceSetOutcome::NotAnswered:
      return geometry_texts::kNotAnswered;
    case SpliceSetOutcome::Busy:
      return geometry_texts::kDeviceBusy;
    case SpliceSetOutcome::NotDetected:
    case SpliceSetOutcome::Done:
      break;
  }
  return std::nullopt;
}

bool SetSpliceMode(const Link& link, int mode) {
  return SendMosaicMode(link, mode, timeout::kFastMosaic);
}

}  // namespace tarvik
