/*
 * Runs the splice calculation on values from a JSON body and the last device summary, without
 * sending anything to the device. CalculateSplice first checks the body's form, answering 400 on a
 * fault, then lets CheckSpliceSpec judge the grid, and only with an accepted grid calls
 * AutoCalculate. Sizes stay text up to those two functions, as they would be typed. Messages are
 * passed on in both languages.
 */
#include "programs/splice_verb.h"

#include <optional>
#include <string>
#include <vector>

#include "fastmosaic/detect_reply.h"
#include "fastmosaic/splice_calculation.h"
#include "fastmosaic/splice_texts.h"
#include "programs/mosaic_verbs.h"

namespace tarvik {

using nlohmann::json;
using remote::Reply;

namespace {

Reply BadValue(std::string message) {
  return Reply::Error(400, "bad-value", std::move(message));
}

// A box's text: the text typed, or a whole number written out; a missing box is empty.
std::optional<std::string> EntryText(const json& fields, const char* name) {
  // 1920 and "1920" both give the text "1920", and a missing box gives an empty text, which is not
  // an error here. An empty optional means a wrong type, such as 1.5, true or null.
  const auto found = fields.find(name);
  if (found == fields.end()) return std::string();
  if (found->is_string()) return found->get<std::string>();
  if (found->is_number_integer()) return found->dump();
  return std::nullopt;
}

json Texts(const Bilingual& text) {
  return {{"message_en", text.english}, {"message_zh", text.chinese}};
}

// What the dialog knows of the device: what its last report said, as Detect would take it.
SpliceDevice DeviceOf(const DeviceSummary& summary) {
  // Values the summary lacks are left unset in `detected`, so a width of 0 passes on no
  // resolution. Model codes count from 1 and table rows from 0: code 1 becomes row 0, and a code
  // beyond the table sets no row.
  SpliceDevice device;
  DetectedDevice detected;
  if (summary.output_width > 0) detected.resolution = {summary.output_width, summary.output_height};
  if (summary.model_code >= 1 && summary.model_code <= kModelOutputs.size())
    detected.model_row = summary.model_code - 1;
  device.Apply(detected);
  return device;
}

std::string_view OutcomeName(CalcOutcome outcome) {
  switch (outcome) {
    case CalcOutcome::Computed:
      return "computed";
    case CalcOutcome::Incomplete:
      return "incomplete";
    case CalcOutcome::Substandard:
      break;
  }
  return "substandard";
}

}  // namespace

// The steps run from the form of the body to its meaning, and the first fault of form ends the
// call. The notices and the outcome are part of a successful reply, even when no windows could be
// computed.
Reply CalculateSplice(const json& fields, const DeviceSummary& summary) {
  for (const auto& [key, value] : fields.items()) {
    if (key != "rows" && key != "columns" && key != "cells" && key != "selected")
      return Reply::Error(400, "unknown-field", "unknown field \"" + key + "\"");
  }
  const std::optional<std::string> rows = EntryText(fields, "rows");
  const std::optional<std::string> columns = EntryText(fields, "columns");
  if (!rows || !columns) return BadValue("rows and columns are texts or whole numbers");
  const auto cells_found = fields.find("cells");
  if (cells_found == fields.end() || !cells_found->is_array())
    return BadValue("cells must be a list of {\"width\",\"height\"}");
  std::vector<CellEntries> cells;
  // The list keeps the order of the body, since a cell is known only by its position.
  for (const json& cell : *cells_found) {
    if (!cell.is_object()) return BadValue("cells must be a list of {\"width\",\"height\"}");
    const std::optional<std::string> width = EntryText(cell, "width");
    const std::optional<std::string> height = EntryText(cell, "height");
    if (!width || !height) return BadValue("a cell's width and height are texts or whole numbers");
    cells.push_back({*width, *height});
  }
  const auto selected_found = fields.find("selected");
  if (selected_found == fields.end()) return BadValue("the body needs the field \"selected\"");
  // The limit is that of the largest grid, because the typed rows and columns are not judged until
  // CheckSpliceSpec below.
  auto selected =
      remote::WholeNumber(*selected_found, "selected", 0, kMaxSpliceRows * kMaxSpliceColumns - 1);
  if (auto* reply = std::get_if<Reply>(&selected)) return std::move(*reply);

  const SpliceDevice device = DeviceOf(summary);
  const SpecCheck check = CheckSpliceSpec(*rows, *columns, device.max_outputs);
  // Collected before the grid's acceptance is tested, because both the refusal and the successful
  // reply carry these messages.
  json grid_messages = json::array();
  for (const SpecMessage message : check.messages)
    grid_messages.push_back(Texts(splice_texts::TextOf(message)));
  if (!check.accepted) {
    Reply reply = Reply::Error(422, "grid-refused", "the grid is refused");
    reply.detail["grid_messages"] = std::move(grid_messages);
    return reply;
  }
  // `selected` holds an int by now, as its Reply alternative has returned above.
  const SpliceCalcResult result =
      AutoCalculate(*check.accepted, cells, std::get<int>(selected), device.resolution);
  Reply reply;
  reply.detail["grid_messages"] = std::move(grid_messages);
  // Reports the accepted numbers, not the typed texts, so a client sees the grid that the
  // calculation used.
  reply.detail["grid"] = {{"rows", check.accepted->rows}, {"columns", check.accepted->columns}};
  reply.detail["outcome"] = OutcomeName(result.outcome);
  json notices = json::array();
  for (const CalcNotice& notice : result.notices) {
    json told = Texts(splice_texts::TextOf(notice.message));
    // Only a notice that corrects an entry gets this object; it names the cell, which of its two
    // sizes is meant, and the value.
    if (notice.correction) {
      told["correction"] = {
          {"cell", notice.correction->cell},
          {"entry", notice.correction->entry == CellEntry::Width ? "width" : "height"},
          {"value", notice.correction->value}};
    }
    notices.push_back(std::move(told));
  }
  reply.detail["notices"] = std::move(notices);
  // Without values the two windows are left out altogether, so a client should test for them or
  // read "outcome".
  if (result.values) {
    reply.detail["input"] = WindowJson(result.values->input);
    reply.detail["output"] = WindowJson(result.values->output);
  }
  return reply;
}

}  // namespace tarvik
