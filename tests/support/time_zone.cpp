/*
 * Swaps the local zone for one built from a table rule and restores the previous one on
 * destruction, so nested scopes must end in reverse order.
 */
#include "tests/support/time_zone.h"

#include <stdexcept>
#include <string_view>

namespace tarvik::testing {
namespace {

std::string RuleOf(std::string_view name) {
  for (const KnownZone& known : KnownZones()) {
    if (known.name == name) return known.rule;
  }
  throw std::invalid_argument("no rule for the time zone " + std::string(name));
}

}  // namespace

std::span<const KnownZone> KnownZones() {
  // POSIX offsets are positive westward: Tokyo, at UTC+9, is -9.
  static constexpr KnownZone kKnown[] = {
      {"UTC", "UTC0"},
      {"Asia/Tokyo", "JST-9"},
      {"Europe/Berlin", "CET-1CEST,M3.5.0,M10.5.0/3"},
      {"America/New_York", "EST5EDT,M3.2.0,M11.1.0"},
      {"Australia/Sydney", "AEST-10AEDT,M10.1.0,M4.1.0/3"},
  };
  return kKnown;
}

// zone_ is declared first, so it is built before its address is passed on.
ScopedTimeZone::ScopedTimeZone(const char* name)
    : zone_(RuleOf(name)), previous_(ReplaceLocalZone(&zone_)) {}

ScopedTimeZone::~ScopedTimeZone() {
  ReplaceLocalZone(previous_);
}

}  // namespace tarvik::testing
