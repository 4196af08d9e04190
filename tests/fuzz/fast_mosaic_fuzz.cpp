// Feeds arbitrary Detect replies and arbitrary typed texts to the Fast Mosaic core: the reply
// reading, the grid-size check and the calculation over every screen's entries, and checks
// that whatever they answer stays inside what the dialog can show and send.

#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "fastmosaic/detect_reply.h"
#include "fastmosaic/entry_number.h"
#include "fastmosaic/splice_calculation.h"
#include "fastmosaic/splice_grid.h"

namespace {

using tarvik::CalcOutcome;
using tarvik::CellEntries;
using tarvik::CellEntry;
using tarvik::Resolution;
using tarvik::SpliceSpec;

// Aborting makes the fuzzer keep the input as a crash, and unlike assert it still works when
// NDEBUG is defined.
void Require(bool condition) {
  if (!condition) std::abort();
}

// Hands out the input piece by piece: bytes first, then texts cut at NUL bytes.
class Input {
 public:
  Input(const std::uint8_t* data, std::size_t size)
      : text_(reinterpret_cast<const char*>(data), size) {}

  // Gives 0 once the input has run out, so a short input still fills a whole reply.
  std::uint8_t Byte() {
    if (at_ >= text_.size()) return 0;
    return static_cast<std::uint8_t>(text_[at_++]);
  }
  std::string Text() {
    // Without a further NUL, find gives npos and the size is taken instead. The bytes 3, NUL, 4
    // give "3" and move at_ to 2, then give "4" and leave at_ at 3; later calls give empty texts.
    const std::size_t end = std::min(text_.find('\0', at_), text_.size());
    std::string piece(text_.substr(at_, end - at_));
    at_ = std::min(end + 1, text_.size());
    return piece;
  }

 private:
  std::string_view text_;
  std::size_t at_ = 0;
};

// The same reading by another road: the digit run handed to from_chars.
void CheckNumber(std::string_view text) {
  std::size_t at = text.find_first_not_of(' ');
  if (at == std::string_view::npos) at = text.size();
  std::size_t end = at;
  // One minus may precede the digits, and anything after them is ignored: " -12x" has at = 1 and
  // end = 4, which reads as -12.
  if (end < text.size() && text[end] == '-') ++end;
  while (end < text.size() && text[end] >= '0' && text[end] <= '9')
    ++end;
  std::int32_t expected = 0;
  const auto [stop, error] = std::from_chars(text.data() + at, text.data() + end, expected);
  // No digits, a lone minus and a number beyond 32 bits, such as 2147483648, all count as 0.
  if (error != std::errc{} || stop != text.data() + end) expected = 0;
  Require(tarvik::ReadEntryNumber(text) == expected);
}

tarvik::SpliceDevice DetectFrom(Input& input) {
  tarvik::DeviceFrame reply{};
  for (std::uint8_t& byte : reply)
    byte = input.Byte();
  const std::uint8_t options = input.Byte();
  // Random bytes seldom carry a matching check byte, so bit 0 puts it right and lets the fuzzer
  // get past that test; bit 1 picks the transaction's result.
  if ((options & 1) != 0) reply = tarvik::WithCheck(reply);
  const auto result =
      (options & 2) != 0 ? tarvik::TransactResult::Replied : tarvik::TransactResult::NoReply;
  tarvik::SpliceDevice device;
  if (const auto detected = tarvik::ReadDetectReply(result, reply)) {
    Require(detected->resolution_index >= 0 && detected->resolution_index <= 3);
    Require(!detected->model_row || (*detected->model_row >= 0 && *detected->model_row < 4));
    device.Apply(*detected);
  }
  // Holds for a refused reply too, where the device keeps the resolution it was constructed with.
  Require(device.resolution.width >= 1024 && device.resolution.height >= 768);
  return device;
}

void CheckCalculation(const SpliceSpec& grid, const std::vector<CellEntries>& cells, int selected,
                      Resolution resolution) {
  const tarvik::SpliceCalcResult result = tarvik::AutoCalculate(grid, cells, selected, resolution);
  Require(result.values.has_value() == (result.outcome == CalcOutcome::Computed));
  Require(result.notices.size() <= 3);
  for (const tarvik::CalcNotice& notice : result.notices) {
    if (!notice.correction) continue;
    const tarvik::CellCorrection& correction = *notice.correction;
    Require(correction.cell >= 0 && correction.cell < grid.Cells());
    // A correction puts the full screen size on the entry's own axis.
    Require(correction.value ==
            (correction.entry == CellEntry::Width ? resolution.width : resolution.height));
  }
  if (!result.values) return;
  const tarvik::WindowGeometry& in = result.values->input;
  const tarvik::WindowGeometry& out = result.values->output;
  Require(in.width >= 0 && in.hstart >= 0);
  // Start and size are checked as a sum, since each could fit alone while the window runs off the
  // screen.
  Require(in.width + in.hstart <= resolution.width);
  Require(in.height >= 0 && in.vstart >= 0);
  Require(in.height + in.vstart <= resolution.height);
  Require(out.width >= tarvik::kMinScreenSize && out.width <= resolution.width);
  Require(out.height >= tarvik::kMinScreenSize && out.height <= resolution.height);
  Require(out.hstart == 0 && out.vstart == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The input is used in a fixed order: reply bytes, options byte, rows, columns, two texts per
  // screen, then the byte that selects a screen.
  Input input(data, size);
  const tarvik::SpliceDevice device = DetectFrom(input);

  const std::string rows = input.Text();
  const std::string columns = input.Text();
  CheckNumber(rows);
  CheckNumber(columns);
  const tarvik::SpecCheck check = tarvik::CheckSpliceSpec(rows, columns, device.max_outputs);
  Require(check.messages.size() <= 2);
  // A refused grid still needs screens to calculate: the dialog keeps its grid then.
  const SpliceSpec grid = check.accepted.value_or(SpliceSpec{});
  Require(grid.rows >= 1 && grid.rows <= tarvik::kMaxSpliceRows);
  Require(grid.columns >= 1 && grid.columns <= tarvik::kMaxSpliceColumns);
  // The device's output limit binds only an accepted grid; the default one used after a refusal
  // may exceed it.
  Require(grid.Cells() <= device.max_outputs || !check.accepted);

  std::vector<CellEntries> cells;
  for (int cell = 0; cell < grid.Cells(); ++cell) {
    // Braces evaluate their items left to right, so the same input always gives the same entries;
    // as function arguments the two reads could happen in either order.
    CellEntries entries{input.Text(), input.Text()};
    CheckNumber(entries.width);
    CheckNumber(entries.height);
    cells.push_back(std::move(entries));
  }
  // The remainder stays within 0 to Cells() - 1, and the row and column checks above rule out a
  // division by zero.
  CheckCalculation(grid, cells, input.Byte() % grid.Cells(), device.resolution);
  return 0;
}
