/*
 * Holds one token bucket per client key and decides, request by request, whether a whole token is
 * left. Admit creates, refills and charges a bucket under the mutex. RetryAfterSeconds only reads
 * what the last Admit left, so ask it after a refusal.
 */
#include "remote/rate_limiter.h"

#include <algorithm>
#include <cmath>

namespace tarvik::remote {

namespace {
// Buckets of clients long gone are dropped once there are this many.
constexpr std::size_t kBucketsKept = 4096;
}  // namespace

RateLimiter::RateLimiter(Clock& clock, double per_second, double burst)
    : clock_(clock), per_second_(per_second), burst_(burst) {}

void RateLimiter::Refill(Bucket& bucket, std::int64_t now_ms) const {
  // A clock that steps back counts as no time passed, so tokens are never taken away here.
  const double elapsed_s =
      static_cast<double>(std::max<std::int64_t>(0, now_ms - bucket.filled_ms)) / 1000.0;
  bucket.tokens = std::min(burst_, bucket.tokens + elapsed_s * per_second_);
  bucket.filled_ms = now_ms;
}

bool RateLimiter::Admit(const std::string& client) {
  const std::int64_t now = clock_.NowMilliseconds();
  std::lock_guard lock(mutex_);
  if (buckets_.size() >= kBucketsKept && !buckets_.contains(client)) {
    // Full buckets say nothing a new one would not: forget them.
    std::erase_if(buckets_, [this, now](const auto& entry) {
      Bucket bucket = entry.second;
      Refill(bucket, now);
      return bucket.tokens >= burst_;
    });
  }
  // A newcomer starts with a full bucket; a known client keeps its own.
  auto [found, added] = buckets_.try_emplace(client, Bucket{burst_, now});
  Bucket& bucket = found->second;
  Refill(bucket, now);
  if (bucket.tokens < 1) return false;
  bucket.tokens -= 1;
  return true;
}

int RateLimiter::RetryAfterSeconds(const std::string& client) const {
  std::lock_guard lock(mutex_);
  const auto found = buckets_.find(client);
  if (found == buckets_.end() || per_second_ <= 0) return 1;
  const double missing = std::max(0.0, 1.0 - found->second.tokens);
  // With 0.25 tokens at 0.5 per second, 0.75 / 0.5 = 1.5, rounded up to 2 seconds.
  return std::max(1, static_cast<int>(std::ceil(missing / per_second_)));
}

}  // namespace tarvik::remote
