#pragma once

#include <nlohmann/json.hpp>

#include "app/panel_state.h"
#include "remote/remote_call.h"

namespace tarvik {

// Fast Mosaic's Auto Calculate over remote control, on no line: the grid typed ("rows",
// "columns"), each screen's sizes as typed ("cells": [{"width":"1920","height":"1080"},...], row
// by row) and the screen whose windows are wanted ("selected", from 0), judged at the device's
// resolution and number of outputs as the dialog knows them (1024 x 768 and four outputs until
// the device has told them). The grid refused is 422 grid-refused with the dialog's messages;
// else the grid as taken ("grid": {"rows","columns"}), "outcome" (computed, incomplete,
// substandard), "notices" (each message with the entry it corrects) and, when computed, the
// screen's "input" and "output" windows.
remote::Reply CalculateSplice(const nlohmann::json& fields, const DeviceSummary& device);

}  // namespace tarvik
