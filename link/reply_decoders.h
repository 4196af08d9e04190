#pragma once

#include "app/language.h"
#include "link/device_frame.h"
#include "link/panel_state.h"
#include "platform/control_view.h"

namespace tarvik {

// Both decoders run in the worker that received the reply, while it holds LinkLock,
// and are only handed replies whose check byte is right. Any byte values are accepted.

// Output resolution, brightness and mosaic mode; the first reply of the run also
// writes the model and firmware version, in the language active at that moment.
void DecodeIdentityReply(const DeviceFrame& reply, PanelState& state, ControlView& view,
                         Language language);

// Display mode, sources, indicators, blinking set and the picture description.
// While the scheduler runs it owns the mode buttons, so the mode interlock is left alone.
void DecodeStatusReply(const DeviceFrame& reply, PanelState& state, BlinkSet& blink,
                       ControlView& view, bool timer_running);

}  // namespace tarvik
