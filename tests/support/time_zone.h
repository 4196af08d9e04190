#pragma once

#include <span>
#include <string>
#include <string_view>

#include "tests/support/rule_zone.h"

namespace tarvik::testing {

// The zones the tests use, with the rules they have kept since 2007.
struct KnownZone {
  std::string_view name;
  const char* rule;
};
std::span<const KnownZone> KnownZones();

// Puts the process in the time zone `name` ("Europe/Berlin", "UTC") while it lives: its rule of
// 2026 as this test support knows it, the same on every system (the zones the tests use).
class ScopedTimeZone {
 public:
  explicit ScopedTimeZone(const char* name);
  ~ScopedTimeZone();
  ScopedTimeZone(const ScopedTimeZone&) = delete;
  ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

 private:
  RuleZone zone_;
  const LocalZone* previous_;
};

}  // namespace tarvik::testing
