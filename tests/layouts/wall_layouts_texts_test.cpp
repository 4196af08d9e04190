// What the Wall layouts dialog says, in both languages: the progress line, why a name is refused,
// why a value was not sent, and the rows of a put-back.

#include "layouts/wall_layouts_texts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tarvik::wall_layouts::texts {
namespace {

using F = GeometryField;

// The index in the progress counts from zero and the text adds one: 14 of 72 is shown as 15 of 72.
// The identity step names no window and shows no count.
TEST(WallLayoutsTexts, ProgressNamesTheWindowAndCountsFromOne) {
  const struct {
    // In order: the step, the place as mode then channel, the side, the index, the total, and the
    // channels that did not answer. So {1, 3} reads as Out3 Mode1, the two numbers swapped in the
    // text.
    LayoutProgress progress;
    const char* chinese;
    const char* english;
  } cases[] = {
      {{LayoutStep::kIdentity, {0, 0}, WindowSide::Input, 0, 1, {}},
       "正在读取设备型号和分辨率",
       "Reading the device's model and resolution"},
      {{LayoutStep::kReading, {1, 3}, WindowSide::Input, 14, 72, {}},
       "正在读取Out3 模式1 输入窗口（第15个，共72个）",
       "Reading Out3 Mode1, input window (15 of 72)"},
      {{LayoutStep::kSending, {2, 12}, WindowSide::Output, 2, 3, {}},
       "正在发送Out12 模式2 输出窗口（第3个，共3个）",
       "Sending Out12 Mode2, output window (3 of 3)"},
      {{LayoutStep::kReadingBack, {0, 1}, WindowSide::Output, 0, 2, {}},
       "正在读回Out1 模式0 输出窗口（第1个，共2个）",
       "Reading back Out1 Mode0, output window (1 of 2)"},
      // The channels that did not answer stay on the line until the operation ends.
      {{LayoutStep::kReading, {0, 5}, WindowSide::Input, 8, 72, {2, 4}},
       "正在读取Out5 模式0 输入窗口（第9个，共72个）；Out2、Out4无应答",
       "Reading Out5 Mode0, input window (9 of 72); Out2, Out4 did not answer"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ProgressText(Language::Chinese, c.progress), c.chinese);
    EXPECT_EQ(ProgressText(Language::English, c.progress), c.english);
  }
}

// A visible character is shown in quotes with its code point; a tab would leave the quotes looking
// empty, so U+0009 stands alone.
TEST(WallLayoutsTexts, ARefusedNameShowsTheCharacterAlsoWhenItShowsNothing) {
  const struct {
    const char* name;
    const char* chinese;
    const char* english;
  } cases[] = {
      {"a/b", "名称中不能有“/” (U+002F)：只能使用字母、数字、空格、“-”、“_”和“.”",
       "“/” (U+002F) may not be in a name: letters, digits, spaces, '-', '_' and '.' only"},
      {"a\tb", "名称中不能有U+0009：只能使用字母、数字、空格、“-”、“_”和“.”",
       "U+0009 may not be in a name: letters, digits, spaces, '-', '_' and '.' only"},
      {"演出，一", "名称中不能有“，” (U+FF0C)：只能使用字母、数字、空格、“-”、“_”和“.”",
       "“，” (U+FF0C) may not be in a name: letters, digits, spaces, '-', '_' and '.' only"},
      {"..", "名称不能以“.”开头", "A name may not begin with '.'"},
      {"x.", "名称不能以“.”结尾", "A name may not end with '.'"},
      {"aux.ini", "Windows将CON、PRN、AUX、NUL、COM1至COM9、LPT1至LPT9留作设备名，不能用作名称",
       "Windows keeps CON, PRN, AUX, NUL, COM1 to COM9 and LPT1 to LPT9 for its devices: not a "
       "name"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The text is made from the real check's result, so the test also covers what is handed from
    // one to the other: the three bytes of the full-width comma have to come out as U+FF0C.
    EXPECT_EQ(NameProblemText(Language::Chinese, CheckLayoutName(c.name)), c.chinese);
    EXPECT_EQ(NameProblemText(Language::English, CheckLayoutName(c.name)), c.english);
  }
}

// The report is filled in by hand, so no device is needed. The rows come out as the values sent,
// then those refused, then the channels the model has not got.
TEST(WallLayoutsTexts, ThePutBackRowsSayWhatWasSentAndWhyTheRestWasNot) {
  RecallReport report;
  report.end = WallEnd::kDone;
  // The limits in the rows go with this 1024 wide resolution: at most 1056, which is 32 more, and
  // at least -32.
  report.device = {1, 0, {1024, 768}};
  report.sent = {{{0, 2}, F::InputWidth, 1000, 1024}};
  // Three ways to be out of bounds, each with its own words: 1920 is over the maximum, -40 is
  // under the minimum, and 500 is refused for its sum with the width. Even with the device's 1024
  // that makes 1524, over 1056.
  report.refused = {{{1, 1}, F::InputWidth, 1920, 1024, Refusal::kOutOfBounds},
                    {{1, 1}, F::OutputHStart, -40, 0, Refusal::kOutOfBounds},
                    {{1, 1}, F::InputHStart, 500, 0, Refusal::kOutOfBounds},
                    {{2, 3}, F::OutputVStart, 16, 0, Refusal::kNotAcknowledged}};
  report.not_on_model = {5};
  // Channel 5 is missing in three modes but gets a single row, with the mode and value columns
  // left empty.
  report.after.only_in_first = {{0, 5}, {1, 5}, {2, 5}};
  const std::vector<DifferenceRow> english = RecallRows(Language::English, report);
  const std::vector<DifferenceRow> expected{
      {"Out2", "Mode0", "Input", "Width", "1000", "1024", "sent"},
      {"Out1", "Mode1", "Input", "Width", "1920", "1024", "not sent: at most 1056"},
      {"Out1", "Mode1", "Output", "Horizontal start", "-40", "0", "not sent: at least -32"},
      {"Out1", "Mode1", "Input", "Horizontal start", "500", "0",
       "not sent: Horizontal start+Width at most 1056"},
      {"Out3", "Mode2", "Output", "Vertical start", "16", "0", "not acknowledged"},
      {"Out5", "", "", "", "", "", "not on a Tarvik-A"},
  };
  EXPECT_EQ(english, expected);
  const std::vector<DifferenceRow> chinese = RecallRows(Language::Chinese, report);
  // Rows 0, 3 and 5 are read by index next, so a shorter list must end the test here.
  ASSERT_EQ(chinese.size(), expected.size());
  EXPECT_EQ(chinese[0][6], "已发送");
  EXPECT_EQ(chinese[3][6], "未发送：水平起点+宽度最大1056");
  EXPECT_EQ(chinese[5][6], "Tarvik-A没有此通道");
  // Only the value sent is counted, hence the singular "1 value"; the four refused ones are left
  // to the list.
  EXPECT_EQ(RecalledText(Language::English, "Stage A", report, 40),
            "Sent 1 value; the device does not hold “Stage A”: see the list (40 s)");
  EXPECT_EQ(RecalledText(Language::Chinese, "Stage A", report, 40),
            "已发送1个值，设备与“Stage A”仍不一致，见列表（用时40秒）");
}

}  // namespace
}  // namespace tarvik::wall_layouts::texts
