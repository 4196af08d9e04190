/*
 * Holds the bilingual texts of the grid check, the calculation and Detect, and maps message codes
 * to them. The two TextOf overloads are told apart by the enum passed, so a caller hands over a
 * code as it received it. They return references to constants that live as long as the program.
 */
#pragma once

#include "app/language.h"
#include "fastmosaic/splice_calculation.h"
#include "fastmosaic/splice_grid.h"

// What the Fast Mosaic calculation and Detect tell the operator, one message box each.
namespace tarvik::splice_texts {

// A typed grid size.
inline constexpr Bilingual kRowsOrColumnsAboveOutputs{
    "对不起，横向和纵向屏的排列数不能大于最大的输出屏数",
    "Sorry, Does not support the splicing Layouts (6 X 8)"};
inline constexpr Bilingual kAboveSixByEight{
    "对不起，横向屏幕数须小于8，纵向屏幕数须小于6",
    "Sorry, The horizontal screen number to be less than 8, the the portrait screen number must "
    "be less than 6"};
inline constexpr Bilingual kMoreScreensThanOutputs{
    "对不起，当前设置屏幕数量大于设备所能支持的屏幕最大数量",
    "Sorry, the current setup screen is larger than the maximum number of device can support "
    "screen"};
// Reached by a zero row or column count; a negative count is compared unsigned and gets
// kAboveSixByEight instead.
inline constexpr Bilingual kBelowOneByOne{
    "对不起，不支持小于(1 X 1)的拼接规格",
    "Sorry, does not support the splice layouts of less than (1 X 1)"};

// Auto Calculate.
inline constexpr Bilingual kHorizontalIncomplete{
    "对不起，请将横向数据填写完整,否则无法进行拼接计算",
    "Sorry, please complete horizontal data, or can not be calculated"};
// Shared by widths and heights; the notice's correction tells which entry it concerns.
inline constexpr Bilingual kOutOfRange{"对不起，数据超出预定范围", "Sorry, data out of range"};
// Heights are compared along each row down to the selected one; rows below it do not bring this
// up.
inline constexpr Bilingual kHeightSubstandard{"对不起，给定的高度不合格",
                                              "Sorry, Height substandard"};
inline constexpr Bilingual kVerticalIncomplete{
    "对不起，请将纵向数据填写完整,否则无法进行拼接计算",
    "Sorry, please complete Vertical data, or can not be calculated"};
// Widths are compared over all rows, those below the selected one included.
inline constexpr Bilingual kWidthSubstandard{"对不起，给定的宽度不合格",
                                             "Sorry, Width substandard"};

// Detect had no good identity reply.
inline constexpr Bilingual kDetectFailed{
    "无法连接到设备，请检查通讯 ,点击 '检测' 按钮",
    "Unable to connect to the device, check the communication, click 'Detect' button"};

// The labels beside a screen's two boxes.
inline constexpr Bilingual kCellWidthLabel{"宽", "Width"};
inline constexpr Bilingual kCellHeightLabel{"高", "Height"};

// The last message leaves the switch for the final return, so every path gives a text; a new
// SpecMessage without its own case would show kBelowOneByOne.
constexpr const Bilingual& TextOf(SpecMessage message) {
  switch (message) {
    case SpecMessage::RowsOrColumnsAboveOutputs:
      return kRowsOrColumnsAboveOutputs;
    case SpecMessage::AboveSixByEight:
      return kAboveSixByEight;
    case SpecMessage::MoreScreensThanOutputs:
      return kMoreScreensThanOutputs;
    case SpecMessage::BelowOneByOne:
      break;
  }
  return kBelowOneByOne;
}

// A CalcMessage without a case would likewise show kWidthSubstandard, so a new one needs its case
// here.
constexpr const Bilingual& TextOf(CalcMessage message) {
  switch (message) {
    case CalcMessage::HorizontalIncomplete:
      return kHorizontalIncomplete;
    case CalcMessage::OutOfRange:
      return kOutOfRange;
    case CalcMessage::HeightSubstandard:
      return kHeightSubstandard;
    case CalcMessage::VerticalIncomplete:
      return kVerticalIncomplete;
    case CalcMessage::WidthSubstandard:
      break;
  }
  return kWidthSubstandard;
}

}  // namespace tarvik::splice_texts
