#pragma once

#include <string>
#include <string_view>

#include "platform/wall_time.h"

namespace tarvik {

// What the reverse conversions give for a text they do not know.
inline constexpr int kUnknownPlanCode = 255;

// The words of the plan lists, the same in both languages; empty for a code outside the table.
std::string_view EffectText(int code);   // "Cut", "Fade", "Brightness"
std::string_view SourceText(int code);   // "V1", "V2", "VGA", "DP", "DVI", "HDMI", "SDI"
std::string_view WeekdayText(int code);  // "0Sun" .. "6Sat"

// The code of a word, compared whole and case-sensitively; kUnknownPlanCode otherwise.
int EffectFromText(std::string_view text);
int SourceFromText(std::string_view text);
int WeekdayFromText(std::string_view text);

// A code as the settings file holds it: decimal, and -1 for kUnknownPlanCode.
std::string PlanCodeForFile(int code);

// Hour, minute and second with "%2d:%2d:%2d", each padded with a blank: " 8: 5: 0".
std::string FormatPlanTime(WallTime time);

}  // namespace tarvik
