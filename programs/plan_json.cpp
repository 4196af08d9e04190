/*
 * Converts timed plans between remote control's JSON and the schedule's own plan types.
 * EditedPlanOfJson reads a request body in stages: the effect, then the set of field names, then
 * the values. The first fault ends the call with a 400 reply, so a caller gets either a complete
 * EditedPlan or one error. PlanJson goes the other way and writes a stored plan in the same fields
 * plus its key. Nothing is kept between calls.
 */
#include "programs/plan_json.h"

#include <cstdio>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>

#include "link/commands.h"
#include "platform/decimal_text.h"
#include "schedule/plan_texts.h"

namespace tarvik {

namespace {

using nlohmann::json;
using remote::Reply;

constexpr int kLongestMonth = 31;
constexpr int kLastWeekday = 6;
constexpr int kFirstYear = 1970;
constexpr int kLastYear = 9999;

// Puts the field's name in the reply's detail as well as in the message, so that a client can find
// the faulty field without parsing text.
Reply FieldError(std::string code, const std::string& field, std::string message) {
  Reply reply = Reply::Error(400, std::move(code), std::move(message));
  reply.detail["field"] = field;
  return reply;
}

Reply BadField(const std::string& field, const std::string& wanted) {
  return FieldError("bad-value", field, field + " must be " + wanted);
}

// "hh:mm:ss" or "yyyy-mm-dd": three numbers of the given widths between the separators.
std::optional<std::array<int, 3>> ThreeNumbers(const json& value, char separator,
                                               std::initializer_list<std::size_t> widths) {
  // A JSON number or null is refused here, before get_ref, which throws on any type but a string.
  if (!value.is_string()) return std::nullopt;
  const std::string& text = value.get_ref<const std::string&>();
  std::array<int, 3> numbers{};
  std::size_t at = 0;
  int index = 0;
  for (const std::size_t width : widths) {
    // A separator is expected only between numbers. For "08:05:00" with widths 2, 2, 2, `at` runs
    // 2, 3, 5, 6, 8 and ends at the text's size. "8:05:00" fails because its first two characters
    // are "8:".
    if (index > 0) {
      if (at >= text.size() || text[at] != separator) return std::nullopt;
      ++at;
    }
    if (at + width > text.size()) return std::nullopt;
    const std::string_view digits(text.data() + at, width);
    // Checked before DecimalValue so that signs and spaces are refused: "+8" has the right width
    // but is not two digits.
    if (digits.find_first_not_of("0123456789") != std::string_view::npos) return std::nullopt;
    numbers[static_cast<std::size_t>(index++)] = DecimalValue(digits);
    at += width;
  }
  // Characters left after the last number make the whole text invalid, so "08:05:00Z" is refused.
  if (at != text.size()) return std::nullopt;
  return numbers;
}

std::string TwoDigits(int number) {
  char text[8];
  std::snprintf(text, sizeof text, "%02d", number);
  return text;
}

}  // namespace

// The order of the checks decides which error a body with several faults gets. `today` supplies
// the day that the time is placed on, the default date, and the time of day that a one-time date
// carries.
std::variant<EditedPlan, Reply> EditedPlanOfJson(PlanKind kind, const json& body, WallTime today) {
  if (!body.is_object()) return Reply::Error(400, "bad-value", "the body must be a JSON object");
  // The one field that belongs to the kind. A daily plan has none, so the empty name is left out
  // of `fields` below.
  const std::string_view kind_field = kind == PlanKind::Week    ? "weekday"
                                      : kind == PlanKind::Month ? "day"
                                      : kind == PlanKind::Once  ? "date"
                                                                : "";
  // The effect says which value the plan takes: judged first.
  const auto effect_found = body.find("effect");
  if (effect_found == body.end()) {
    return FieldError("bad-value", "effect", "the body needs the field \"effect\"");
  }
  // An effect that is not a string takes the same code as an unknown word, so both end in the same
  // refusal.
  const int effect_code = effect_found->is_string()
                              ? EffectFromText(effect_found->get_ref<const std::string&>())
                              : kUnknownPlanCode;
  if (effect_code == kUnknownPlanCode) return BadField("effect", "Cut, Fade or Brightness");
  const bool brightness = effect_code == static_cast<int>(PlanEffect::Brightness);
  const std::string value_field = brightness ? "level" : "source";
  std::vector<std::string> fields = {"time", "effect", value_field};
  if (!kind_field.empty()) fields.emplace_back(kind_field);
  // Exactly the listed names are accepted: a Cut plan that also carries "level" is refused as an
  // unknown field, since `fields` holds "source" for it.
  for (const auto& [key, value] : body.items()) {
    if (std::find(fields.begin(), fields.end(), key) == fields.end()) {
      return FieldError("unknown-field", key, "unknown field \"" + key + "\"");
    }
  }
  // Once this loop has passed, every listed field is present, which the at() calls below rely on:
  // at() throws on a missing key.
  for (const std::string& field : fields) {
    if (!body.contains(field)) {
      return FieldError("bad-value", field, "the body needs the field \"" + field + "\"");
    }
  }

  EditedPlan edited;
  edited.effect = static_cast<std::int8_t>(effect_code);
  if (brightness) {
    const std::optional<int> level =
        remote::WholeNumberIn(body.at("level"), 0, kBrightnessLevels - 1);
    if (!level) return BadField("level", "a whole number from 0 to 16");
    edited.value = static_cast<std::int8_t>(*level);
  } else {
    const json& source = body.at("source");
    const int code =
        source.is_string() ? SourceFromText(source.get<std::string>()) : kUnknownPlanCode;
    if (code == kUnknownPlanCode) return BadField("source", "V1, V2, VGA, DP, DVI, HDMI or SDI");
    edited.value = static_cast<std::int8_t>(code);
  }

  // ThreeNumbers checks only the shape, so the ranges are tested here. Hour 24 and second 60 are
  // refused.
  const auto time = ThreeNumbers(body.at("time"), ':', {2, 2, 2});
  if (!time || (*time)[0] > 23 || (*time)[1] > 59 || (*time)[2] > 59) {
    return BadField("time", "a time of day \"hh:mm:ss\"");
  }
  // The time is stored as a moment on today's date: "08:05:00" adds 8 * 3600 + 5 * 60 + 0 = 29100
  // seconds to WallDate(today).
  edited.time = WallDate(today) + (*time)[0] * 3600 + (*time)[1] * 60 + (*time)[2];
  // Week, month and day plans keep this date; a one-time plan replaces it below.
  edited.date = today;
  switch (kind) {
    case PlanKind::Week: {
      const std::optional<int> weekday = remote::WholeNumberIn(body.at("weekday"), 0, kLastWeekday);
      if (!weekday) return BadField("weekday", "a whole number from 0 (Sunday) to 6");
      edited.weekdayText = std::string(WeekdayText(*weekday));
      break;
    }
    case PlanKind::Month: {
      const std::optional<int> day = remote::WholeNumberIn(body.at("day"), 1, kLongestMonth);
      if (!day) return BadField("day", "a whole number from 1 to 31");
      edited.monthDayText = TwoDigits(*day);
      break;
    }
    case PlanKind::Once: {
      const auto date = ThreeNumbers(body.at("date"), '-', {4, 2, 2});
      // The year is tested before MakeWallTime is called. Four digits can also spell years below
      // 1970, such as "0000".
      std::optional<WallTime> wall = date && (*date)[0] >= kFirstYear && (*date)[0] <= kLastYear
                                         ? MakeWallTime((*date)[0], (*date)[1], (*date)[2])
                                         : std::nullopt;
      // A day past the end of its month is no date, not the first days of the next month.
      if (wall && WallFields(*wall).day != (*date)[2]) wall.reset();
      if (!wall) return BadField("date", "a date \"yyyy-mm-dd\" from 1970 to 9999");
      // The chosen day is given today's time of day, just as the default `edited.date` carries it.
      edited.date = *wall + WallTimeOfDay(today);
      break;
    }
    case PlanKind::Day:
      break;
  }
  return edited;
}

// The inverse of EditedPlanOfJson for listing: the effect again decides between "level" and
// "source", and the kind decides which day field is added. Only the time-of-day part of
// `plan.time` is shown; the date of a one-time plan comes from `plan.date`.
json PlanJson(PlanKind kind, int key, const PlanItem& plan) {
  const LocalDateTime at = WallFields(plan.time);
  char time[16];
  std::snprintf(time, sizeof time, "%02d:%02d:%02d", at.hour, at.minute, at.second);
  json item = {{"key", key}, {"time", time}, {"effect", EffectText(plan.effect)}};
  if (plan.effect == static_cast<int>(PlanEffect::Brightness)) {
    item["level"] = plan.value;
  } else {
    item["source"] = SourceText(plan.value);
  }
  switch (kind) {
    case PlanKind::Week:
      item["weekday"] = DecimalValue(plan.weekdayText);
      break;
    case PlanKind::Month:
      // The stored text becomes a number again, so "05" is listed as 5, the form in which the body
      // gives it.
      item["day"] = DecimalValue(plan.monthDayText);
      break;
    case PlanKind::Once: {
      const LocalDateTime date = WallFields(plan.date);
      char text[24];
      std::snprintf(text, sizeof text, "%04d-%02d-%02d", date.year, date.month, date.day);
      item["date"] = text;
      break;
    }
    case PlanKind::Day:
      break;
  }
  return item;
}

}  // namespace tarvik
