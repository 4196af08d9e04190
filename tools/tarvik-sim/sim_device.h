#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "link/commands.h"
#include "link/device_frame.h"

namespace tarvik::sim {

// What the processor is before any command reaches it.
struct DeviceSettings {
  std::uint8_t id = 1;
  std::uint8_t model = 2;            // 1 Tarvik-A to 4 Tarvik-D
  std::uint8_t resolution_code = 5;  // identity byte 3
  std::uint8_t firmware = 123;       // identity byte 9, version x 100
  // Per SourceCode: whether a picture arrives on that input.
  std::array<bool, 8> signal_present{true, true, true, true, true, true, true, true};
};

// One window as the device keeps it: raw 16-bit values as they arrived in
// set commands, so output starts carry the line offsets (+32, +8).
struct RawWindow {
  std::uint16_t hstart = 0;
  std::uint16_t vstart = 0;
  std::uint16_t width = 0;
  std::uint16_t height = 0;
};

struct RawChannelGeometry {
  RawWindow input;
  RawWindow output;
};

// The processor's state and its answer to every request, without any I/O.
class SimDevice {
 public:
  explicit SimDevice(const DeviceSettings& settings = {});

  // True when the device takes the frame as its own: a good check byte and
  // its id, or id 0 for a device-id change.
  bool Accepts(const DeviceFrame& request) const;

  // The reply to the request; nullopt when the device stays quiet (a frame
  // it does not accept).
  std::optional<DeviceFrame> Answer(const DeviceFrame& request);

  // What the device sends instead of an answer while it is busy.
  DeviceFrame BusyReply(const DeviceFrame& request) const;

  std::uint8_t id() const { return id_; }

 private:
  DeviceFrame StatusReply() const;
  DeviceFrame IdentityReply() const;
  DeviceFrame ChangeId(std::uint8_t new_id);
  void SelectSource(SourceCode source);
  void SetDisplayMode(std::uint8_t mode);
  void SetGeometryField(const DeviceFrame& request);
  DeviceFrame ReadWindow(bool input, int channel, const DeviceFrame& request) const;
  bool SignalPresent(SourceCode source) const;

  std::uint8_t id_;
  std::uint8_t model_;
  std::uint8_t resolution_code_;
  std::uint8_t firmware_;
  std::array<bool, 8> signal_present_;

  int brightness_level_ = 8;
  int mosaic_mode_ = 0;
  DisplayMode display_mode_ = DisplayMode::Cut;
  SourceCode main_source_ = SourceCode::V1;
  SourceCode second_source_ = SourceCode::V2;
  bool pip_source_not_given_ = false;
  bool text_source_not_given_ = false;

  // [mode][channel - 1]
  std::array<std::array<RawChannelGeometry, command::kMaxChannel>, kMosaicModes> geometry_;
};

}  // namespace tarvik::sim
