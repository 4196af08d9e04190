/*
 * Parses a time zone rule into offsets east of UTC and two yearly changes, and turns instants into
 * wall time with them. The constructor drives Reader over the text from left to right, and text
 * that does not fit ends in an exception. WallOf has InstantOf place both changes in the instant's
 * year, then picks the offset by where the instant lies between them.
 */
#include "tests/support/rule_zone.h"

#include <cctype>
#include <stdexcept>
#include <string_view>

#include "platform/wall_time.h"

namespace tarvik::testing {
namespace {

class Reader {
 public:
  // text_ views the caller's string, not the copy, so that string must outlive the Reader. rule_
  // keeps the whole rule for the error message, since text_ shrinks as it is read.
  explicit Reader(const std::string& rule) : rule_(rule), text_(rule) {}

  bool Done() const { return text_.empty(); }
  bool Take(char c) {
    if (text_.empty() || text_.front() != c) return false;
    text_.remove_prefix(1);
    return true;
  }
  void Name() {
    std::size_t length = 0;
    while (length < text_.size() && std::isalpha(static_cast<unsigned char>(text_[length])))
      ++length;
    if (length < 3) Fail();
    text_.remove_prefix(length);
  }
  bool At(char c) const { return !text_.empty() && text_.front() == c; }
  int Number() {
    if (text_.empty() || !std::isdigit(static_cast<unsigned char>(text_.front()))) Fail();
    int value = 0;
    while (!text_.empty() && std::isdigit(static_cast<unsigned char>(text_.front()))) {
      value = value * 10 + (text_.front() - '0');
      text_.remove_prefix(1);
    }
    return value;
  }
  // [+|-]hh[:mm[:ss]] in seconds.
  std::int64_t Time() {
    const bool negative = Take('-');
    if (!negative) Take('+');
    std::int64_t seconds = std::int64_t{Number()} * 3600;
    if (Take(':')) seconds += std::int64_t{Number()} * 60;
    if (Take(':')) seconds += Number();
    // The sign covers the minutes and seconds too: -3:30 gives -12600.
    return negative ? -seconds : seconds;
  }
  [[noreturn]] void Fail() const { throw std::invalid_argument("unreadable zone rule " + rule_); }

 private:
  std::string rule_;
  std::string_view text_;
};

}  // namespace

RuleZone::RuleZone(const std::string& rule) {
  Reader reader(rule);
  reader.Name();
  // POSIX counts west of UTC.
  standard_ = -reader.Time();
  // "JST-9" ends here, with Time at -32400 and standard_ at 32400.
  if (reader.Done()) return;
  reader.Name();
  has_daylight_ = true;
  // Without an offset of its own, daylight time is one hour ahead: CET-1CEST gives 3600 and 7200.
  daylight_ = reader.At(',') ? standard_ + 3600 : -reader.Time();
  for (Change* change : {&start_, &end_}) {
    if (!reader.Take(',') || !reader.Take('M')) reader.Fail();
    change->month = reader.Number();
    if (!reader.Take('.')) reader.Fail();
    change->week = reader.Number();
    if (!reader.Take('.')) reader.Fail();
    change->weekday = reader.Number();
    if (reader.Take('/')) change->at = reader.Time();
    if (change->month < 1 || change->month > 12 || change->week < 1 || change->week > 5 ||
        change->weekday > 6) {
      reader.Fail();
    }
  }
  if (!reader.Done()) reader.Fail();
}

std::int64_t RuleZone::InstantOf(const Change& change, int year, std::int64_t offset) {
  const WallTime first = *MakeWallTime(year, change.month, 1);
  const WallTime next =
      change.month == 12 ? *MakeWallTime(year + 1, 1, 1) : *MakeWallTime(year, change.month + 1, 1);
  const int first_weekday = WallFields(first).weekday;
  // Finds the first such weekday of the month, then adds whole weeks. For M10.5.0 in 2024 the
  // month starts on a Tuesday: 5 days lead to Sunday the 6th, and 28 more to 3 November.
  WallTime day =
      first + ((change.weekday - first_weekday + 7) % 7 + (change.week - 1) * 7) * kSecondsPerDay;
  // Week 5 can overshoot the month; one step back turns 3 November into 27 October.
  while (day >= next)
    day -= 7 * kSecondsPerDay;
  // The change is given in wall time, so taking off the offset in force before it yields the
  // instant.
  return day + change.at - offset;
}

std::int64_t RuleZone::WallOf(std::int64_t instant) const {
  if (!has_daylight_) return instant + standard_;
  const int year = WallFields(instant + standard_).year;
  // Each change is read on the clock it ends: the start in standard time, the end in daylight
  // time.
  const std::int64_t start = InstantOf(start_, year, standard_);
  const std::int64_t end = InstantOf(end_, year, daylight_);
  // Northern zones save daylight inside the year, southern ones across its turn.
  const bool daylight =
      start < end ? instant >= start && instant < end : instant >= start || instant < end;
  return instant + (daylight ? daylight_ : standard_);
}

}  // namespace tarvik::testing
