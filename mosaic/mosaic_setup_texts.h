#pragma once

#include <array>
#include <string>
#include <string_view>

#include "app/language.h"
#include "mosaic/window_geometry.h"

// Texts of the Mosaic Setup dialog. The dialog takes the language when it opens and keeps it.
namespace tarvik::mosaic_setup::texts {

inline constexpr Bilingual kCaption{"拼接设置", "Mosaic setup"};
inline constexpr Bilingual kTitle{"拼接设置", "Mosaic setup"};
inline constexpr Bilingual kFileSourceBox{"获取拼接数据(文件)", "Get mosaic data(file)"};
inline constexpr Bilingual kChannelGroup{"输出通道", "Out Channel"};
inline constexpr Bilingual kModeGroup{"模式", "Mosaic"};
inline constexpr Bilingual kResolutionGroup{"输入输出分辨率", "In_Out_Resolution"};

inline constexpr Bilingual kInputGroup{"输入", "Input"};
// The labels of the edit boxes, in the order of GeometryField.
inline constexpr std::array<Bilingual, 8> kFieldLabels{{
    {"输入水平宽度:", "In_Hori_Width:"},
    {"输入垂直高度:", "In_Vert_Height:"},
    {"输入水平起点:", "In_Hori_Start:"},
    {"输入垂直起点:", "In_Vert_Start:"},
    {"输出水平宽度:", "Out_Hori_Width:"},
    {"输出垂直高度:", "Out_Vert_Height:"},
    {"输出水平起点:", "Out_Hori_Start:"},
    {"输出垂直起点:", "Out_Vert_Start:"},
}};
inline constexpr Bilingual kSavingButton{"保存", "Saving"};
inline constexpr Bilingual kOutputGroup{"输出", "Output"};

inline constexpr Bilingual kColourGroup{"颜色说明", "Color Explain"};
inline constexpr Bilingual kInputWidthSumRule{"输入水平宽度+输入水平起点",
                                              "In_Hori_Width+In_Hori_Start"};
inline constexpr Bilingual kInputHeightSumRule{"输入垂直高度+输入垂直起点",
                                               "In_Vert_Height+In_Vert_Start"};
inline constexpr Bilingual kOutputWidthSumRule{"输出水平宽度+输出水平起点",
                                               "Out_Hori_Width+Out_Hori_Start"};
inline constexpr Bilingual kOutputHeightSumRule{"输出垂直高度+输出垂直起点",
                                                "Out_Vert_Height+Out_Vert_Start"};
inline constexpr Bilingual kPendingLegend{"正在输入", "Not Saved"};
inline constexpr Bilingual kAppliedLegend{"完成输入", "Saved"};
inline constexpr Bilingual kInputLegend{"输入主窗口", "Input_Area"};
inline constexpr Bilingual kOutputLegend{"输出主窗口", "Output_Area"};
inline constexpr Bilingual kBackgroundLegend{"背景区域", "Bg_Area"};

inline constexpr Bilingual kInfoLabel{"信息", "Info"};
inline constexpr Bilingual kRefreshButton{"刷新", "Refresh"};
inline constexpr Bilingual kSaveButton{"保存", "Save"};
inline constexpr Bilingual kExitButton{"退出", "Exit"};

// Message boxes of a Saving button.
inline constexpr Bilingual kValueEmpty{"值不合格", "Value is invalid"};
inline constexpr Bilingual kValueOutOfRange{"值越界", "Value out  of range"};

// The information line.
inline constexpr Bilingual kSetFailed{"设置失败", "Setup failed"};
inline constexpr Bilingual kReadFailed{"操作失败", "Setup failed"};
inline constexpr Bilingual kReadSucceeded{"操作成功", "Set Successfully"};
// The device took the new mosaic mode but its windows could not be read in it.
inline constexpr Bilingual kModeSetReadFailed{"模式已切换，但读取窗口参数失败",
                                              "Mosaic mode set, reading its windows failed"};
inline constexpr Bilingual kSaveFailed{"保存失败：无法写入Planinfo.ini",
                                       "Save failed: Planinfo.ini could not be written"};
// The line hung up under an exchange: while it is opened again, and once the device answers.
inline constexpr Bilingual kLinkLost{"通讯中断，正在重新连接...", "Link lost, reconnecting..."};
inline constexpr Bilingual kLinkRestored{"通讯已恢复", "Link restored"};

// Opened while the main window knows no resolution: its notice before the demonstration.
inline constexpr Bilingual kDemonstrationNotice{
    "当前通讯不畅，无法进行屏幕尺寸设置,设置效果仅供演示",
    "Poor communication can not be the screen size settings, set the effect for demonstration "
    "purposes only"};

// "(%d,%d)" of the resolution: the bottom-right corner of both preview frames.
std::string CornerText(Resolution resolution);
// "<=%d+32" of ResW, "<=%d+8" of ResH, "<=%d+64" of ResW, "<=%d+16" of ResH: the limits of the
// four sum rules, in the order of the rules.
std::array<std::string, 4> SumLimitTexts(Resolution resolution);

// The question when the file's resolution differs from the device's, naming both.
struct Question {
  std::string caption;
  std::string text;
};
Question FileSourceQuestion(Language language, int current_index, int saved_index);

// What the information line says while a window of the channel is read at opening: attempt
// `attempt` of `attempts`.
std::string ReadingText(Language language, WindowSide side, int channel, int attempt, int attempts);

}  // namespace tarvik::mosaic_setup::texts
