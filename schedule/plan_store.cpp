#include "schedule/plan_store.h"

#include <algorithm>
#include <array>
#include <limits>
#include <set>

#include "schedule/plan_texts.h"

namespace tarvik {
namespace {

constexpr std::size_t kEntryMaxChars = 259;
constexpr std::string_view kMissingEntry = "00";
constexpr std::string_view kWhiteSpace = " \t\r\n\v\f";
constexpr std::string_view kRecordKeyPrefix = "Time";

// Beyond every weekday (0..6) and every day of a month (1..31); numbers above these are
// damaged and are taken after all the others.
constexpr std::int32_t kWeekdayBound = 7;
constexpr std::int32_t kMonthDayBound = 32;

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// The three numbers of `text` cut at `separator`, each as the pages write it; nothing for
// another number of pieces, a piece that is no such number, or one beyond 32 bits.
std::optional<std::array<std::int32_t, 3>> ReadThreeNumbers(std::string_view text, char separator) {
  std::array<std::int32_t, 3> numbers{};
  for (std::size_t piece = 0; piece < numbers.size(); ++piece) {
    const std::size_t cut = text.find(separator);
    const bool last = piece + 1 == numbers.size();
    if (last != (cut == text.npos)) return std::nullopt;
    const std::optional<std::int32_t> number = PrintedDecimal(text.substr(0, cut));
    if (!number) return std::nullopt;
    numbers[piece] = *number;
    if (!last) text.remove_prefix(cut + 1);
  }
  return numbers;
}

// Whether the word a page shows for `code` is written back as `code`. A code outside the table
// shows no word, which is written as -1: of those only -1 itself comes back.
bool CodeReadsBack(std::int32_t code, std::string_view (*text_of)(int),
                   int (*code_of)(std::string_view)) {
  return PlanCodeForFile(code_of(text_of(code))) == std::to_string(code);
}

char AsciiLower(char c) {
  return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// The number n of a key spelled as RecordKey(n) writes it, letter case aside.
std::optional<int> RecordNumberOf(std::string_view key) {
  if (key.size() <= kRecordKeyPrefix.size()) return std::nullopt;
  for (std::size_t i = 0; i < kRecordKeyPrefix.size(); ++i) {
    if (AsciiLower(key[i]) != AsciiLower(kRecordKeyPrefix[i])) return std::nullopt;
  }
  const std::string_view digits = key.substr(kRecordKeyPrefix.size());
  if (!std::all_of(digits.begin(), digits.end(), IsDigit)) return std::nullopt;
  if (digits.size() > 1 && digits.front() == '0') return std::nullopt;
  std::int64_t number = 0;
  for (const char digit : digits) {
    number = number * 10 + (digit - '0');
    if (number > std::numeric_limits<int>::max()) return std::nullopt;
  }
  return static_cast<int>(number);
}

std::int32_t ClampToInt32(std::int64_t seconds) {
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(
      seconds, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max()));
}

// The weekday or day number by which week and month plans are ordered, damaged ones last.
std::int32_t DayOrderOf(PlanKind kind, const PlanItem& plan) {
  const bool week = kind == PlanKind::Week;
  const std::int32_t bound = week ? kWeekdayBound : kMonthDayBound;
  const std::int32_t number = DecimalValue(week ? plan.weekdayText : plan.monthDayText);
  return number > bound ? bound + 1 : number;
}

// What orders the plans of a kind, smallest first.
std::int64_t OrderOf(PlanKind kind, const PlanItem& plan) {
  switch (kind) {
    case PlanKind::Week:
    case PlanKind::Month:
      return DayOrderOf(kind, plan);
    case PlanKind::Once:
      // As stored: a plan the editor has just given carries its opening time, so it comes after
      // the plans of its date that came from the file, which are at midnight.
      return plan.date;
    case PlanKind::Day:
      break;
  }
  return WallTimeOfDay(plan.time);
}

// The fields of its kind that TakeEarliest gives back; a day plan on `today`.
PlanItem TakenFields(PlanKind kind, const PlanItem& plan, WallTime today) {
  PlanItem taken;
  taken.time = plan.time;
  taken.effect = plan.effect;
  taken.value = plan.value;
  switch (kind) {
    case PlanKind::Week:
      taken.weekdayText = plan.weekdayText;
      break;
    case PlanKind::Month:
      taken.monthDayText = plan.monthDayText;
      break;
    case PlanKind::Once:
      taken.date = plan.date;
      break;
    case PlanKind::Day:
      taken.time = today + WallTimeOfDay(plan.time);
      break;
  }
  return taken;
}

bool IsBlankLine(std::string_view text) {
  return text.find_first_not_of(" \t\r") == std::string_view::npos;
}

}  // namespace

std::optional<WallTime> ReadPlanTime(std::string_view text) {
  const std::optional<std::array<std::int32_t, 3>> numbers = ReadThreeNumbers(text, ':');
  if (!numbers) return std::nullopt;
  const auto [hour, minute, second] = *numbers;
  return MakeWallTime(2000, 1, 1, hour, minute, second);
}

std::optional<WallTime> ReadPlanDate(std::string_view text) {
  const std::optional<std::array<std::int32_t, 3>> numbers = ReadThreeNumbers(text, '-');
  if (!numbers) return std::nullopt;
  const auto [year, month, day] = *numbers;
  const std::optional<WallTime> date = MakeWallTime(year, month, day);
  // A day past the end of its month would run on into the next one: the page would show
  // 2015-3-3 for 2015-2-31 and write that in its place.
  if (!date || WallFields(*date).day != day) return std::nullopt;
  return date;
}

namespace plan_file {

namespace {

struct KindNames {
  std::string_view section;
  std::string_view count_key;
};
// Indexed by PlanKind.
constexpr std::array<KindNames, kPlanKinds> kKindNames{{
    {kDaySection, kDayCountKey},
    {kWeekSection, kWeekCountKey},
    {kMonthSection, kMonthCountKey},
    {kOnceSection, kOnceCountKey},
}};

}  // namespace

std::string_view SectionOf(PlanKind kind) {
  return kKindNames[static_cast<std::size_t>(kind)].section;
}

std::string_view CountKeyOf(PlanKind kind) {
  return kKindNames[static_cast<std::size_t>(kind)].count_key;
}

std::string RecordKey(int number) {
  return std::string(kRecordKeyPrefix) + std::to_string(number);
}

}  // namespace plan_file

std::vector<std::string> SplitFields(std::string_view text) {
  const std::size_t first = text.find_first_not_of(kWhiteSpace);
  text = first == text.npos ? std::string_view{}
                            : text.substr(first, text.find_last_not_of(kWhiteSpace) - first + 1);
  std::vector<std::string> fields;
  for (;;) {
    const std::size_t comma = text.find(',');
    fields.emplace_back(text.substr(0, comma));
    if (comma == text.npos) return fields;
    text.remove_prefix(comma + 1);
  }
}

std::optional<PlanItem> ParsePlanRecord(PlanKind kind, std::string_view value) {
  const std::vector<std::string> fields = SplitFields(value);
  using namespace std::string_view_literals;
  for (const std::string& field : fields) {
    if (field.find_first_of("\r\n\0"sv) != std::string::npos) return std::nullopt;
  }
  // A day record has no leading day field: its time, effect and value start one field earlier.
  // A field beyond those would be dropped by the next write of the section.
  const std::size_t first = kind == PlanKind::Day ? 0 : 1;
  if (fields.size() != first + 3) return std::nullopt;

  PlanItem plan;
  const std::optional<WallTime> time = ReadPlanTime(fields[first]);
  const std::optional<std::int32_t> effect = PrintedDecimal(fields[first + 1]);
  const std::optional<std::int32_t> source_or_level = PrintedDecimal(fields[first + 2]);
  if (!time || !effect || !source_or_level) return std::nullopt;
  plan.time = *time;
  plan.effect = *effect;
  plan.value = *source_or_level;
  // The page shows these codes as words and writes the words' codes back; a brightness level
  // it shows and writes as the number it is.
  if (!CodeReadsBack(plan.effect, EffectText, EffectFromText)) return std::nullopt;
  if (plan.effect != static_cast<std::int32_t>(PlanEffect::Brightness) &&
      !CodeReadsBack(plan.value, SourceText, SourceFromText)) {
    return std::nullopt;
  }
  switch (kind) {
    case PlanKind::Week: {
      const std::optional<std::int32_t> weekday = PrintedDecimal(fields[0]);
      if (!weekday || !CodeReadsBack(*weekday, WeekdayText, WeekdayFromText)) return std::nullopt;
      // "01" is Monday as "1" is, and today's weekday is compared as "1".
      plan.weekdayText = std::to_string(*weekday);
      break;
    }
    case PlanKind::Month:
      // The page writes the day text as the editor's box held it, whatever was typed: any text
      // is its own.
      plan.monthDayText = fields[0];
      break;
    case PlanKind::Once: {
      const std::optional<WallTime> date = ReadPlanDate(fields[0]);
      if (!date) return std::nullopt;
      plan.date = *date;
      break;
    }
    case PlanKind::Day:
      break;
  }
  return plan;
}

PlanStore::PlanStore(const PrivateProfile& profile, const Clock& clock)
    : profile_(profile), clock_(clock) {}

void PlanStore::LoadCounts() {
  const ProfileDocument document = profile_.Load().document;
  for (const PlanKind kind : {PlanKind::Day, PlanKind::Week, PlanKind::Month, PlanKind::Once}) {
    Count(kind) = DecimalValue(document.ReadString(
        plan_file::kCountSection, plan_file::CountKeyOf(kind), kMissingEntry, kEntryMaxChars));
  }
}

bool PlanStore::LoadPlans(std::stop_token stop) {
  const ProfileDocument document = profile_.Load().document;
  for (const PlanKind kind : {PlanKind::Day, PlanKind::Week, PlanKind::Month, PlanKind::Once}) {
    KindPlans& entry = kinds[static_cast<std::size_t>(kind)];
    entry.plans.clear();
    entry.set_aside.clear();
    // A record number is read from its first key, as a lookup of the key finds it; the keys
    // after it are not records.
    std::set<int> numbers_seen;
    for (const ProfileDocument::SectionLine& line : document.LinesOf(plan_file::SectionOf(kind))) {
      if (stop.stop_requested()) return false;
      if (IsBlankLine(line.text)) continue;
      if (line.is_key && line.in_first_section) {
        const std::optional<int> number = RecordNumberOf(line.key);
        // Read whole, not cut at 259 characters as a single entry is: the page writes a day
        // text of any length back, and a cut could fall inside a character.
        if (number && *number < entry.count && numbers_seen.insert(*number).second) {
          if (std::optional<PlanItem> plan = ParsePlanRecord(kind, line.value)) {
            entry.plans.emplace(*number, std::move(*plan));
            continue;
          }
        }
      }
      entry.set_aside.emplace_back(line.text);
    }
  }
  // The day page lists its plans by time of day, and its rows are the keys.
  Resort(PlanKind::Day);
  return true;
}

void PlanStore::AddTodayPlans(PlanKind kind, std::stop_token stop) {
  const std::int64_t now = clock_.NowSeconds();
  const WallTime today = WallDate(WallOfInstant(now));
  const LocalDateTime today_fields = WallFields(today);
  const std::string weekday_text = std::to_string(today_fields.weekday);

  int key = TodayList.empty() ? 0 : TodayList.rbegin()->first + 1;
  for (const auto& [plan_key, plan] : Plans(kind)) {
    if (stop.stop_requested()) return;
    bool due = true;
    switch (kind) {
      case PlanKind::Week:
        due = plan.weekdayText == weekday_text;
        break;
      case PlanKind::Month:
        due = DecimalValue(plan.monthDayText) == today_fields.day;
        break;
      case PlanKind::Once:
        due = WallDate(plan.date) == today;
        break;
      case PlanKind::Day:
        break;
    }
    if (!due) continue;
    const WallTime moment = today + WallTimeOfDay(plan.time);
    if (InstantOfWall(moment) <= now) continue;
    PlanItem copy;
    copy.time = moment;
    copy.effect = plan.effect;
    copy.value = plan.value;
    if (kind == PlanKind::Week) copy.weekdayText = plan.weekdayText;
    if (kind == PlanKind::Month) copy.monthDayText = plan.monthDayText;
    TodayList.emplace(key++, std::move(copy));
  }
}

bool PlanStore::TakeEarliest(PlanKind kind, PlanItem& out) {
  PlanMap& plans = Plans(kind);
  if (plans.empty()) return false;

  auto chosen = plans.begin();
  std::int64_t best = OrderOf(kind, chosen->second);
  for (auto it = std::next(plans.begin()); it != plans.end(); ++it) {
    const std::int64_t order = OrderOf(kind, it->second);
    if (order < best) {
      chosen = it;
      best = order;
    }
  }
  out = TakenFields(kind, chosen->second, WallDate(WallOfInstant(clock_.NowSeconds())));
  plans.erase(chosen);
  return true;
}

void PlanStore::Resort(PlanKind kind) {
  PlanMap& plans = Plans(kind);
  struct Entry {
    std::int64_t order;
    int key;
    const PlanItem* plan;
  };
  std::vector<Entry> entries;
  entries.reserve(plans.size());
  for (const auto& [key, plan] : plans)
    entries.push_back({OrderOf(kind, plan), key, &plan});
  std::sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
    return a.order != b.order ? a.order < b.order : a.key < b.key;
  });
  const WallTime today = WallDate(WallOfInstant(clock_.NowSeconds()));
  PlanMap sorted;
  for (const Entry& entry : entries) {
    sorted.emplace_hint(sorted.end(), static_cast<int>(sorted.size()),
                        TakenFields(kind, *entry.plan, today));
  }
  plans = std::move(sorted);
}

