/*
 * Turns the device state into a usable opening; an output width of zero is the sign that no
 * resolution is known yet.
 */
#include "mosaic/mosaic_setup_opening.h"

namespace tarvik {

std::optional<MosaicSetupOpening> OpeningFromPanel(const DeviceSummary& state) {
  if (state.output_width == 0) return std::nullopt;
  return MosaicSetupOpening{
      .resolution = {state.output_width, state.output_height},
      .resolution_index = state.resolution_index,
      .mosaic_mode = state.mosaic_mode,
      .model_code = state.model_code,
      .link_usable = true,
  };
}

}  // namespace tarvik
