#pragma once

#include <array>
#include <string>

#include "app/language.h"
#include "fastmosaic/fast_mosaic_ids.h"
#include "mosaic/window_geometry.h"

// Texts of the Fast Mosaic dialog. The dialog takes the language when it opens and keeps it; the
// messages of the calculation and of Detect are in fastmosaic/splice_texts.h.
namespace tarvik::fast_mosaic::texts {

inline constexpr Bilingual kCaption{"快速拼接", "Fast Mosaic"};
// The caption after an exchange under which the line hung up: while it is not back, and once the
// device answered again.
inline constexpr Bilingual kCaptionLinkLost{"快速拼接 - 通讯中断", "Fast Mosaic - link lost"};
inline constexpr Bilingual kCaptionLinkRestored{"快速拼接 - 通讯已恢复",
                                                "Fast Mosaic - link restored"};

struct ControlText {
  ControlId id;
  Bilingual text;
};
// Every control whose text depends on the language only.
inline constexpr ControlText kControlTexts[] = {
    {kModeGroup, {"模式", "Mode"}},
    {kOutWindowGroup, {"输出窗口", "Out Window"}},
    {kLayoutGroup, {"规格", "Layout"}},
    {kRowLabel, {"行", "Row"}},
    {kColumnLabel, {"列", "Column"}},
    {kOkButton, {"确定", "OK"}},
    {kMosaicGroup, {"拼接", "Mosaic"}},
    {kResolutionGroup, {"分辨率", "Resolution"}},
    {kAutoCalculateButton, {"自动计算", "Auto Calculate"}},
    {kInputLabels[0], {"输入宽度", "InputWidth"}},
    {kInputLabels[1], {"输入高度", "InputHeight"}},
    {kInputLabels[2], {"水平起始", "HorizontalStart"}},
    {kInputLabels[3], {"垂直起始", "VerticalStart"}},
    {kInputCalculatedHead, {"   计算值", "Calculated"}},
    {kInputAdjustedHead, {"微调值", "Adjusted"}},
    {kInputSetButton, {"设置", "Set"}},
    {kOutputLabels[0], {"输出宽度", "OutputWidth"}},
    {kOutputLabels[1], {"输出高度", "OutputHeight"}},
    {kOutputLabels[2], {"水平起始", "HorizontalStart"}},
    {kOutputLabels[3], {"垂直起始", "VerticalStart"}},
    {kOutputCalculatedHead, {"   计算值", "Calculated"}},
    {kOutputAdjustedHead, {"微调值", "Adjusted"}},
    {kOutputSetButton, {"设置", "Set"}},
    {kDetectButton, {"检测", "Detect"}},
    {kExitButton, {"退出", "Exit"}},
};

// The Detect button while Detect runs, which can take eleven seconds without a device.
inline constexpr Bilingual kDetecting{"检测中...", "Detecting..."};

// A Set button's field outside its bounds.
inline constexpr Bilingual kValueOutOfRange{"值越界", "Value out  of range"};
// A mode button's change, answered.
inline constexpr Bilingual kModeSet{"操作成功", "Set Successfully"};

// The preview group's caption: the largest screen the device's resolution allows.
std::string PreviewCaption(Language language, Resolution resolution);
// The caption of the input or output group: the OUT number of the selected screen.
std::string SideCaption(Language language, WindowSide side, int selected_cell);

}  // namespace tarvik::fast_mosaic::texts
