/*
 * Builds the two captions that carry numbers, in Chinese or, for any other language value, in
 * English.
 */
#include "fastmosaic/fast_mosaic_texts.h"

namespace tarvik::fast_mosaic::texts {

std::string PreviewCaption(Language language, Resolution resolution) {
  const std::string width = std::to_string(resolution.width);
  const std::string height = std::to_string(resolution.height);
  if (language == Language::Chinese) {
    return "效果展示（请输入每块显示屏的宽度和高度数值：宽度<=" + width + "，高度<=" + height +
           "）";
  }
  return "Effects show（Please enter each screen width and height values：Width<=" + width +
         "，Height<=" + height + "）";
}

std::string SideCaption(Language language, WindowSide side, int selected_cell) {
  // Cells count from 0 and OUT numbers from 1, so cell 0 on the input side reads
  // "Input（WindowID：OUT1）" in English. The bracket closed here is opened in each prefix below.
  const std::string out = std::to_string(selected_cell + 1) + "）";
  const bool input = side == WindowSide::Input;
  if (language == Language::Chinese)
    return (input ? "输入（窗口号：OUT" : "输出（窗口号：OUT") + out;
  return (input ? "Input（WindowID：OUT" : "Output（WindowID：OUT") + out;
}

}  // namespace tarvik::fast_mosaic::texts
