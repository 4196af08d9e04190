#include "tests/support/rule_zone.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <stdexcept>
#include <string>

#include "platform/wall_time.h"
#include "tests/support/time_zone.h"

namespace tarvik {
namespace {

// The tests' own zones against the system's time zone database, hour by hour through 2025 to
// 2027 and around each change: a test that passes in one passes in the other.
TEST(RuleZoneTest, TheTestsZonesShowWhatTheSystemsDatabaseShows) {
  const char* old = std::getenv("TZ");
  const std::string previous = old ? old : "";
  const std::int64_t from = *MakeWallTime(2025, 1, 1);
  const std::int64_t to = *MakeWallTime(2028, 1, 1);
  for (const testing::KnownZone& known : testing::KnownZones()) {
    const std::string name(known.name);
    setenv("TZ", name.c_str(), 1);
    tzset();
    const testing::RuleZone zone(known.rule);
    int differences = 0;
    for (std::int64_t instant = from; instant < to; instant += 900) {
      if (zone.WallOf(instant) != WallOfInstant(instant) && ++differences <= 3) {
        ADD_FAILURE() << name << " at " << instant;
      }
    }
    EXPECT_EQ(differences, 0) << name;
  }
  if (old) {
    setenv("TZ", previous.c_str(), 1);
  } else {
    unsetenv("TZ");
  }
  tzset();
}

TEST(RuleZoneTest, AnUnreadableRuleIsRefused) {
  for (const char* rule : {"", "CET", "CET-1CEST,M3.5.0", "CET-1CEST,J60,M10.5.0", "X1",
                           "CET-1CEST,M13.5.0,M10.5.0", "CET-1CEST,M3.5.0,M10.5.0junk"}) {
    EXPECT_THROW(testing::RuleZone zone(rule), std::invalid_argument) << rule;
  }
}

}  // namespace
}  // namespace tarvik
