/*
 * Checks CalculateSplice, which takes a grid, a selected cell and typed cell sizes as JSON,
 * together with a device's summary, and answers with a Reply. A body of the wrong shape gets 400,
 * a well-formed grid that the device can't take gets 422, and anything else gets 200, whose
 * outcome says whether the windows were computed or an entry is still wanting. The computed case
 * is held against AutoCalculate, called directly with the same input, so the two can't drift
 * apart.
 */
#include "programs/splice_verb.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fastmosaic/splice_calculation.h"

namespace tarvik {
namespace {

using nlohmann::json;
using remote::Reply;

// Sets the output size and the model code, and leaves the rest of the summary at its defaults.
DeviceSummary Device(std::int32_t width, std::int32_t height, std::uint8_t model) {
  DeviceSummary device;
  device.output_width = width;
  device.output_height = height;
  device.model_code = model;
  return device;
}

const DeviceSummary kTarvikB1080 = Device(1920, 1080, 2);

TEST(SpliceVerbTest, APresetsTypedSizesGiveTheWindowsTheDialogsCoreGives) {
  const std::vector<CellEntries> cells{{"640", "1080"}, {"640", "1080"}, {"640", "1080"}};
  // Rows is sent as a number and columns as text on purpose: both forms are taken, and the reply
  // gives both back as numbers.
  json body = {{"rows", 1}, {"columns", "3"}, {"selected", 1}, {"cells", json::array()}};
  for (const CellEntries& cell : cells)
    body["cells"].push_back({{"width", cell.width}, {"height", cell.height}});
  const Reply reply = CalculateSplice(body, kTarvikB1080);
  ASSERT_EQ(reply.status, 200) << reply.Body().dump();
  EXPECT_EQ(reply.detail["outcome"], "computed");
  EXPECT_EQ(reply.detail["grid"], json({{"rows", 1}, {"columns", 3}}));

  // The same grid, cells and output size go straight to the core. Cells count from 0, so 1 selects
  // the middle one of three.
  const SpliceCalcResult core = AutoCalculate({1, 3}, cells, 1, {1920, 1080});
  // Must stop the test on failure, since the values are dereferenced just below.
  ASSERT_TRUE(core.values);
  for (const auto& [side, window] :
       {std::pair{"input", core.values->input}, std::pair{"output", core.values->output}}) {
    EXPECT_EQ(reply.detail[side], json({{"width", window.width},
                                        {"height", window.height},
                                        {"hstart", window.hstart},
                                        {"vstart", window.vstart}}))
        << side;
  }
}

// A missing entry is an answer, not an error: the status stays 200, a notice names the cell and
// the entry with the value to put there, and no windows are given.
TEST(SpliceVerbTest, AnEmptyWidthIsToldWithTheEntryItCorrects) {
  const json body = {{"rows", 1},
                     {"columns", 2},
                     {"selected", 0},
                     {"cells", {{{"width", "960"}, {"height", "1080"}}, {{"height", "1080"}}}}};
  const Reply reply = CalculateSplice(body, kTarvikB1080);
  ASSERT_EQ(reply.status, 200) << reply.Body().dump();
  EXPECT_EQ(reply.detail["outcome"], "incomplete");
  ASSERT_EQ(reply.detail["notices"].size(), 1u) << reply.Body().dump();
  const json& notice = reply.detail["notices"][0];
  // Cells count from 0, so this is the second one, whose width the body leaves out.
  EXPECT_EQ(notice["correction"], json({{"cell", 1}, {"entry", "width"}, {"value", 1920}}));
  EXPECT_FALSE(notice.value("message_en", "").empty());
  EXPECT_FALSE(reply.detail.contains("input"));
}

// The grid is judged against the outputs of the model reported: four on a Tarvik-A.
TEST(SpliceVerbTest, AGridIsRefusedAsTheDialogRefusesIt) {
  struct Case {
    const char* rows;
    const char* columns;
    std::uint8_t model;
    int status;
  };
  // 2 x 3 needs six outputs: too many for model 1 with its four, but accepted for model 4, which
  // in turn refuses 7 x 1. Zero and negative counts are well-formed numbers, so they get 422 as a
  // refused grid, not 400.
  const Case cases[] = {
      {"2", "3", 1, 422}, {"2", "3", 4, 200},  {"7", "1", 4, 422},
      {"0", "1", 4, 422}, {"-1", "1", 4, 422},
  };
  for (const Case& c : cases) {
    const json body = {
        {"rows", c.rows}, {"columns", c.columns}, {"selected", 0}, {"cells", json::array()}};
    const Reply reply = CalculateSplice(body, Device(1920, 1080, c.model));
    const std::string what =
        std::string(c.rows) + "x" + c.columns + " model " + std::to_string(c.model);
    EXPECT_EQ(reply.status, c.status) << what << ": " << reply.Body().dump();
    // Only a refusal carries the grid's messages; the accepted row is checked by its status alone.
    if (c.status == 422) {
      EXPECT_EQ(reply.code, "grid-refused") << what;
      EXPECT_FALSE(reply.detail["grid_messages"].empty()) << what;
    }
  }
}

TEST(SpliceVerbTest, ABodyThatIsNoGridIsRefused) {
  // Each body has one thing wrong: cells missing, an object or holding a number, a width that is
  // true, a fractional row count, selected missing or 48 in a one-cell grid. The last is valid but
  // for an extra field, which has a code of its own.
  const std::pair<const char*, const char*> cases[] = {
      {R"({"rows":1,"columns":1,"selected":0})", "bad-value"},
      {R"({"rows":1,"columns":1,"selected":0,"cells":{}})", "bad-value"},
      {R"({"rows":1,"columns":1,"selected":0,"cells":[1]})", "bad-value"},
      {R"({"rows":1,"columns":1,"selected":0,"cells":[{"width":true}]})", "bad-value"},
      {R"({"rows":1.5,"columns":1,"selected":0,"cells":[]})", "bad-value"},
      {R"({"rows":1,"columns":1,"cells":[]})", "bad-value"},
      {R"({"rows":1,"columns":1,"selected":48,"cells":[]})", "bad-value"},
      {R"({"rows":1,"columns":1,"selected":0,"cells":[],"mode":1})", "unknown-field"},
  };
  for (const auto& [body, code] : cases) {
    const Reply reply = CalculateSplice(json::parse(body), kTarvikB1080);
    EXPECT_EQ(reply.status, 400) << body;
    EXPECT_EQ(reply.code, code) << body;
  }
}

}  // namespace
}  // namespace tarvik
