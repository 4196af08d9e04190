/*
 * Carries the device's identity and status replies into the panel: values go into PanelState,
 * texts and indicators go out through ControlView, and indicators that should blink are collected
 * in the BlinkSet. An identity reply sets resolution, mosaic mode, brightness and, once, the model
 * text. A status reply first updates the mode and the sources in the state, then goes to the
 * display function for its mode, which reads both the state and the raw reply. The reply's kind,
 * check byte and busy pattern are not examined here, so they have to be settled before the call.
 */
#include "link/reply_decoders.h"

#include <array>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <string_view>

#include "app/main_window_ids.h"
#include "link/commands.h"

namespace tarvik {
namespace {

namespace ids = main_window;

// Identity reply bytes.
constexpr std::size_t kResolutionByte = 3;
constexpr std::size_t kBrightnessByte = 4;  // level x 2
constexpr std::size_t kMosaicByte = 5;
constexpr std::size_t kModelByte = 6;
constexpr std::size_t kVersionByte = 9;  // version x 100

// Status reply bytes.
constexpr std::size_t kModeByte = 3;
constexpr std::size_t kMainSourceByte = 4;
constexpr std::size_t kSecondSourceByte = 5;
constexpr std::size_t kPipOpenByte = 6;   // 1: the PIP window has no source
constexpr std::size_t kTextOpenByte = 7;  // 1: the text has no source
constexpr std::size_t kMainSignalByte = 9;
constexpr std::size_t kSecondSignalByte = 10;  // also a VGA main picture's in Cut and Fade

constexpr std::uint8_t ModeCode(DisplayMode mode) {
  return static_cast<std::uint8_t>(mode);
}

struct Resolution {
  std::uint8_t index;
  std::int32_t width;
  std::int32_t height;
};

// Indexed by the device's resolution code; higher codes carry no size.
constexpr std::array<Resolution, 7> kResolutions{{
    {0, 1024, 768},
    {0, 1024, 768},
    {1, 1280, 1024},
    {1, 1280, 1024},
    {2, 1600, 1200},
    {3, 1920, 1080},
    {3, 1920, 1080},
}};

void ApplyResolution(std::uint8_t code, PanelState& state) {
  // An unknown code is kept as it came while width and height stay at their earlier values: code 9
  // leaves index 9, whereas code 4 gives index 2 and 1600 x 1200.
  state.resolution_index = code;
  if (code >= kResolutions.size()) return;
  const Resolution& resolution = kResolutions[code];
  state.resolution_index = resolution.index;
  state.output_width = resolution.width;
  state.output_height = resolution.height;
}

// Rewriting the list's text on every poll would fight the operator's editing of it.
void UpdateBrightness(std::uint8_t level, PanelState& state, ControlView& view) {
  if (state.brightness_level == level) return;
  view.SetText(ids::kBrightnessList, std::to_string(level));
  // Halving the reply byte leaves at most 127, so the level fits the signed byte.
  state.brightness_level = static_cast<std::int8_t>(level);
}

void ShowMosaicIndicator(std::uint8_t mode, ControlView& view) {
  constexpr std::array kIndicators{ids::kMode0Indicator, ids::kMode1Indicator,
                                   ids::kMode2Indicator};
  // A mode above 2 leaves the three indicators as they were.
  if (mode >= kIndicators.size()) return;
  view.Show(kIndicators[mode], true);
  for (std::size_t other = 0; other < kIndicators.size(); ++other) {
    if (other != mode) view.Show(kIndicators[other], false);
  }
}

std::string ModelLine(std::uint8_t model, Language language) {
  constexpr std::array<std::string_view, 4> kModels{"Tarvik-A", "Tarvik-B", "Tarvik-C", "Tarvik-D"};
  // Model codes count from 1, so 1 is the first entry and 4 the last. For others this line is
  // empty and the whole text begins with the line break of VersionLine.
  if (model < 1 || model > kModels.size()) return {};
  const std::string_view label = language == Language::Chinese ? "设备型号：" : "Device Model：";
  return std::string(label).append(kModels[model - 1]);
}

std::string VersionLine(std::uint8_t version, Language language) {
  char number[16];
  // Version 123 prints as V1.23; the largest byte, 255, gives V2.55, which fits the buffer.
  std::snprintf(number, sizeof number, "V%.2f", version / 100.0);
  const std::string_view label =
      language == Language::Chinese ? "\n软件版本：" : "\nSoftware Version：";
  return std::string(label).append(number);
}

void ShowIdentityOnce(const DeviceFrame& reply, PanelState& state, ControlView& view,
                      Language language) {
  // While the flag is set, later replies change neither the model code nor the text.
  if (state.identity_shown) return;
  const std::uint8_t model = reply[kModelByte];
  state.model_code = model;
  view.SetText(ids::kModelText,
               ModelLine(model, language) + VersionLine(reply[kVersionByte], language));
  state.identity_shown = true;
}

// Sets the mode flags and enables the buttons from one table row. The mode indexes the table
// unchecked, so it must be 0 to 4, as DecodeStatusReply ensures. In POP the PIP flag is set along
// with the POP flag.
void ApplyModeInterlock(std::uint8_t mode, bool pip_window_open, PanelState& state,
                        ControlView& view) {
  struct Row {
    bool cut, fade, pip, pop, text;
    bool pip_button, pop_button, text_button;
  };
  // Indexed by DisplayMode.
  constexpr std::array<Row, 5> kRows{{
      {true, false, false, false, false, true, false, true},
      {false, true, false, false, false, true, false, true},
      {false, false, true, false, false, true, true, false},
      {false, false, true, true, false, true, true, false},
      {false, false, false, false, true, false, false, true},
  }};
  const Row& row = kRows[mode];
  state.cut_active = row.cut;
  state.fade_active = row.fade;
  state.pip_active = row.pip;
  state.pop_active = row.pop;
  state.text_active = row.text;
  // From PIP, POP is offered only once the PIP window has a source.
  const bool pop_button = mode == ModeCode(DisplayMode::PIP) ? !pip_window_open : row.pop_button;
  view.Enable(ids::kPipButton, row.pip_button);
  view.Enable(ids::kPopButton, pop_button);
  view.Enable(ids::kTextButton, row.text_button);
}

void Hide(ControlView& view, std::initializer_list<ControlId> indicators) {
  for (ControlId id : indicators)
    view.Show(id, false);
}

// Blinking points the operator at the part of the picture that is missing something.
void Mark(ControlId indicator, bool steady, BlinkSet& blink, ControlView& view) {
  // A steady indicator is shown at once; a blinking one is only entered in the set, and its
  // visibility is left alone here.
  if (steady) {
    view.Show(indicator, true);
  } else {
    blink.insert(indicator);
  }
}

void MarkSource(std::uint8_t source, std::uint8_t signal_flag, BlinkSet& blink, ControlView& view) {
  // A source code without an indicator is passed over; any flag other than 1 makes the indicator
  // blink.
  if (const auto indicator = SourceIndicator(source))
    Mark(*indicator, signal_flag == 1, blink, view);
}

std::string Name(std::int8_t source) {
  return std::string(SourceName(source));
}

// PIP and Text both lay a second picture over the background.
struct OverlayMode {
  ControlId indicator;
  std::array<ControlId, 4> hidden;  // the other mode indicators
  std::size_t open_byte;            // 1: the overlay has no source yet
  std::string_view open_text;       // after the tab, when it has none
  std::string_view label;           // after the tab, before the second source's name
};

constexpr OverlayMode kPipOverlay{
    ids::kPipIndicator,
    {ids::kCutIndicator, ids::kFadeIndicator, ids::kPopIndicator, ids::kTextIndicator},
    kPipOpenByte,
    "     PIP = ?",
    "     PIP = "};
constexpr OverlayMode kTextOverlay{
    ids::kTextIndicator,
    {ids::kCutIndicator, ids::kFadeIndicator, ids::kPipIndicator, ids::kPopIndicator},
    kTextOpenByte,
    "      Text = ?",
    "     Text = "};

void ShowOverlay(const OverlayMode& overlay, const DeviceFrame& reply, const PanelState& state,
                 BlinkSet& blink, ControlView& view) {
  // The set is rebuilt from each reply; without the clearing, an indicator that has become steady
  // would stay in it.
  blink.clear();
  for (ControlId id : overlay.hidden)
    view.Show(id, false);
  const bool open = reply[overlay.open_byte] == 1;
  Mark(overlay.indicator, !open, blink, view);
  const std::string second =
      open ? std::string(overlay.open_text)
           : std::string(overlay.label) + std::string(SourceName(state.second_source));
  // The names come from the state, which keeps the last source code in range, while the indicators
  // below follow the reply's raw bytes.
  view.SetText(ids::kInfoLine, "Background = " + Name(state.main_source) + "\t" + second);
  MarkSource(reply[kMainSourceByte], reply[kMainSignalByte], blink, view);
  // Only 0 marks the second source. A byte of 2, for instance, gets a steady mode indicator and a
  // source name above but no mark here.
  if (reply[overlay.open_byte] == 0) {
    MarkSource(reply[kSecondSourceByte], reply[kSecondSignalByte], blink, view);
  }
}

// The Cut and Fade indicators keep showing how the picture is switched underneath.
void ShowPop(const DeviceFrame& reply, const PanelState& state, BlinkSet& blink,
             ControlView& view) {
  blink.clear();
  // POP shows the PIP indicator as well, matching its table row, which sets both flags.
  view.Show(ids::kPopIndicator, true);
  view.Show(ids::kPipIndicator, true);
  Hide(view, {ids::kTextIndicator});
  MarkSource(reply[kMainSourceByte], reply[kMainSignalByte], blink, view);
  MarkSource(reply[kSecondSourceByte], reply[kSecondSignalByte], blink, view);
  view.SetText(ids::kInfoLine, "Left = " + Name(state.main_source) + "\t" +
                                   "     Right = " + Name(state.second_source));
}

void ShowCutOrFade(const DeviceFrame& reply, const PanelState& state, BlinkSet& blink,
                   ControlView& view) {
  Hide(view, {ids::kPipIndicator, ids::kPopIndicator, ids::kTextIndicator});
  blink.clear();
  // The device reports a VGA input's signal in the second picture's flag.
  const bool main_is_vga = state.main_source == static_cast<std::int8_t>(SourceCode::VGA);
  // With VGA as the main source, byte 10 decides between steady and blinking; with any other, byte
  // 9 does.
  const std::size_t signal_byte = main_is_vga ? kSecondSignalByte : kMainSignalByte;
  MarkSource(reply[kMainSourceByte], reply[signal_byte], blink, view);
  // Only Cut and Fade lead here, so whatever is not Cut is Fade.
  const bool cut = reply[kModeByte] == ModeCode(DisplayMode::Cut);
  view.Show(cut ? ids::kCutIndicator : ids::kFadeIndicator, true);
  view.Show(cut ? ids::kFadeIndicator : ids::kCutIndicator, false);
  view.SetText(ids::kInfoLine, "Input = " + Name(state.main_source));
}

}  // namespace

void DecodeIdentityReply(const DeviceFrame& reply, PanelState& state, ControlView& view,
                         Language language) {
  ApplyResolution(reply[kResolutionByte], state);
  state.mosaic_mode = reply[kMosaicByte];
  UpdateBrightness(static_cast<std::uint8_t>(reply[kBrightnessByte] >> 1), state, view);
  ShowMosaicIndicator(reply[kMosaicByte], view);
  ShowIdentityOnce(reply, state, view, language);
}

void DecodeStatusReply(const DeviceFrame& reply, PanelState& state, BlinkSet& blink,
                       ControlView& view, bool timer_running) {
  const std::uint8_t mode = reply[kModeByte];
  // Stored even when it is above 4; the sources are then still updated, but the indicators and the
  // blink set stay as they were.
  state.display_mode_code = mode;
  // While the timer runs, the mode flags and buttons are left alone, though the indicators below
  // still follow the reply. The upper limit also keeps the table index in range.
  if (!timer_running && mode <= ModeCode(DisplayMode::Text)) {
    ApplyModeInterlock(mode, reply[kPipOpenByte] != 0, state, view);
  }
  // The sources must be stored before the switch, as the display functions take the names and the
  // VGA case from the state. A code out of range leaves the earlier source in place.
  if (reply[kMainSourceByte] < kSourceCodes) {
    state.main_source = static_cast<std::int8_t>(reply[kMainSourceByte]);
  }
  if (reply[kSecondSourceByte] < kSourceCodes) {
    state.second_source = static_cast<std::int8_t>(reply[kSecondSourceByte]);
  }
  // Any other mode code changes nothing further.
  switch (static_cast<DisplayMode>(mode)) {
    case DisplayMode::PIP:
      ShowOverlay(kPipOverlay, reply, state, blink, view);
      break;
    case DisplayMode::POP:
      ShowPop(reply, state, blink, view);
      break;
    case DisplayMode::Text:
      ShowOverlay(kTextOverlay, reply, state, blink, view);
      break;
    case DisplayMode::Cut:
    case DisplayMode::Fade:
      ShowCutOrFade(reply, state, blink, view);
      break;
  }
}

}  // namespace tarvik
