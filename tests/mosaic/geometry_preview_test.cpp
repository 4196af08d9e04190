/*
 * Checks how window geometry becomes a preview rectangle, where it is cut to the resolution, and
 * which texts the setup dialog shows. Each test calls free functions with fixed values and shares
 * nothing but the two constants. PreviewRect scales by frame size over resolution size and adds
 * the frame's origin, whereas ClippedToResolution stays in resolution units and shortens width and
 * height alone.
 */
#include "mosaic/geometry_preview.h"

#include <gtest/gtest.h>

#include "mosaic/mosaic_setup_texts.h"

namespace tarvik {
namespace {

// The input frame of the dialog: 141 x 76 dialog units at base units 7 x 13.
constexpr PixelRect kFrame{385, 169, 247, 124};
constexpr Resolution k1024{1024, 768};

// Geometry is listed as width, height, x, y but the rectangle as left, top, width, height. Each
// value is cut on its own: in the last row 960 of 1920 gives 123.5, hence 123, and left is 385 +
// 123 = 508.
TEST(PreviewRect, ScalesEachValueAndCutsTowardZero) {
  const struct {
    const char* name;
    Resolution resolution;
    WindowGeometry window;
    PixelRect rect;
  } cases[] = {
      {"the whole picture fills the frame", k1024, {1024, 768, 0, 0}, {385, 169, 247, 124}},
      // 247 / 1024 x 100 = 24.12, 124 / 768 x 50 = 8.07, x 512 = 123.5, x 384 = 62.
      {"a quarter, moved", k1024, {512, 384, 100, 50}, {409, 177, 123, 62}},
      // trunc(-7.72) = -7, trunc(-1.29) = -1: left of and above the frame.
      {"a negative output start", k1024, {1056, 776, -32, -8}, {378, 168, 254, 125}},
      {"wider than the resolution reaches past the frame",
       k1024,
       {1088, 768, 0, 0},
       {385, 169, 262, 124}},
      {"another resolution", {1920, 1080}, {960, 540, 960, 540}, {508, 231, 123, 62}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PreviewRect(kFrame, c.resolution, c.window), c.rect) << c.name;
  }
}

TEST(ClippedToResolution, CutsAtTheRightAndBottomEdges) {
  EXPECT_EQ(ClippedToResolution({1056, 768, 0, 0}, k1024), (WindowGeometry{1024, 768, 0, 0}));
  // 1024 - 600 leaves 424 and 768 - 300 leaves 468; the position stays.
  EXPECT_EQ(ClippedToResolution({512, 512, 600, 300}, k1024), (WindowGeometry{424, 468, 600, 300}));
  // A negative start is kept: -32 + 1056 ends exactly at 1024, so nothing is cut.
  EXPECT_EQ(ClippedToResolution({1056, 776, -32, -8}, k1024), (WindowGeometry{1056, 776, -32, -8}));
  EXPECT_EQ(ClippedToResolution({100, 100, 10, 10}, k1024), (WindowGeometry{100, 100, 10, 10}));
}

TEST(MosaicSetupTexts, CornerLimitsAndTheQuestionInBothLanguages) {
  using namespace mosaic_setup::texts;
  EXPECT_EQ(CornerText({1280, 1024}), "(1280,1024)");
  EXPECT_EQ(SumLimitTexts({1600, 1200}),
            (std::array<std::string, 4>{"<=1600+32", "<=1200+8", "<=1600+64", "<=1200+16"}));
  const Question english = FileSourceQuestion(Language::English, 0, 1);
  EXPECT_EQ(english.caption, "Systerm Infomation");
  EXPECT_EQ(english.text,
            "The Current resolution：1024X768\nSaved resolution：1280X1024\nDetermine the data "
            "saved it?Interface will likely deformation ");
  // Index 7 names no resolution, so its place in the text stays empty instead of failing.
  const Question chinese = FileSourceQuestion(Language::Chinese, 3, 7);
  EXPECT_EQ(chinese.caption, "系统提示");
  EXPECT_EQ(chinese.text, "当前分辨率：1920X1080\n保存分辨率：\n确定调出数据吗?界面将可能变形 ");
  EXPECT_EQ(ReadingText(Language::English, WindowSide::Output, 1, 2, 5),
            "Reading the output window of Out1 (attempt 2 of 5)");
  EXPECT_EQ(ReadingText(Language::Chinese, WindowSide::Input, 1, 1, 5),
            "正在读取Out1的输入窗口（第1次，共5次）");
}

}  // namespace
}  // namespace tarvik
