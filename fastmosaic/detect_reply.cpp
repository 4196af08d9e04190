/*
 * Turns the raw reply to Detect into optional facts and merges them into what is known of the
 * device. ReadDetectReply rejects a frame before parsing it; Apply then keeps the old resolution
 * and output count where the reply named none, but always takes the mosaic mode.
 */
#include "fastmosaic/detect_reply.h"

#include <cstddef>

#include "link/commands.h"
#include "link/device_reports.h"

namespace tarvik {
namespace {

constexpr std::size_t kReplyKindByte = 2;

}  // namespace

std::optional<DetectedDevice> ReadDetectReply(TransactResult result, const DeviceFrame& reply) {
  // A busy device reports nothing; its 0xFF bytes would read as mosaic mode 255.
  if (!IsValidReply(result, reply) || reply[kReplyKindByte] != command::kIdentityQuery ||
      IsBusyReply(reply)) {
    return std::nullopt;
  }
  const IdentityReport identity = ParseIdentityReply(reply);
  DetectedDevice device;
  if (const std::optional<CodedResolution> coded = ResolutionOfCode(identity.resolution_code)) {
    device.resolution = Resolution{coded->width, coded->height};
    device.resolution_index = coded->index;
  }
  device.mosaic_mode = identity.mosaic_mode;
  const int model = identity.model_code;
  // Codes count from 1, rows from 0: code 3 gives row 2, hence 12 outputs in Apply; 0 or 5 gives
  // none.
  if (model >= 1 && model <= static_cast<int>(kModelOutputs.size())) device.model_row = model - 1;
  return device;
}

void SpliceDevice::Apply(const DetectedDevice& reply) {
  if (reply.resolution) resolution = *reply.resolution;
  mosaic_mode = reply.mosaic_mode;
  if (reply.model_row) max_outputs = kModelOutputs[static_cast<std::size_t>(*reply.model_row)];
  detected = true;
}

}  // namespace tarvik
