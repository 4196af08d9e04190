#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>

#include "platform/clock.h"

namespace tarvik::remote {

// How many requests one client address may make: a bucket of `burst` that fills at `per_second`.
// A client past it is told 429 and costs the program nothing more. Loopback clients share an
// address, so the figures are for all of a machine's tools together.
class RateLimiter {
 public:
  RateLimiter(Clock& clock, double per_second, double burst);

  // True when `client` may make one more request now; it is counted.
  bool Admit(const std::string& client);
  // Seconds until `client` may make its next request, at least 1.
  int RetryAfterSeconds(const std::string& client) const;

 private:
  struct Bucket {
    double tokens = 0;
    std::int64_t filled_ms = 0;
  };
  void Refill(Bucket& bucket, std::int64_t now_ms) const;

  Clock& clock_;
  const double per_second_;
  const double burst_;
  mutable std::mutex mutex_;
  std::unordered_map<std::string, Bucket> buckets_;  // guarded by mutex_
};

}  // namespace tarvik::remote
