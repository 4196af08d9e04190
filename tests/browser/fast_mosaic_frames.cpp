// The frames the Fast Mosaic dialog's core sends for the Set buttons of one screen, for the
// browser tests to hold the page's frames to:
//   fast_mosaic_frames DEVICE_ID WIDTH HEIGHT MODE ROWS COLUMNS SCREEN W1 H1 [W2 H2 ...]
// computes the screen's windows with Auto Calculate at the resolution WIDTH x HEIGHT, nothing
// adjusted, and prints the input window's four set frames, then the output window's, one a line
// as the trace writes them.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "fastmosaic/splice_calculation.h"
#include "link/device_frame.h"
#include "mosaic/geometry_commands.h"

int main(int argc, char** argv) {
  using namespace tarvik;
  if (argc < 10 || (argc - 8) % 2 != 0) {
    std::fprintf(stderr, "usage: %s DEVICE_ID WIDTH HEIGHT MODE ROWS COLUMNS SCREEN W1 H1 ...\n",
                 argv[0]);
    return 2;
  }
  const auto number = [argv](int at) { return std::atoi(argv[at]); };
  std::vector<CellEntries> cells;
  for (int at = 8; at + 1 < argc; at += 2)
    cells.push_back({argv[at], argv[at + 1]});
  const SpliceSpec grid{static_cast<std::uint16_t>(number(5)),
                        static_cast<std::uint16_t>(number(6))};
  const int screen = number(7);
  const SpliceCalcResult result = AutoCalculate(grid, cells, screen, {number(2), number(3)});
  if (!result.values) return 1;
  const GeometryTarget target{screen + 1, number(4)};
  for (const WindowSide side : {WindowSide::Input, WindowSide::Output}) {
    for (const GeometryField field : FieldsOf(side)) {
      const DeviceFrame frame = GeometrySetFrame(static_cast<std::uint8_t>(number(1)), target,
                                                 field, ValueOf(*result.values, field));
      std::printf("%s\n", HexBytes(frame).c_str());
    }
  }
  return 0;
}
