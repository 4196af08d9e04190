// The simulator's receiver fed any bytes in any pieces at any times: every frame it gives is 13
// bytes that came in a row, starting with 0x7A, in the order they came, and a good frame sent
// alone after a pause is always heard.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "tools/tarvik-sim/frame_assembler.h"

namespace {

using tarvik::DeviceFrame;
using tarvik::kFrameSize;
using tarvik::sim::FrameAssembler;

void Require(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

// Pieces: a time step byte (milliseconds after the previous piece), a length byte (0 to 31) and
// that many bytes.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FrameAssembler assembler;
  std::vector<std::uint8_t> stream;  // everything fed so far
  std::size_t searched = 0;          // frames are taken from here on
  std::int64_t now_ms = 0;
  std::size_t at = 0;
  while (at + 2 <= size) {
    now_ms += data[at];
    const std::size_t length = std::min<std::size_t>(data[at + 1] & 0x1F, size - at - 2);
    const std::span<const std::uint8_t> piece(data + at + 2, length);
    stream.insert(stream.end(), piece.begin(), piece.end());
    for (const DeviceFrame& frame : assembler.Feed(piece, now_ms)) {
      Require(frame[0] == tarvik::kFrameStart);
      // 13 bytes in a row of what was fed, after the previous frame.
      const auto found = std::search(stream.begin() + static_cast<std::ptrdiff_t>(searched),
                                     stream.end(), frame.begin(), frame.end());
      Require(found != stream.end());
      searched = static_cast<std::size_t>(found - stream.begin()) + kFrameSize;
    }
    Require(searched <= stream.size());
    at += 2 + length;
  }
  // Whatever came before, a frame alone after the partial frame's lifetime is heard as it is.
  DeviceFrame good = tarvik::WithCheck({tarvik::kFrameStart, 1, 0});
  now_ms += FrameAssembler::kPartialFrameLifetimeMs + 1;
  const std::vector<DeviceFrame> heard = assembler.Feed(good, now_ms);
  Require(heard.size() == 1 && heard[0] == good);
  return 0;
}
