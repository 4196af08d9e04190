/*
 * Writes the service's events as flushed lines and decides which refusals and plans are worth one.
 * Both deciding methods update their state under the mutex and write only after giving it back,
 * since Line takes the same non-recursive mutex.
 */
#include "programs/headless/service_log.h"

#include <utility>

namespace tarvik {

void ServiceLog::Line(std::string_view text) {
  std::lock_guard lock(mutex_);
  std::fprintf(out_, "tarvik-control: %.*s\n", static_cast<int>(text.size()), text.data());
  std::fflush(out_);
}

void ServiceLog::Refused(const std::string& client, std::string_view why) {
  std::string text;
  {
    std::lock_guard lock(mutex_);
    const std::int64_t now = clock_.NowMilliseconds();
    // Refusals at 0, 3000 and 9000 ms give one line; the next, at 12000, is told with "2 more
    // refused before it".
    if (refused_before_ && now - last_refusal_ms_ < kRefusalSpacingMs) {
      ++untold_refusals_;
      return;
    }
    text = "remote client refused: " + client + " (" + std::string(why) + ")";
    if (untold_refusals_ > 0) {
      text += "; " + std::to_string(untold_refusals_) + " more refused before it";
    }
    refused_before_ = true;
    last_refusal_ms_ = now;
    untold_refusals_ = 0;
  }
  Line(text);
}

void ServiceLog::CurrentPlan(const std::string& plan, std::string_view status,
                             std::uint64_t carried_out, bool timer_running) {
  std::string given_up;
  {
    std::lock_guard lock(mutex_);
    // A changed count means the plan was carried out, so it is forgotten before the check below
    // could tell it as given up.
    if (carried_out != carried_out_ || !timer_running) executing_.clear();
    carried_out_ = carried_out;
    if (!executing_.empty() && plan != executing_) given_up = std::exchange(executing_, {});
    if (timer_running && status == "executing") executing_ = plan;
  }
  if (!given_up.empty()) {
    Line("plan not carried out: " + given_up + ": the device did not answer in its window");
  }
}

}  // namespace tarvik
