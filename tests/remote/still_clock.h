#pragma once

#include <cstdint>
#include <stop_token>

#include "platform/clock.h"
#include "platform/system_clock.h"

namespace tarvik::remote::testing {

// Real sleeps, and a time that stands still: nothing refills a rate limiter's bucket.
class StillClock final : public Clock {
 public:
  LocalDateTime Now() const override { return real_.Now(); }
  std::int64_t NowMilliseconds() const override { return 0; }
  bool SleepFor(std::int64_t ms, std::stop_token stop = {}) override {
    return real_.SleepFor(ms, stop);
  }

 private:
  SystemClock real_;
};

}  // namespace tarvik::remote::testing
