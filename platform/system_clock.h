#pragma once

#include "platform/clock.h"

namespace tarvik {

// The computer's own clock; sleeps are real.
class SystemClock final : public Clock {
 public:
  LocalDateTime Now() const override;
  std::int64_t NowMilliseconds() const override;
  bool SleepFor(std::int64_t ms, std::stop_token stop = {}) override;
};

}  // namespace tarvik
