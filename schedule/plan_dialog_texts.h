#pragma once

#include <string_view>

#include "app/language.h"

// Texts of the Program dialog, its plan pages and the plan editor.
namespace tarvik::plan_dialog::texts {

// The Program dialog.
inline constexpr Bilingual kProgramCaption{"任务", "Program"};
inline constexpr Bilingual kExitButton{"退出", "Exit"};
inline constexpr Bilingual kTabs[] = {
    {"日定时", "DayPlan"},
    {"周定时", "WeekPlan"},
    {"月定时", "MonthPlan"},
    {"一次定时", "One_Time Plan"},
};

// The plan pages.
inline constexpr Bilingual kAddButton{"添加", "Add"};
inline constexpr Bilingual kModifyButton{"修改", "Modify"};
inline constexpr Bilingual kDeleteButton{"删除", "Delete"};

inline constexpr Bilingual kNameColumn{"名称", "Name"};
inline constexpr Bilingual kWeekdayColumn{"周日期", "WDay"};
inline constexpr Bilingual kMonthDayColumn{"月日期", "Day"};
inline constexpr Bilingual kDateColumn{"日期", "Date"};
inline constexpr Bilingual kTimeColumn{"时间", "Time"};
inline constexpr Bilingual kEffectColumn{"淡入淡出/亮度", "Cut/Fade/Brt"};
inline constexpr Bilingual kValueColumn{"信号/亮度值", "Signal/Brt_value"};

// The same in both languages; the delete questions are the pages' own (see the page tables).
inline constexpr std::string_view kSelectItem = "Please select an item.";
inline constexpr std::string_view kSelectItemCaption = "System Information";
inline constexpr std::string_view kDeleteCaption = "System Information ";
inline constexpr std::string_view kLimitCaption = "System Information";
// Formatted with the largest number of plans a page holds.
inline constexpr std::string_view kLimitFormat = "The plan items of one day can not exceed %d.";

inline constexpr Bilingual kConflict{
    "对不起，操作不成功，因新添加的定时器与已存定时器之间最小时间间隔为10秒",
    "Sorry, opertion is invalid due to that the minimal time interval between a new plan and a "
    "exsisted one is 10 seconds"};
inline constexpr Bilingual kConflictCaption{"系统信息", "System information"};

// Lines of the plan sections that no page can show (damaged records, records beyond the count,
// comments), moved out of the settings file: "%d" is their number, "%s" the side file's name.
inline constexpr Bilingual kSetAside{"计划中有 %d 行无法显示，已移至 %s。",
                                     "%d lines of the plans cannot be shown and were moved to %s."};

// The plan editor.
inline constexpr Bilingual kEditorCaption{"任务参数", "Plan"};
inline constexpr Bilingual kEditorQuestion{"添加一个新任务?", "Add a plan?"};
inline constexpr Bilingual kWeekdayLabel{"周日期", "Day of week"};
inline constexpr Bilingual kMonthDayLabel{"月日期", "Day of month"};
inline constexpr Bilingual kEffectGroup{"显示模式", "Display mode"};
inline constexpr Bilingual kSourceGroup{"信号", "Source"};

}  // namespace tarvik::plan_dialog::texts
