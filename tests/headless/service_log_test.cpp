// What the service tells on standard error of the timer's plans, from the state events it sees.

#include "programs/headless/service_log.h"

#include <stdio.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "tests/support/virtual_clock.h"

namespace tarvik {
namespace {

// The log's lines, written to memory.
class LogLines {
 public:
  // Members are initialised in declaration order, so text_ and size_ already hold their null and
  // zero when the stream is given their addresses. Declared after file_, they would be reset once
  // the stream had them.
  LogLines() : file_(open_memstream(&text_, &size_)) {}
  ~LogLines() {
    // The stream is closed first because closing may still write to the buffer and update text_;
    // the buffer itself is then the caller's to free.
    std::fclose(file_);
    std::free(text_);
  }
  std::FILE* file() { return file_; }
  std::string Text() {
    // text_ and size_ are current only after a flush or a close.
    std::fflush(file_);
    return std::string(text_, size_);
  }

 private:
  char* text_ = nullptr;
  std::size_t size_ = 0;
  std::FILE* file_;
};

// One state event's current plan: the plan, its status, the count carried out, the timer.
struct Shown {
  std::string plan;
  std::string status;
  std::uint64_t carried_out;
  bool running;
};

// What decides is the step from one event to the next: a plan seen executing gives way, the count
// has not moved and the timer still runs. A count going from 3 to 4 means it was carried out, even
// if "done" was never shown.
TEST(ServiceLogCurrentPlan, APlanThatGivesWayWithoutBeingCarriedOutIsTold) {
  const std::string given_up =
      "tarvik-control: plan not carried out: 10:00:00 Cut HDMI: the device did not answer in its "
      "window\n";
  const struct {
    const char* name;
    std::vector<Shown> events;
    std::string told;
  } cases[] = {
      {"the device away: the next plan follows",
       {{"10:00:00 Cut HDMI", "waiting", 3, true},
        {"10:00:00 Cut HDMI", "executing", 3, true},
        {"10:05:00 Cut DVI", "waiting", 3, true}},
       given_up},
      {"the device away: no plan follows today",
       {{"10:00:00 Cut HDMI", "executing", 3, true}, {"", "", 3, true}},
       given_up},
      {"the line lost under the plan, then given up",
       {{"10:00:00 Cut HDMI", "executing", 0, true},
        {"10:00:00 Cut HDMI", "waiting", 0, true},
        {"10:05:00 Cut DVI", "waiting", 0, true}},
       given_up},
      {"carried out",
       {{"10:00:00 Cut HDMI", "executing", 3, true},
        {"10:00:00 Cut HDMI", "done", 4, true},
        {"10:05:00 Cut DVI", "waiting", 4, true}},
       ""},
      {"carried out as the next one is shown",
       {{"10:00:00 Cut HDMI", "executing", 3, true}, {"10:05:00 Cut DVI", "waiting", 4, true}},
       ""},
      {"the timer stopped under it",
       {{"10:00:00 Cut HDMI", "executing", 3, true}, {"", "", 3, false}},
       ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    LogLines lines;
    testing::VirtualClock clock;
    ServiceLog log(lines.file(), clock);
    // Each case has a log of its own, since what is told depends on the events that log saw
    // before.
    for (const Shown& shown : c.events)
      log.CurrentPlan(shown.plan, shown.status, shown.carried_out, shown.running);
    EXPECT_EQ(lines.Text(), c.told);
  }
}

}  // namespace
}  // namespace tarvik
