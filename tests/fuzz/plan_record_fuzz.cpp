// Arbitrary bytes as plan records: every kind parses them without fault, and a store filled
// with the plans that parse gives every one of them back to TakeEarliest, then stops.

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <stop_token>
#include <string>
#include <string_view>

#include "platform/clock.h"
#include "platform/private_profile.h"
#include "schedule/plan_store.h"

namespace {

// A fixed moment, so that a crash found once is found again.
class FixedClock final : public tarvik::Clock {
 public:
  tarvik::LocalDateTime Now() const override { return tarvik::ToLocalCalendar(NowSeconds()); }
  std::int64_t NowMilliseconds() const override { return 1'784'000'000'000; }
  bool SleepFor(std::int64_t, std::stop_token) override { return true; }
};

void Require(bool condition) {
  if (!condition) std::abort();
}

constexpr tarvik::PlanKind kKinds[] = {tarvik::PlanKind::Day, tarvik::PlanKind::Week,
                                       tarvik::PlanKind::Month, tarvik::PlanKind::Once};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  static const FixedClock clock;
  // Never read or written: the store is filled by hand.
  static const tarvik::PrivateProfile profile("/nonexistent/Planinfo.ini");
  tarvik::PlanStore store(profile, clock);

  // Each line is a record for every kind; a few lines make a store to re-sort.
  std::size_t start = 0;
  for (int key = 0; key < 8 && start <= input.size(); ++key) {
    const std::size_t end = std::min(input.find('\n', start), input.size());
    const std::string_view record = input.substr(start, end - start);
    for (const tarvik::PlanKind kind : kKinds) {
      if (auto plan = tarvik::ParsePlanRecord(kind, record)) store.Plans(kind).emplace(key, *plan);
    }
    start = end + 1;
  }

  store.TodayList = store.Plans(tarvik::PlanKind::Day);
  for (const tarvik::PlanKind kind : kKinds)
    store.AddTodayPlans(kind);
  tarvik::PlanItem taken;
  while (!store.TodayList.empty()) {
    const std::size_t before = store.TodayList.size();
    store.EarliestToday(store.TodayList, taken, true, false);
    Require(store.TodayList.size() + 1 == before);
  }
  for (const tarvik::PlanKind kind : kKinds) {
    const std::size_t count = store.Plans(kind).size();
    std::size_t takes = 0;
    while (store.TakeEarliest(kind, taken)) {
      ++takes;
      Require(takes <= count);
    }
    Require(takes == count);
  }
  return 0;
}
