#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <stop_token>
#include <thread>

#include "app/language.h"
#include "app/line_owner.h"
#include "app/link_session.h"
#include "link/device_frame.h"
#include "link/transact.h"
#include "platform/clock.h"
#include "platform/control_view.h"
#include "platform/wall_time.h"
#include "schedule/plan_item.h"
#include "schedule/plan_store.h"
#include "schedule/timer_panel.h"

namespace tarvik {

// One half of the timer panel as it shows now.
struct ShownPlan {
  PlanItem plan;
  PlanStatus status = PlanStatus::NoExecute;
  PlanResult result = PlanResult::Unknown;
  bool operator==(const ShownPlan&) const = default;
};

// The Timer group as the scheduler last showed it, read at one moment: for remote control,
// which reads it from its own threads and must not ask the interface thread.
struct TimerPanelSnapshot {
  bool running = false;
  std::array<bool, kPlanKinds> kinds{};  // the kind boxes, as mirrored
  std::optional<ShownPlan> current;      // none while the half is empty
  std::optional<ShownPlan> next;
  std::uint64_t carried_out = 0;  // plans carried out successfully since the scheduler was made
  bool operator==(const TimerPanelSnapshot&) const = default;
};

// The timed plans at work: while it runs, the scheduler thread owns the device link, waits for
// the next plan of the day, sends its command and shows what it does in the timer panel. The
// Timer group's handlers are here too.
//
// The scheduler never waits for the interface thread: the plan-kind boxes are mirrored here by
// the interface thread, and the panel's texts are posted through `view`.
class Scheduler {
 public:
  enum class StartResult { Started, NoKindTicked, AlreadyRunning, LineHeld };
  struct StartOutcome {
    StartResult result = StartResult::Started;
    std::optional<LineHolder> held_by;  // LineHeld: who has the line
    bool operator==(StartResult other) const { return result == other; }
  };

  Scheduler(LinkSession& session, PlanStore& plans, Clock& clock, ControlView& view,
            const LanguageFlag& language);
  ~Scheduler();  // Shutdown()
  Scheduler(const Scheduler&) = delete;
  Scheduler& operator=(const Scheduler&) = delete;

  // The state of the Day, Week, Month and Once boxes, as the interface thread last saw them.
  void SetKindTicked(PlanKind kind, bool ticked);
  bool KindTicked(PlanKind kind) const;
  // The All box: flips AllBoxesState and sets the four kind boxes and itself to it. The boxes
  // start ticked and AllBoxesState false, so the first click leaves them ticked.
  void OnAllBox();

  bool TimerRunning() const { return session_.timer_running(); }
  // Any thread. Every change to it moves the presenter's change signal on.
  TimerPanelSnapshot Panel() const;
  // Fills the store from the settings file the first time plans are needed; never again after.
  // A loading that `stop` cut short counts as not done.
  void EnsurePlansLoaded(std::stop_token stop = {});
  // The settings file changed behind the program's back: the next start of the timer fills the
  // store from it again. Only while the timer is stopped.
  void ForgetPlans();

  // The blocking calls, each waiting at most the length of one exchange (StartTimer also for a
  // connect sequence still under way); the window calls them through RunBlocking.
  //
  // Takes the line from the workers and starts the scheduler thread with it, unless no kind is
  // ticked or another holder has the line (LineOwner's rule; nothing changes then).
  StartOutcome StartTimer();
  // Ends the scheduler thread between two exchanges, then gives the link back to the workers.
  void StopTimer();
  // Ends the scheduler thread for the end of the program; the workers stay stopped.
  void Shutdown();

  // The body of the scheduler thread, for the thread and for tests: on the line StartTimer took,
  // builds today's list and runs cycles until `stop`.
  void RunScheduler(const LineLease& line, std::stop_token stop);
  // Today's plans of the ticked kinds into a fresh TodayList; the list's date becomes today.
  void BuildTodayList(std::stop_token stop = {});
  // One cycle: the change of day, or the next plan shown, waited for and carried out on `line`,
  // then 1 s of rest.
  void RunCycle(const LineLease& line, std::stop_token stop);

 private:
  // The instant the plan's 6 s window opens, in milliseconds since 1970 UTC: its moment, or the
  // moment the plan before it was done when the plan fell due meanwhile. Empty when the plan is
  // dropped: its window has passed, or the plan carried out last was at the same time.
  std::optional<std::int64_t> WindowOpening(const PlanItem& plan) const;
  // Sleeps until the window opens. False when it has passed (the thread was held up, the
  // computer slept, the clock was set), the day changed, or `stop`.
  bool WaitForWindow(const PlanItem& plan, std::int64_t opens_ms, std::stop_token stop);
  bool InWindow(std::int64_t opens_ms) const;
  // Sends the plan and judges the reply; a plan whose level or effect no command of the device
  // carries is only shown, its result saying why it was not sent.
  void CarryOut(const LineLease& line, const PlanItem& plan, std::int64_t opens_ms,
                std::stop_token stop);
  // The plan's command, preceded by a display mode change when the plan's effect differs from
  // the device's mode. The result and reply are those of the last exchange.
  TransactResult SendPlan(const LineLease& line, const PlanItem& plan, DeviceFrame& reply,
                          std::stop_token stop);
  // Waits until the line that hung up under `plan` is back, the panel saying so; false on `stop`.
  // Plans whose windows pass meanwhile are given up as any plan held up is.
  bool BringLineBack(const PlanItem& plan, std::stop_token stop);
  // Cut short by `stop`, so that the end of the program never waits for a reply.
  TransactResult Exchange(const LineLease& line, const DeviceFrame& request, DeviceFrame& reply,
                          std::stop_token stop);
  // The timer panel's halves written through the view, and kept for Panel().
  void Show(TimerHalf half, const PlanItem& plan, PlanStatus status, PlanResult result);
  void ClearPanel(bool both);
  WallTime WallNow() const;
  void EndThread();

  LinkSession& session_;
  PlanStore& plans_;
  Clock& clock_;
  ControlView& view_;
  const LanguageFlag& language_;

  std::array<std::atomic<bool>, kPlanKinds> kinds_ticked_{true, true, true, true};
  bool all_boxes_state_ = false;  // interface thread only
  // Used by the interface thread while the scheduler is stopped, by the scheduler thread while
  // it runs.
  bool plans_loaded_ = false;
  WallTime today_list_date_ = 0;  // when TodayList was last built
  // The plan carried out last today: its time, its moment and when it was done.
  struct CarriedOut {
    WallTime time = 0;
    std::int64_t due_ms = 0;
    std::int64_t done_ms = 0;
  };
  std::optional<CarriedOut> last_carried_out_;

  // What Panel() reports beside the atomics; the scheduler thread writes it while it runs, the
  // interface thread when it starts and stops the timer.
  mutable std::mutex panel_mutex_;
  std::optional<ShownPlan> shown_current_;  // guarded by panel_mutex_
  std::optional<ShownPlan> shown_next_;     // guarded by panel_mutex_
  std::uint64_t carried_out_ = 0;           // guarded by panel_mutex_

  std::mutex thread_mutex_;  // held while the thread is started or joined
  std::jthread thread_;
};

}  // namespace tarvik
