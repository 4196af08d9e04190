/*
 * Puts together the dialog texts that carry numbers or resolution names. Where the language
 * matters the whole sentence is chosen by it, because the numbers stand at different places in the
 * two wordings.
 */
#include "mosaic/mosaic_setup_texts.h"

namespace tarvik::mosaic_setup::texts {
namespace {

std::string Number(int value) {
  return std::to_string(value);
}

}  // namespace

std::string CornerText(Resolution resolution) {
  return "(" + Number(resolution.width) + "," + Number(resolution.height) + ")";
}

// The margins stay written out and are not added up: 1024 x 768 gives "<=1024+32", "<=768+8",
// "<=1024+64" and "<=768+16".
std::array<std::string, 4> SumLimitTexts(Resolution resolution) {
  return {"<=" + Number(resolution.width) + "+32", "<=" + Number(resolution.height) + "+8",
          "<=" + Number(resolution.width) + "+64", "<=" + Number(resolution.height) + "+16"};
}

Question FileSourceQuestion(Language language, int current_index, int saved_index) {
  const std::string current(ResolutionName(current_index));
  const std::string saved(ResolutionName(saved_index));
  if (language == Language::Chinese) {
    return {"系统提示", "当前分辨率：" + current + "\n保存分辨率：" + saved +
                            "\n确定调出数据吗?界面将可能变形 "};
  }
  return {"Systerm Infomation", "The Current resolution：" + current + "\nSaved resolution：" +
                                    saved +
                                    "\nDetermine the data saved it?Interface will likely "
                                    "deformation "};
}

// Channel and attempt are printed as given, so both must count from 1: "Reading the input window
// of Out1 (attempt 1 of 5)".
std::string ReadingText(Language language, WindowSide side, int channel, int attempt,
                        int attempts) {
  const bool input = side == WindowSide::Input;
  if (language == Language::Chinese) {
    return std::string("正在读取Out") + Number(channel) + (input ? "的输入窗口" : "的输出窗口") +
           "（第" + Number(attempt) + "次，共" + Number(attempts) + "次）";
  }
  return std::string("Reading the ") + (input ? "input" : "output") + " window of Out" +
         Number(channel) + " (attempt " + Number(attempt) + " of " + Number(attempts) + ")";
}

}  // namespace tarvik::mosaic_setup::texts
