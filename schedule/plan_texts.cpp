/*
 * Turns the codes of plan records into the words of the plan lists and back, and formats codes and
 * times as text.
 */
#include "schedule/plan_texts.h"

#include <array>
#include <cstdio>

namespace tarvik {
namespace {

// A word's position is its code, the number plan records hold, so moving an entry changes what
// stored plans mean.
constexpr std::array<std::string_view, 3> kEffectTexts = {"Cut", "Fade", "Brightness"};
constexpr std::array<std::string_view, 7> kSourceTexts = {"V1",  "V2",   "VGA", "DP",
                                                          "DVI", "HDMI", "SDI"};
constexpr std::array<std::string_view, 7> kWeekdayTexts = {"0Sun", "1Mon", "2Tue", "3Wed",
                                                           "4Thu", "5Fri", "6Sat"};

template <std::size_t N>
std::string_view TextOf(const std::array<std::string_view, N>& table, int code) {
  // Code 7 in a table of 7 gives empty text, which no table holds, so CodeOf answers it with 255.
  if (code < 0 || static_cast<std::size_t>(code) >= N) return {};
  return table[static_cast<std::size_t>(code)];
}

template <std::size_t N>
int CodeOf(const std::array<std::string_view, N>& table, std::string_view text) {
  for (std::size_t code = 0; code < N; ++code) {
    if (table[code] == text) return static_cast<int>(code);
  }
  return kUnknownPlanCode;
}

}  // namespace

std::string_view EffectText(int code) {
  return TextOf(kEffectTexts, code);
}
std::string_view SourceText(int code) {
  return TextOf(kSourceTexts, code);
}
std::string_view WeekdayText(int code) {
  return TextOf(kWeekdayTexts, code);
}

int EffectFromText(std::string_view text) {
  return CodeOf(kEffectTexts, text);
}
int SourceFromText(std::string_view text) {
  return CodeOf(kSourceTexts, text);
}
int WeekdayFromText(std::string_view text) {
  return CodeOf(kWeekdayTexts, text);
}

// A stored -1 survives the round trip: it has no word, its empty text reads as 255, and 255 is
// written as -1.
std::string PlanCodeForFile(int code) {
  return code == kUnknownPlanCode ? "-1" : std::to_string(code);
}

std::string FormatPlanTime(WallTime time) {
  const LocalDateTime fields = WallFields(time);
  // Three two-digit fields and two colons take 8 characters plus the closing NUL.
  char text[16];
  std::snprintf(text, sizeof text, "%2d:%2d:%2d", fields.hour, fields.minute, fields.second);
  return text;
}

}  // namespace tarvik
