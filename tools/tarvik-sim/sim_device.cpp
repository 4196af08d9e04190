/*
 * Answers request frames as the simulated device, from state held in memory. Answer drops frames
 * that are not for this device, then builds replies to queries, id changes and window reads. Other
 * commands may change the state and get the request back, even when their value was ignored. The
 * handlers share the display mode, sources, brightness and a geometry table by mosaic mode and
 * channel, so a later query reports what an earlier command set. Replies get their check last,
 * once the other bytes are in place.
 */
#include "tools/tarvik-sim/sim_device.h"

#include <utility>

namespace tarvik::sim {
namespace {

constexpr int kGeometryFields = 8;  // four of the input window, four of the output window
constexpr std::uint8_t kFirstGeometrySet = command::kSetInputHStart;
constexpr std::uint8_t kLastGeometrySet = command::kSetOutputHeight;
// Brightness travels doubled, so level 5 is sent as 10.
constexpr int kMaxBrightnessParameter = 2 * (kBrightnessLevels - 1);
// Output starts travel with these offsets so that the device never sees a negative value.
constexpr std::uint16_t kOutputHStartOffset = 32;
// A vertical start of -8 travels as 0, and 0 travels as 8.
constexpr std::uint16_t kOutputVStartOffset = 8;

std::pair<std::uint16_t, std::uint16_t> ResolutionSize(std::uint8_t resolution_code) {
  switch (resolution_code) {
    case 2:
    case 3:
      return {1280, 1024};
    case 4:
      return {1600, 1200};
    case 5:
    case 6:
      return {1920, 1080};
    default:
      return {1024, 768};
  }
}

// Sources lie two codes apart, so base + 4 means source number 2. Odd distances, None and numbers
// beyond SDI select nothing.
std::optional<SourceCode> SelectedSource(std::uint8_t code) {
  if (code < command::kSelectSourceBase || (code - command::kSelectSourceBase) % 2 != 0) {
    return std::nullopt;
  }
  const int source = (code - command::kSelectSourceBase) / 2;
  if (source > static_cast<int>(SourceCode::SDI) || source == static_cast<int>(SourceCode::None)) {
    return std::nullopt;
  }
  return static_cast<SourceCode>(source);
}

// Tries each mode, so SetMosaicModeByte stays the one place that knows the codes.
std::optional<int> SelectedMosaicMode(std::uint8_t code) {
  for (int mode = 0; mode < kMosaicModes; ++mode) {
    if (code == SetMosaicModeByte(mode)) return mode;
  }
  return std::nullopt;
}

// Index 0..7 in the order hstart, vstart, width, height of input then output,
// which is the order of the set command codes.
std::optional<int> GeometryFieldIndex(std::uint8_t code) {
  if (code < kFirstGeometrySet || code > kLastGeometrySet || (code - kFirstGeometrySet) % 2 != 0) {
    return std::nullopt;
  }
  return (code - kFirstGeometrySet) / 2;
}

// Returns a reference into the channel, so the caller can write through it. Index 5 is in the
// upper half and 5 % 4 is 1, which gives the output window's vstart. The index must be 0 to 7.
std::uint16_t& Field(RawChannelGeometry& channel, int index) {
  RawWindow& window = index < kGeometryFields / 2 ? channel.input : channel.output;
  switch (index % 4) {
    case 0:
      return window.hstart;
    case 1:
      return window.vstart;
    case 2:
      return window.width;
    default:
      return window.height;
  }
}

struct WindowRead {
  bool input;
  int channel;
};

std::optional<WindowRead> WindowReadOf(std::uint8_t code) {
  for (const bool input : {true, false}) {
    const int base = input ? command::kReadInputWindowBase : command::kReadOutputWindowBase;
    // The base itself is no read: base + 1 is channel 1. A channel found here is therefore in
    // range and needs no further check.
    if (code > base && code <= base + command::kMaxChannel) return WindowRead{input, code - base};
  }
  return std::nullopt;
}

bool ValidChannel(int channel) {
  return channel >= 1 && channel <= command::kMaxChannel;
}
bool ValidMosaicMode(int mode) {
  return mode >= 0 && mode < kMosaicModes;
}

// The low byte goes first: 1920 is 0x0780 and is stored as 0x80, 0x07.
void PutLittleEndian(DeviceFrame& frame, std::size_t at, std::uint16_t value) {
  frame[at] = static_cast<std::uint8_t>(value & 0xFF);
  frame[at + 1] = static_cast<std::uint8_t>(value >> 8);
}

// The other bytes start at zero, so a handler writes only those that carry a value.
DeviceFrame ReplyFrame(std::uint8_t id, std::uint8_t kind) {
  DeviceFrame frame{};
  frame[0] = kFrameStart;
  frame[1] = id;
  frame[2] = kind;
  return frame;
}

}  // namespace

SimDevice::SimDevice(const DeviceSettings& settings)
    : id_(settings.id),
      model_(settings.model),
      resolution_code_(settings.resolution_code),
      firmware_(settings.firmware),
      signal_present_(settings.signal_present) {
  // In all mosaic modes the channels start with both windows at full size. Output starts hold the
  // bare offsets, which stand for position 0, 0.
  const auto [width, height] = ResolutionSize(resolution_code_);
  RawChannelGeometry initial;
  initial.input = {.hstart = 0, .vstart = 0, .width = width, .height = height};
  initial.output = {.hstart = kOutputHStartOffset,
                    .vstart = kOutputVStartOffset,
                    .width = width,
                    .height = height};
  for (auto& mode : geometry_)
    mode.fill(initial);
}

bool SimDevice::Accepts(const DeviceFrame& request) const {
  if (request[0] != kFrameStart || !HasValidCheck(request)) return false;
  const bool id_change = request[2] == command::kSetDeviceId;
  // Id 0 is no device's own: it only carries a new id to whoever listens.
  if (id_change && request[3] == 0) return false;
  // A request to id 0 gets in only to change the id; a query sent to 0 stays unanswered.
  return request[1] == id_ || (request[1] == 0 && id_change);
}

std::optional<DeviceFrame> SimDevice::Answer(const DeviceFrame& request) {
  if (!Accepts(request)) return std::nullopt;
  const std::uint8_t code = request[2];
  const std::uint8_t parameter = request[3];

  if (code == command::kStatusQuery) return StatusReply();
  if (code == command::kIdentityQuery) return IdentityReply();
  if (code == command::kSetDeviceId) return ChangeId(parameter);
  if (auto read = WindowReadOf(code)) return ReadWindow(read->input, read->channel, request);

  // A code that matches none of these branches changes nothing and is still echoed.
  if (auto source = SelectedSource(code)) {
    SelectSource(*source);
  } else if (code == command::kSetDisplayMode) {
    SetDisplayMode(parameter);
  } else if (code == command::kSetBrightness) {
    // Halving drops the lowest bit, so 10 and 11 both give level 5. A parameter above the limit
    // leaves the level as it was.
    if (parameter <= kMaxBrightnessParameter) brightness_level_ = parameter / 2;
  } else if (auto mode = SelectedMosaicMode(code)) {
    // The condition tests whether a mode was found, not its number, so mode 0 gets here too.
    mosaic_mode_ = *mode;
  } else if (GeometryFieldIndex(code)) {
    SetGeometryField(request);
  }
  return WithCheck(request);
}

// Byte 2 still names the command, while the bytes from 3 up to the check are all 0xFF. The state
// is not touched.
DeviceFrame SimDevice::BusyReply(const DeviceFrame& request) const {
  DeviceFrame frame = ReplyFrame(id_, request[2]);
  for (std::size_t i = 3; i < kCheckByte; ++i)
    frame[i] = 0xFF;
  return WithCheck(frame);
}

DeviceFrame SimDevice::StatusReply() const {
  DeviceFrame frame = ReplyFrame(id_, command::kStatusQuery);
  frame[3] = static_cast<std::uint8_t>(display_mode_);
  frame[4] = static_cast<std::uint8_t>(main_source_);
  frame[5] = static_cast<std::uint8_t>(second_source_);
  frame[6] = pip_source_not_given_ ? 1 : 0;
  frame[7] = text_source_not_given_ ? 1 : 0;
  frame[9] = SignalPresent(main_source_) ? 1 : 0;
  // With a single picture the device reports a VGA input's signal in the
  // second flag as well, as the panel expects.
  const bool single_picture =
      display_mode_ == DisplayMode::Cut || display_mode_ == DisplayMode::Fade;
  // In Cut with VGA as the main source, byte 10 repeats byte 9. In PIP it tells of the second
  // source.
  const SourceCode second_flag_source =
      single_picture && main_source_ == SourceCode::VGA ? SourceCode::VGA : second_source_;
  frame[10] = SignalPresent(second_flag_source) ? 1 : 0;
  return WithCheck(frame);
}

DeviceFrame SimDevice::IdentityReply() const {
  DeviceFrame frame = ReplyFrame(id_, command::kIdentityQuery);
  frame[3] = resolution_code_;
  // Doubled again, so a level set with 11 is reported as 10.
  frame[4] = static_cast<std::uint8_t>(brightness_level_ * 2);
  frame[5] = static_cast<std::uint8_t>(mosaic_mode_);
  frame[6] = model_;
  frame[9] = firmware_;
  return WithCheck(frame);
}

DeviceFrame SimDevice::ChangeId(std::uint8_t new_id) {
  // Changed before the reply is built, so the answer already comes from the new id, and later
  // requests must use it.
  id_ = new_id;
  DeviceFrame frame = ReplyFrame(id_, command::kSetDeviceId);
  frame[3] = new_id;
  return WithCheck(frame);
}

void SimDevice::SelectSource(SourceCode source) {
  // The display mode decides which picture gets the source: the main one in Cut and Fade, the
  // second one otherwise. PIP and Text also clear their own flag.
  switch (display_mode_) {
    case DisplayMode::Cut:
    case DisplayMode::Fade:
      main_source_ = source;
      break;
    case DisplayMode::PIP:
      second_source_ = source;
      pip_source_not_given_ = false;
      break;
    case DisplayMode::Text:
      second_source_ = source;
      text_source_not_given_ = false;
      break;
    case DisplayMode::POP:
      second_source_ = source;
      break;
  }
}

void SimDevice::SetDisplayMode(std::uint8_t mode) {
  // Checked before the cast, so a number past Text leaves the mode unchanged.
  if (mode > static_cast<std::uint8_t>(DisplayMode::Text)) return;
  const auto next = static_cast<DisplayMode>(mode);
  // A picture window that opens waits for its source to be picked.
  if (next == DisplayMode::PIP && display_mode_ != DisplayMode::PIP) pip_source_not_given_ = true;
  // Only a switch into the mode raises the flag; sending Text again keeps the source already
  // picked.
  if (next == DisplayMode::Text && display_mode_ != DisplayMode::Text) {
    text_source_not_given_ = true;
  }
  display_mode_ = next;
}

void SimDevice::SetGeometryField(const DeviceFrame& request) {
  const int channel = request[3];
  const int mode = request[4];
  // A channel or mode out of range stores nothing, yet Answer still echoes the request.
  if (!ValidChannel(channel) || !ValidMosaicMode(mode)) return;
  // Set requests carry the high byte first, unlike the window replies: 0x04, 0x38 is 1080 here and
  // is read back as 0x38, 0x04.
  const auto value = static_cast<std::uint16_t>(request[6] << 8 | request[7]);
  // Channels count from 1 and the table from 0, so channel 3 is entry 2. The field index exists
  // because Answer tested the code before calling.
  Field(geometry_[mode][channel - 1], *GeometryFieldIndex(request[2])) = value;
}

DeviceFrame SimDevice::ReadWindow(bool input, int channel, const DeviceFrame& request) const {
  const int mode = request[3];
  // An unknown mode gets the request back instead of window values.
  if (!ValidMosaicMode(mode)) return WithCheck(request);
  const RawChannelGeometry& stored = geometry_[mode][channel - 1];
  const RawWindow& window = input ? stored.input : stored.output;

  DeviceFrame frame = ReplyFrame(id_, request[2]);
  frame[3] = static_cast<std::uint8_t>(mode);
  PutLittleEndian(frame, 4, window.hstart);
  PutLittleEndian(frame, 6, window.vstart);
  PutLittleEndian(frame, 8, window.width);
  PutLittleEndian(frame, 10, window.height);
  return WithCheck(frame);
}

bool SimDevice::SignalPresent(SourceCode source) const {
  return signal_present_[static_cast<std::size_t>(source)];
}

}  // namespace tarvik::sim
