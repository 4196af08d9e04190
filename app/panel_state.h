#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "app/main_window_ids.h"
#include "platform/control_view.h"

namespace tarvik {

// The processor's state as the last identity and status replies gave it. Written by the worker
// whose turn on the line it is; the interface thread reads the plain fields only while it holds
// the line itself.
struct PanelState {
  // The PIP, POP and Text buttons' handlers read these on the interface thread
  // at any time, so they must be safe against a worker writing them.
  std::atomic<bool> cut_active{false};
  std::atomic<bool> fade_active{false};
  std::atomic<bool> pip_active{false};
  std::atomic<bool> pop_active{false};
  std::atomic<bool> text_active{false};

  // The mode interlock's PIP, POP and Text buttons, as the last status left them: from PIP,
  // POP is offered only once the PIP window has a source. Remote control reports them and is
  // held to them as the panel is.
  std::atomic<bool> pip_offered{false};
  std::atomic<bool> pop_offered{false};
  std::atomic<bool> text_offered{false};

  // The source buttons' rule reads these on the interface thread too.
  std::atomic<std::int8_t> main_source{-1};  // SourceCode, -1 until a status names one
  std::atomic<std::int8_t> second_source{-1};

  std::uint8_t display_mode_code = 0;
  std::optional<std::int8_t> brightness_level;  // none until the first identity reply
  std::uint8_t resolution_index = 0;
  std::int32_t output_width = 0;
  std::int32_t output_height = 0;
  std::uint8_t mosaic_mode = 0;
  std::uint8_t model_code = 0;
  // The model and version text is written once per run, never again.
  bool identity_shown = false;
};

inline constexpr int kSourceCodes = 8;  // codes 0 to 7; 3 is "no source"

// What the dialogs open with, as the last identity report gave it. Unlike PanelState it may be
// read at any moment: the presenter hands out a consistent copy.
struct DeviceSummary {
  std::uint8_t resolution_index = 0;
  std::int32_t output_width = 0;  // 0 until a report named a resolution
  std::int32_t output_height = 0;
  std::uint8_t mosaic_mode = 0;
  std::uint8_t model_code = 0;
  // What remote control reports besides; -1 until a report named it.
  std::int32_t firmware_version = -1;  // hundredths: 123 is V1.23
  std::int32_t brightness_level = -1;
  std::int32_t display_mode = -1;  // DisplayMode code
  // Indexed by SourceCode: 1 signal present, 0 none, -1 not told. A status report tells of the
  // sources it shows only (the background, and the second picture when it has one); the others
  // are not told, and none is once the link is lost.
  std::array<std::int8_t, kSourceCodes> source_signals{-1, -1, -1, -1, -1, -1, -1, -1};
  bool operator==(const DeviceSummary&) const = default;
};

// Indexed by SourceCode.
inline constexpr std::array<std::string_view, kSourceCodes> kSourceNames{
    "V1", "V2", "DP", "", "VGA", "DVI", "HDMI", "SDI"};
inline constexpr std::array<std::optional<ControlId>, kSourceCodes> kSourceIndicators{
    main_window::kV1Indicator,   main_window::kV2Indicator,
    main_window::kDpIndicator,   std::nullopt,
    main_window::kVgaIndicator,  main_window::kDviIndicator,
    main_window::kHdmiIndicator, main_window::kSdiIndicator,
};

// The name shown for a SourceCode; empty for code 3 and for anything that is not a source.
constexpr std::string_view SourceName(int code) {
  return code >= 0 && code < kSourceCodes ? kSourceNames[code] : std::string_view{};
}

// The indicator bitmap above a source's button; none for code 3 and non-sources.
constexpr std::optional<ControlId> SourceIndicator(int code) {
  return code >= 0 && code < kSourceCodes ? kSourceIndicators[code] : std::nullopt;
}

// The model an identity report names by its code (1 to 4); empty for any other code.
constexpr std::string_view ModelName(int code) {
  constexpr std::array<std::string_view, 4> kModels{"Tarvik-A", "Tarvik-B", "Tarvik-C", "Tarvik-D"};
  return code >= 1 && code <= static_cast<int>(kModels.size()) ? kModels[code - 1]
                                                               : std::string_view{};
}

// Mosaic Setup's output channels on a model: Out1 to Out4 on a Tarvik-A (code 1), Out1 to Out12
// on the others and on a model not known.
inline constexpr int kMostModelChannels = 12;
constexpr int ModelChannels(int code) {
  constexpr int kTarvikAChannels = 4;
  return code == 1 ? kTarvikAChannels : kMostModelChannels;
}

// A firmware version reported in hundredths, as the window shows it: 123 is "V1.23".
std::string FirmwareText(int hundredths);

}  // namespace tarvik
