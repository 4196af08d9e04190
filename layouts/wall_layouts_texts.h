#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "app/language.h"
#include "layouts/layout_name.h"
#include "layouts/wall_layouts.h"
#include "layouts/wall_layouts_ids.h"

// Texts of the Wall layouts dialog and of what its operations come to. The dialog takes the
// language when it opens and keeps it. `layout` is a layout as the operator knows it: its name,
// or the name of its file.
namespace tarvik::wall_layouts::texts {

inline constexpr Bilingual kCaption{"拼接布局", "Wall layouts"};

struct ControlText {
  ControlId id;
  Bilingual text;
};
// Every control whose text depends on the language only.
inline constexpr ControlText kControlTexts[] = {
    {kListGroup, {"已保存的布局", "Saved layouts"}},
    {kRecallButton, {"调用到设备", "Put back"}},
    {kCompareButton, {"比较", "Compare"}},
    {kOpenFileButton, {"打开文件...", "Open file..."}},
    {kSaveFileButton, {"保存到文件...", "Save to file..."}},
    {kNameLabel, {"名称：", "Name:"}},
    {kReadSaveButton, {"读取并保存", "Read wall and save"}},
    {kDifferencesGroup, {"差异", "Differences"}},
    {kCancelButton, {"取消", "Cancel"}},
    {kInfoLabel, {"信息", "Info"}},
    {kExitButton, {"退出", "Exit"}},
};

inline constexpr std::array<Bilingual, 5> kListColumns{{
    {"名称", "Name"},
    {"读取时间", "Read at"},
    {"型号", "Model"},
    {"分辨率", "Resolution"},
    {"说明", "Note"},
}};
// The difference table; the fifth and sixth columns hold the two sides compared.
inline constexpr std::array<Bilingual, 7> kDifferenceColumns{{
    {"通道", "Channel"},
    {"模式", "Mode"},
    {"窗口", "Window"},
    {"参数", "Value"},
    {"布局", "Layout"},
    {"设备", "Device"},
    {"说明", "Note"},
}};

// Asked before anything is sent or replaced.
inline constexpr Bilingual kReplaceCaption{"替换布局", "Replace layout"};
inline constexpr Bilingual kPutBackCaption{"调用布局", "Put back"};
std::string ReplaceQuestion(Language language, std::string_view layout);
std::string PutBackQuestion(Language language, std::string_view layout);
// A layout of the store deleted from the browser page, which has no file manager beside it.
inline constexpr Bilingual kDeleteButton{"删除", "Delete"};
inline constexpr Bilingual kDeleteCaption{"删除布局", "Delete layout"};
std::string DeleteQuestion(Language language, std::string_view layout);
std::string DeletedText(Language language, std::string_view layout);

inline constexpr Bilingual kSelectOne{"请在列表中选择一个布局", "Select a layout in the list"};
inline constexpr Bilingual kSelectOneOrTwo{
    "请选择一个布局与设备比较，或选择两个布局相互比较",
    "Select one layout to compare with the device, or two to compare with each other"};
inline constexpr Bilingual kFileFilter{"布局文件 (*.ini)", "Layout files (*.ini)"};
inline constexpr Bilingual kOpenFileCaption{"打开布局文件", "Open a layout file"};
inline constexpr Bilingual kSaveFileCaption{"保存布局文件", "Save the layout to a file"};
inline constexpr Bilingual kCancelling{"正在取消...", "Cancelling..."};
inline constexpr Bilingual kReadCancelled{"已取消，未保存任何内容", "Cancelled: nothing was saved"};
inline constexpr Bilingual kCompareCancelled{"已取消比较", "Comparison cancelled"};
std::string OpenedText(Language language, std::string_view file);
std::string CopiedText(Language language, std::string_view layout, std::string_view file);

// "Out3", "Mode1", "Input", "Width": the cells of a place and a field.
std::string ChannelText(int channel);
std::string ModeText(Language language, int mode);
std::string SideText(Language language, WindowSide side);
std::string FieldText(Language language, GeometryField field);
// The model's name, or its code when it has none; empty when not known.
std::string ModelText(int model_code);

// The progress line: what is read or sent, and where; the channels that did not answer so far.
std::string ProgressText(Language language, const LayoutProgress& progress);
// The note of a layout that lacks channels (WallLayout::MissingChannels); empty for a complete
// one.
std::string IncompleteText(Language language, const WallLayout& layout);

// Why a name is refused.
std::string NameProblemText(Language language, const NameCheck& check);
// Why an operation did nothing; empty for kNone.
std::string FailureText(Language language, std::string_view layout, const LayoutOutcome& outcome);

// The information line after an operation that ran to its end; `seconds` is how long it took.
std::string SavedText(Language language, std::string_view layout, const WallRead& read,
                      int seconds);
std::string ComparedText(Language language, std::string_view layout, const DeviceComparison& report,
                         int seconds);
std::string ComparedLayoutsText(Language language, std::string_view first, std::string_view second,
                                const LayoutComparison& comparison);
// Also after a cancel: it says what was sent.
std::string RecalledText(Language language, std::string_view layout, const RecallReport& report,
                         int seconds);

// One row of the difference table, in the order of kDifferenceColumns.
using DifferenceRow = std::array<std::string, 7>;
// What differs between the layout and the device, the places the device has not got first.
std::vector<DifferenceRow> DeviceComparisonRows(Language language, const DeviceComparison& report);
// What differs between two layouts; the places only one has are named by the layout's name.
std::vector<DifferenceRow> LayoutComparisonRows(Language language, std::string_view first,
                                                std::string_view second,
                                                const LayoutComparison& comparison);
// What was sent, what was not and why, and what the device still holds otherwise.
std::vector<DifferenceRow> RecallRows(Language language, const RecallReport& report);

}  // namespace tarvik::wall_layouts::texts