std::int32_t PlanStore::EarliestToday(PlanMap& container, PlanItem& out, bool remove,
                                      bool from_midnight, std::stop_token stop) const {
  if (container.empty()) return 0;
  const std::int64_t now = clock_.NowSeconds();
  const WallTime today = WallDate(WallOfInstant(now));
  // The times the clocks skip when they go forward all fall on the end of the gap: among equal
  // distances the earlier time of day comes first, so that those plans keep their order.
  struct Distance {
    std::int64_t seconds;
    std::int64_t time_of_day;
    auto operator<=>(const Distance&) const = default;
  };
  auto distance_of = [&](const PlanItem& plan) -> Distance {
    const std::int64_t time_of_day = WallTimeOfDay(plan.time);
    return {from_midnight ? time_of_day : InstantOfWall(today + time_of_day) - now, time_of_day};
  };

  // No upper bound on the distance: a day the clocks go back on has more than 86400 seconds,
  // and its last plans must still be found.
  auto chosen = container.begin();
  Distance best = distance_of(chosen->second);
  for (auto it = std::next(container.begin()); it != container.end(); ++it) {
    if (stop.stop_requested()) return 0;
    const Distance distance = distance_of(it->second);
    if (distance < best) {
      chosen = it;
      best = distance;
    }
  }

  out.time = today + WallTimeOfDay(chosen->second.time);
  out.effect = chosen->second.effect;
  out.value = chosen->second.value;
  if (remove) container.erase(chosen);
  return ClampToInt32(best.seconds);
}

void PlanStore::ClearAll() {
  for (KindPlans& kind : kinds)
    kind.plans.clear();
  TodayList.clear();
}

std::string PlanStore::ReadPlanEntry(std::string_view section, std::string_view key) const {
  return profile_.ReadString(section, key, kMissingEntry, kEntryMaxChars);
}

ProfileResult PlanStore::WritePlanEntry(std::string_view section,
                                        std::optional<std::string_view> key,
                                        std::optional<std::string_view> value) const {
  if (!key) return profile_.DeleteSection(section);
  if (!value) return profile_.DeleteKey(section, *key);
  return profile_.WriteString(section, *key, *value);
}

}  // namespace tarvik
