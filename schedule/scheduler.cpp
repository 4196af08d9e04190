#include "schedule/scheduler.h"

#include <algorithm>
#include <optional>

#include "app/main_window_ids.h"
#include "link/commands.h"

namespace tarvik {

namespace ids = main_window;

namespace {

constexpr std::int64_t kRestMs = 1000;
// The wait for a plan reads the wall clock at least this often. A clock set forward or back, or a
// computer that slept, is noticed well before a plan's window could pass, and the wait is
// measured again. Reading the clock sees every change; a timer on the real-time clock would be
// cancelled only by a setting through the kernel, not by a clock moved under the program (as
// libfaketime moves it).
constexpr std::int64_t kPollMs = 1000;
// A plan runs while the clock reads its second or one of the 5 seconds after it.
constexpr std::int64_t kWindowMs = 6000;
constexpr std::uint8_t kBusy = 0xFF;

bool IsBusy(const DeviceFrame& reply) {
  return reply[3] == kBusy || reply[11] == kBusy;
}

// The source a plan names, in the device's numbering.
std::optional<SourceCode> DeviceSource(std::int32_t plan_source) {
  switch (static_cast<PlanSource>(plan_source)) {
    case PlanSource::V1:
      return SourceCode::V1;
    case PlanSource::V2:
      return SourceCode::V2;
    case PlanSource::VGA:
      return SourceCode::VGA;
    case PlanSource::DP:
      return SourceCode::DP;
    case PlanSource::DVI:
      return SourceCode::DVI;
    case PlanSource::HDMI:
      return SourceCode::HDMI;
    case PlanSource::SDI:
      return SourceCode::SDI;
  }
  return std::nullopt;
}

// Why the plan's command cannot go out: a level or an effect that no frame of the device
// carries. A damaged file's plan still loads and shows, but its value in a frame would be
// another one (an effect of -1 as display mode 0xFF, a level of 128 doubled to 0).
std::optional<PlanResult> NotSendable(const PlanItem& plan) {
  switch (static_cast<PlanEffect>(plan.effect)) {
    case PlanEffect::Cut:
    case PlanEffect::Fade:
      return std::nullopt;
    case PlanEffect::Brightness:
      if (plan.value >= 0 && plan.value < kBrightnessLevels) return std::nullopt;
      return PlanResult::LevelNotSent;
  }
  return PlanResult::EffectNotSent;
}

// The plan's moment today in milliseconds: the first instant the wall clock shows its time, or
// the end of the gap for a time the clocks skip when they go forward.
std::int64_t DueMs(const PlanItem& plan) {
  return InstantOfWall(plan.time) * 1000;
}

}  // namespace

Scheduler::Scheduler(LinkSession& session, PlanStore& plans, Clock& clock, ControlView& view,
                     const LanguageFlag& language)
    : session_(session), plans_(plans), clock_(clock), view_(view), language_(language) {}

Scheduler::~Scheduler() {
  Shutdown();
}

void Scheduler::SetKindTicked(PlanKind kind, bool ticked) {
  if (kinds_ticked_[static_cast<int>(kind)].exchange(ticked) != ticked)
    session_.presenter().changes().Notify();
}

bool Scheduler::KindTicked(PlanKind kind) const {
  return kinds_ticked_[static_cast<int>(kind)];
}

void Scheduler::OnAllBox() {
  all_boxes_state_ = !all_boxes_state_;
  for (int kind = 0; kind < kPlanKinds; ++kind) {
    SetKindTicked(static_cast<PlanKind>(kind), all_boxes_state_);
    view_.SetCheck(ids::kPlanKindBoxes[kind], all_boxes_state_);
  }
  view_.SetCheck(ids::kAllBox, all_boxes_state_);
}

void Scheduler::EnsurePlansLoaded(std::stop_token stop) {
  if (plans_loaded_) return;
  plans_.ClearAll();
  plans_loaded_ = plans_.LoadPlans(stop);
}

void Scheduler::ForgetPlans() {
  plans_loaded_ = false;
  plans_.LoadCounts();
}

WallTime Scheduler::WallNow() const {
  return WallOfInstant(clock_.NowSeconds());
}

Scheduler::StartOutcome Scheduler::StartTimer() {
  std::lock_guard lock(thread_mutex_);
  if (thread_.joinable()) return {StartResult::AlreadyRunning, {}};
  const bool any = std::any_of(kinds_ticked_.begin(), kinds_ticked_.end(),
                               [](const std::atomic<bool>& ticked) { return ticked.load(); });
  if (!any) return {StartResult::NoKindTicked, {}};

  // A connect sequence still running starts the workers at its end: let it finish first.
  session_.WaitForConnect();
  LineLease line = session_.ClaimLine(LineHolder::Timer);
  if (!line) return {StartResult::LineHeld, line.held_by()};
  ClearPanel(true);
  session_.presenter().EnablePanelControls(false);
  view_.Enable(ids::kStopButton, true);
  view_.Enable(ids::kStartButton, false);
  view_.Enable(ids::kDisconnectButton, false);
  // The exchange a worker is in is cut short; the others wait for the hold, then end.
  session_.StopWorkers();
  line.Ready();
  thread_ = std::jthread(
      [this, line = std::move(line)](std::stop_token stop) { RunScheduler(line, stop); });
  return {StartResult::Started, {}};
}

void Scheduler::EndThread() {
  std::lock_guard lock(thread_mutex_);
  if (!thread_.joinable()) return;
  thread_.request_stop();
  thread_.join();
  thread_ = {};
}

void Scheduler::StopTimer() {
  if (!TimerRunning()) return;
  EndThread();
  view_.Enable(ids::kStopButton, false);
  view_.Enable(ids::kDisconnectButton, true);
  plans_.TodayList.clear();
  session_.presenter().EnablePanelControls(true);
  ClearPanel(true);
  session_.StartWorkers();
}

void Scheduler::Shutdown() {
  EndThread();
}

void Scheduler::RunScheduler(const LineLease& line, std::stop_token stop) {
  // The command sender may have enabled the panel again as it finished its last command.
  session_.presenter().EnablePanelControls(false);
  // Exit may come while a large file is still loading.
  BuildTodayList(stop);
  while (!stop.stop_requested())
    RunCycle(line, stop);
}

void Scheduler::BuildTodayList(std::stop_token stop) {
  EnsurePlansLoaded(stop);
  // Entries left over from another day would run on this day at their times.
  plans_.TodayList.clear();
  for (int kind = 0; kind < kPlanKinds; ++kind) {
    if (KindTicked(static_cast<PlanKind>(kind)))
      plans_.AddTodayPlans(static_cast<PlanKind>(kind), stop);
  }
  today_list_date_ = WallNow();
  // Every plan of the new list is still ahead: none of them waited for an earlier one.
  last_carried_out_.reset();
}

void Scheduler::RunCycle(const LineLease& line, std::stop_token stop) {
  const WallTime now = WallNow();
  if (WallDate(now) != WallDate(today_list_date_)) {
    BuildTodayList(stop);
    return;
  }
  PlanItem current;
  PlanItem next;
  const bool has_current = !plans_.TodayList.empty();
  plans_.EarliestToday(plans_.TodayList, current, true, false, stop);
  const bool has_next = !plans_.TodayList.empty();
  const std::int32_t to_next = plans_.EarliestToday(plans_.TodayList, next, false, false, stop);
  // A search that Exit cut short found nothing to show.
  if (stop.stop_requested()) return;
  const std::optional<std::int64_t> opens_ms = has_current ? WindowOpening(current) : std::nullopt;
  if (opens_ms) {
    Show(TimerHalf::Current, current, PlanStatus::ImmediateExecute, PlanResult::Unknown);
  } else {
    // Nothing left today, or a plan that is dropped.
    ClearPanel(true);
  }
  // A next plan already due follows the current one at once, unless it is at the same time.
  if (has_next && (to_next > 0 || (opens_ms && next.time != current.time))) {
    Show(TimerHalf::Next, next, PlanStatus::NoExecute, PlanResult::Unknown);
  } else {
    ClearPanel(false);
  }
  if (opens_ms && WaitForWindow(current, *opens_ms, stop)) {
    CarryOut(line, current, *opens_ms, stop);
    last_carried_out_ = CarriedOut{current.time, DueMs(current), clock_.NowMilliseconds()};
  }
  clock_.SleepFor(kRestMs, stop);
}

std::optional<std::int64_t> Scheduler::WindowOpening(const PlanItem& plan) const {
  const std::int64_t due_ms = DueMs(plan);
  std::int64_t opens_ms = due_ms;
  if (last_carried_out_) {
    const CarriedOut& last = *last_carried_out_;
    // Of two plans at the same time (of different kinds) only the first runs.
    if (plan.time == last.time) return std::nullopt;
    // It fell due while the plan before it was carried out, as every plan the clocks skip when
    // they go forward does at the end of the gap: its turn comes when that one is done, so that
    // plans do not push each other out.
    if (due_ms >= last.due_ms && due_ms <= last.done_ms) opens_ms = last.done_ms;
  }
  if (clock_.NowMilliseconds() - opens_ms >= kWindowMs) return std::nullopt;
  return opens_ms;
}

bool Scheduler::WaitForWindow(const PlanItem& plan, std::int64_t opens_ms, std::stop_token stop) {
  for (;;) {
    if (stop.stop_requested()) return false;
    const std::int64_t now_ms = clock_.NowMilliseconds();
    if (WallDate(WallOfInstant(now_ms / 1000)) != WallDate(plan.time)) return false;
    if (now_ms >= opens_ms) return InWindow(opens_ms);
    // Wake on the plan's millisecond rather than up to a second after it.
    clock_.SleepFor(std::min(opens_ms - now_ms, kPollMs), stop);
  }
}

bool Scheduler::InWindow(std::int64_t opens_ms) const {
  const std::int64_t late_ms = clock_.NowMilliseconds() - opens_ms;
  return late_ms >= 0 && late_ms < kWindowMs;
}

void Scheduler::CarryOut(const LineLease& line, const PlanItem& plan, std::int64_t opens_ms,
                         std::stop_token stop) {
  if (const std::optional<PlanResult> not_sent = NotSendable(plan)) {
    Show(TimerHalf::Current, plan, PlanStatus::NoExecute, *not_sent);
    return;
  }
  for (;;) {
    Show(TimerHalf::Current, plan, PlanStatus::Executing, PlanResult::Unknown);
    DeviceFrame reply{};
    const TransactResult result = SendPlan(line, plan, reply, stop);
    if (stop.stop_requested()) return;
    if (session_.LineDown()) {
      // The line hung up under the plan: again once the device is back, if the window lasts.
      if (!BringLineBack(plan, stop) || !InWindow(opens_ms)) return;
      continue;
    }
    if (result != TransactResult::Replied) {
      // Given up; "Executing" stays until the next cycle.
      clock_.SleepFor(kRestMs, stop);
      return;
    }
    if (IsBusy(reply)) {
      // The device is busy: again, as long as the window lasts.
      if (!InWindow(opens_ms)) return;
      continue;
    }
    {
      std::lock_guard lock(panel_mutex_);
      ++carried_out_;
    }
    Show(TimerHalf::Current, plan, PlanStatus::ImmediateExecute, PlanResult::Success);
    return;
  }
}

TransactResult Scheduler::SendPlan(const LineLease& line, const PlanItem& plan, DeviceFrame& reply,
                                   std::stop_token stop) {
  const std::uint8_t id = session_.device_id();
  if (plan.effect == static_cast<int>(PlanEffect::Brightness)) {
    const auto parameter = static_cast<std::uint8_t>(plan.value * 2);
    return Exchange(line, CommandFrame(id, command::kSetBrightness, parameter), reply, stop);
  }
  if (plan.effect != session_.panel_state().display_mode_code) {
    DeviceFrame mode_reply{};
    const TransactResult mode = Exchange(
        line, CommandFrame(id, command::kSetDisplayMode, static_cast<std::uint8_t>(plan.effect)),
        mode_reply, stop);
    // The device is in the plan's mode now: the next plan compares with that, not with the mode
    // the status poller saw before the timer started.
    if (mode == TransactResult::Replied && !IsBusy(mode_reply)) {
      session_.panel_state().display_mode_code = static_cast<std::uint8_t>(plan.effect);
    }
    if (stop.stop_requested() || session_.LineDown()) return mode;
    // A failed mode change does not keep the source from being sent.
    if (mode != TransactResult::Replied && !clock_.SleepFor(kRestMs, stop)) return mode;
  }
  const std::optional<SourceCode> source = DeviceSource(plan.value);
  return Exchange(line, source ? SelectSource(id, *source) : CommandFrame(id, 0, 0), reply, stop);
}

bool Scheduler::BringLineBack(const PlanItem& plan, std::stop_token stop) {
  Show(TimerHalf::Current, plan, PlanStatus::LinkLost, PlanResult::Unknown);
  // As long as the device stays away: the plans whose windows pass meanwhile are given up after.
  while (!session_.BringBack(stop)) {
    if (stop.stop_requested()) return false;
  }
  Show(TimerHalf::Current, plan, PlanStatus::LinkRestored, PlanResult::Unknown);
  return true;
}

TransactResult Scheduler::Exchange(const LineLease& line, const DeviceFrame& request,
                                   DeviceFrame& reply, std::stop_token stop) {
  return Transact(line.link(), request, reply, timeout::kScheduler, stop);
}

TimerPanelSnapshot Scheduler::Panel() const {
  TimerPanelSnapshot panel;
  panel.running = session_.timer_running();
  for (int kind = 0; kind < kPlanKinds; ++kind)
    panel.kinds[kind] = kinds_ticked_[kind];
  std::lock_guard lock(panel_mutex_);
  panel.current = shown_current_;
  panel.next = shown_next_;
  panel.carried_out = carried_out_;
  return panel;
}

void Scheduler::Show(TimerHalf half, const PlanItem& plan, PlanStatus status, PlanResult result) {
  ShowPlan(view_, language_, half, plan, status, result);
  {
    std::lock_guard lock(panel_mutex_);
    (half == TimerHalf::Current ? shown_current_ : shown_next_) = ShownPlan{plan, status, result};
  }
  session_.presenter().changes().Notify();
}

void Scheduler::ClearPanel(bool both) {
  ClearTimerPanel(view_, both);
  {
    std::lock_guard lock(panel_mutex_);
    shown_next_.reset();
    if (both) shown_current_.reset();
  }
  session_.presenter().changes().Notify();
}

}  // namespace tarvik
