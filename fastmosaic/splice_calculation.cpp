#include "fastmosaic/splice_calculation.h"

#include <algorithm>
#include <cstddef>

#include "fastmosaic/entry_number.h"

namespace tarvik {
namespace {

// The screens of one calculation, addressed by row and column.
class Screens {
 public:
  Screens(SpliceSpec grid, std::span<const CellEntries> cells)
      : rows_(grid.rows), columns_(grid.columns), cells_(cells) {}

  int Rows() const { return rows_; }
  int Columns() const { return columns_; }
  int Index(int row, int column) const { return row * columns_ + column; }
  const std::string& Text(int row, int column, CellEntry entry) const {
    const CellEntries& cell = cells_[static_cast<std::size_t>(Index(row, column))];
    return entry == CellEntry::Width ? cell.width : cell.height;
  }
  std::int32_t Width(int row, int column) const {
    return ReadEntryNumber(Text(row, column, CellEntry::Width));
  }
  std::int32_t Height(int row, int column) const {
    return ReadEntryNumber(Text(row, column, CellEntry::Height));
  }

  // Sums over entries nobody checked: eight of the largest 32-bit numbers still fit.
  std::int64_t RowWidth(int row, int end_column) const {
    std::int64_t sum = 0;
    for (int column = 0; column < end_column; ++column)
      sum += Width(row, column);
    return sum;
  }
  std::int64_t ColumnHeight(int column, int end_row) const {
    std::int64_t sum = 0;
    for (int row = 0; row < end_row; ++row)
      sum += Height(row, column);
    return sum;
  }

 private:
  int rows_;
  int columns_;
  std::span<const CellEntries> cells_;
};

// Negative sizes count as larger than the resolution.
bool InRange(std::int32_t size, std::int32_t limit) {
  const auto unsigned_size = static_cast<std::uint32_t>(size);
  return unsigned_size >= static_cast<std::uint32_t>(kMinScreenSize) &&
         unsigned_size <= static_cast<std::uint32_t>(limit);
}

// Sums the entries of one line of screens (the selected row's widths, the first column's
// heights) as long as each is there and in range; the first that is not is corrected to
// `limit` and ends the line.
struct Line {
  CellEntry entry;
  CalcMessage when_empty;
  std::int32_t limit;
};

std::int64_t SumCheckedLine(const Screens& screens, const Line& line, int fixed, int count,
                            SpliceCalcResult& result) {
  std::int64_t sum = 0;
  for (int i = 0; i < count; ++i) {
    const int row = line.entry == CellEntry::Width ? fixed : i;
    const int column = line.entry == CellEntry::Width ? i : fixed;
    const std::string& text = screens.Text(row, column, line.entry);
    const std::int32_t size = ReadEntryNumber(text);
    if (text.empty() || !InRange(size, line.limit)) {
      const CalcMessage message = text.empty() ? line.when_empty : CalcMessage::OutOfRange;
      result.notices.push_back(
          {message, CellCorrection{screens.Index(row, column), line.entry, line.limit}});
      result.outcome = CalcOutcome::Incomplete;
      break;
    }
    sum += size;
  }
  return sum;
}

void Refuse(CalcMessage message, SpliceCalcResult& result) {
  result.notices.push_back({message, std::nullopt});
  result.outcome = CalcOutcome::Substandard;
}

// Divided first and then scaled, in double, truncated: 164 of 320 at 1600 is 819, not 820.
std::int32_t ShareOf(std::int64_t part, std::int64_t total, std::int32_t resolution) {
  const double share = static_cast<double>(part) / static_cast<double>(total);
  return static_cast<std::int32_t>(share * resolution);
}

}  // namespace

SpliceCalcResult AutoCalculate(SpliceSpec grid, std::span<const CellEntries> cells,
                               int selected_cell, Resolution resolution) {
  SpliceCalcResult result;
  const int screen_count = grid.Cells();
  if (screen_count == 0 || cells.size() < static_cast<std::size_t>(screen_count) ||
      selected_cell < 0 || selected_cell >= screen_count) {
    result.outcome = CalcOutcome::Substandard;
    return result;
  }
  const Screens screens(grid, cells);
  const int rows = screens.Rows();
  const int columns = screens.Columns();
  const int selected_row = selected_cell / columns;
  const int selected_column = selected_cell % columns;

  std::int64_t total_width = SumCheckedLine(
      screens, {CellEntry::Width, CalcMessage::HorizontalIncomplete, resolution.width},
      selected_row, columns, result);

  // Rows below the selected one do not reach the selected screen's input window.
  for (int row = 0; row <= selected_row; ++row) {
    for (int column = 1; column < columns; ++column) {
      if (screens.Height(row, column) != screens.Height(row, 0)) {
        Refuse(CalcMessage::HeightSubstandard, result);
        return result;
      }
    }
  }
  for (int row = 0; row <= selected_row; ++row)
    total_width = std::max(total_width, screens.RowWidth(row, columns));

  std::int64_t total_height = SumCheckedLine(
      screens, {CellEntry::Height, CalcMessage::VerticalIncomplete, resolution.height}, 0, rows,
      result);

  for (int column = 0; column < columns; ++column) {
    for (int row = 1; row < rows; ++row) {
      if (screens.Width(row, column) != screens.Width(0, column)) {
        Refuse(CalcMessage::WidthSubstandard, result);
        return result;
      }
    }
  }
  for (int column = 0; column < columns; ++column)
    total_height = std::max(total_height, screens.ColumnHeight(column, rows));

  if (result.outcome != CalcOutcome::Computed) return result;

  // Every width of the selected row and every height of the first column passed its range,
  // so both totals are at least kMinScreenSize.
  const std::int32_t width = screens.Width(selected_row, selected_column);
  const std::int32_t height = screens.Height(selected_row, selected_column);
  ChannelGeometry windows;
  windows.input.width = ShareOf(width, total_width, resolution.width);
  windows.input.height = ShareOf(height, total_height, resolution.height);
  windows.input.hstart =
      ShareOf(screens.RowWidth(selected_row, selected_column), total_width, resolution.width);
  windows.input.vstart =
      ShareOf(screens.ColumnHeight(0, selected_row), total_height, resolution.height);
  windows.output.width = width;
  windows.output.height = height;
  result.values = windows;
  return result;
}

}  // namespace tarvik
