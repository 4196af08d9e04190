// Feeds arbitrary read replies and typed texts to the geometry layer: the reply judging, the
// window decoding, the conversion of a text and the bounds of every field, at each resolution.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string>

#include "mosaic/geometry_bounds.h"
#include "mosaic/geometry_commands.h"

namespace {

using namespace tarvik;

void Require(bool condition) {
  if (!condition) std::abort();
}

void CheckRead(const std::uint8_t* data) {
  DeviceFrame reply{};
  for (std::size_t k = 0; k < kFrameSize; ++k)
    reply[k] = data[k];
  const WindowSide side = data[kFrameSize] & 1 ? WindowSide::Output : WindowSide::Input;
  const GeometryTarget target{1 + data[kFrameSize + 1] % 16, data[kFrameSize + 2] % 3};
  const DeviceFrame request = WindowReadFrame(1, side, target);
  const GeometryOutcome outcome = JudgeReadReply(TransactResult::Replied, request, reply);
  if (outcome != GeometryOutcome::Done) return;
  Require(reply[2] == request[2] && reply[3] == request[3] && HasValidCheck(reply));
  Require(!IsBusyReply(reply));
  const WindowGeometry window = DecodeWindow(side, reply);
  const int low_h = side == WindowSide::Output ? -32 : 0;
  const int low_v = side == WindowSide::Output ? -8 : 0;
  Require(window.width >= 0 && window.width <= 0xFFFF && window.height >= 0 &&
          window.height <= 0xFFFF);
  Require(window.hstart >= low_h && window.hstart <= 0xFFFF + low_h);
  Require(window.vstart >= low_v && window.vstart <= 0xFFFF + low_v);
}

void CheckText(const std::string& text, const AppliedGeometry& applied) {
  const std::int32_t value = DecimalValue(text);
  // strtol reads as atoi does, with a wider range.
  const long long wide = std::strtoll(text.c_str(), nullptr, 10);
  constexpr long long kMin = std::numeric_limits<std::int32_t>::min();
  constexpr long long kMax = std::numeric_limits<std::int32_t>::max();
  if (text.find('\0') == std::string::npos) {
    Require(value == (wide < kMin ? kMin : wide > kMax ? kMax : wide));
  }
  for (const NamedResolution& resolution : kResolutions) {
    for (const GeometryFieldTraits& traits : kGeometryFieldTraits) {
      const TextValidation validation =
          ValidateGeometryText(traits.field, text, resolution.size, applied);
      Require((validation.verdict == TextVerdict::Empty) == text.empty());
      if (validation.verdict != TextVerdict::Valid) continue;
      Require(validation.value == value);
      Require(value >= traits.bounds.lower && value <= UpperBound(traits.field, resolution.size));
      // What passes the bounds fits the set frame's two bytes after its offset.
      const DeviceFrame frame = GeometrySetFrame(1, {1, 0}, traits.field, value);
      Require((frame[6] << 8 | frame[7]) == value + traits.line_offset);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  constexpr std::size_t kHead = kFrameSize + 3;
  if (size < kHead) return 0;
  CheckRead(data);
  // The applied geometry is what a read gave: any 16-bit values, less the output offsets.
  AppliedGeometry applied;
  for (int k = 0; k < kGeometryFields; ++k) {
    const auto field = static_cast<GeometryField>(k);
    const std::int32_t raw = data[k % kFrameSize] << 8 | data[(k + 5) % kFrameSize];
    applied.Accept(field, raw - TraitsOf(field).line_offset);
  }
  CheckText(std::string(reinterpret_cast<const char*>(data + kHead), size - kHead), applied);
  return 0;
}
