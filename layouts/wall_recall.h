#pragma once

#include <cstdint>
#include <stop_token>
#include <vector>

#include "layouts/wall_layout.h"
#include "layouts/wall_reading.h"
#include "link/transact.h"
#include "mosaic/geometry_field.h"

namespace tarvik {

// Putting a layout back on the device and comparing the device with a layout. Both read the
// device first; neither switches the mosaic mode that runs.

// The device against a layout, nothing sent.
struct DeviceComparison {
  WallEnd end = WallEnd::kNoDevice;
  DeviceIdentity device;
  // The layout first, the device second: only_in_first holds the places the device has not got
  // or did not answer for.
  LayoutComparison comparison;
  std::vector<int> not_on_model;  // channels of the layout beyond the device's own
  std::vector<int> silent_channels;
};
DeviceComparison CompareWithDevice(const Link& link, const WallLayout& layout, std::stop_token stop,
                                   const LayoutProgressFn& progress);

// A value the device acknowledged.
struct SentValue {
  WallPlace place;
  GeometryField field;
  std::int32_t value;
  std::int32_t before;  // what the device held

  bool operator==(const SentValue&) const = default;
};

enum class Refusal : std::uint8_t {
  kOutOfBounds,      // beyond the bounds Mosaic Setup applies at the device's resolution: not sent
  kNotAcknowledged,  // sent, and every attempt went unanswered or busy
};
struct RefusedValue {
  WallPlace place;
  GeometryField field;
  std::int32_t value;         // the layout's
  std::int32_t device_value;  // what the device held beside it
  Refusal why;

  bool operator==(const RefusedValue&) const = default;
};

struct WindowPlace {
  WallPlace place;
  WindowSide side;

  bool operator==(const WindowPlace&) const = default;
};

struct RecallReport {
  WallEnd end = WallEnd::kNoDevice;
  DeviceIdentity device;
  std::vector<SentValue> sent;  // in the order they went
  std::vector<RefusedValue> refused;
  std::vector<int> not_on_model;
  std::vector<int> silent_channels;
  std::vector<WindowPlace> not_read_back;
  // The layout against the device as last read: the first read, and the read-back of every
  // window a value was sent to.
  LayoutComparison after;

  // The device was read back holding every value of the layout.
  bool HoldsLayout() const {
    return end == WallEnd::kDone && after.differences.empty() && after.only_in_first.empty() &&
           not_read_back.empty();
  }
};

// Reads the layout's places from the device, sends the values that differ, each only within
// the bounds Mosaic Setup applies against what the device holds at that moment (so a start that
// makes room for a larger width goes first), and reads back every window a value was sent to.
// A stop request ends the reads at once and the sending between two values; nothing is read
// back then. A device that stops answering ends it the same way (kStoppedAnswering). Exchanges: 1 +
// 2 x places + values sent + windows read back.
RecallReport PutBack(const Link& link, const WallLayout& layout, std::stop_token stop,
                     const LayoutProgressFn& progress);

}  // namespace tarvik
