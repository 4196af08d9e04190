/*
 * Builds the replies and views for connecting, the timer and wall layouts from the outcomes and
 * snapshots of the session and the scheduler. The refusal functions are asked before an action and
 * return an empty optional when it may go on; the ReplyOf functions translate the result
 * afterwards. Nothing here starts or stops anything.
 */
#include "programs/remote_verbs.h"

#include <cstdio>
#include <utility>

#include "remote/remote_state.h"
#include "schedule/plan_texts.h"

namespace tarvik {

using remote::Reply;

namespace {

// Without a shown plan the result is a default PlanView. The value is always text: the number for
// Brightness, such as "7", and the source's name for other effects.
remote::PlanView PlanViewOf(const std::optional<ShownPlan>& shown) {
  if (!shown) return {};
  const PlanItem& plan = shown->plan;
  const LocalDateTime at = WallFields(plan.time);
  char time[16];
  std::snprintf(time, sizeof time, "%02d:%02d:%02d", at.hour, at.minute, at.second);
  const bool brightness = plan.effect == static_cast<int>(PlanEffect::Brightness);
  remote::PlanView view;
  view.time = time;
  view.effect = EffectText(plan.effect);
  view.value = brightness ? std::to_string(plan.value) : std::string(SourceText(plan.value));
  // Executing is tested first, so a plan being carried out is never shown as done, whatever result
  // it holds. Any state other than executing or successful is reported as waiting.
  if (shown->status == PlanStatus::Executing) {
    view.status = "executing";
  } else if (shown->result == PlanResult::Success) {
    view.status = "done";
  } else {
    view.status = "waiting";
  }
  return view;
}

}  // namespace

Reply AlreadyReply(std::string message) {
  Reply reply;
  reply.message = std::move(message);
  reply.detail["already"] = true;
  return reply;
}

Reply EndingReply() {
  return Reply::Error(503, "ending", "the program is ending");
}

// A line that could not be opened or configured gives 503, and a device that did not answer gives
// 504, so a client can tell the two apart. Stopped falls through to the ending reply, which does
// not use the status text.
Reply ReplyOfConnect(ConnectOutcome outcome, std::string status_text) {
  switch (outcome) {
    case ConnectOutcome::Connected: {
      Reply reply;
      reply.message = std::move(status_text);
      return reply;
    }
    case ConnectOutcome::OpenFailed:
    case ConnectOutcome::ConfigureFailed:
      return Reply::Error(503, "open-failed", std::move(status_text));
    case ConnectOutcome::NoIdentity:
    case ConnectOutcome::NoStatus:
      return Reply::Error(504, "no-reply", std::move(status_text));
    case ConnectOutcome::LineHeld:
      return Reply::Error(409, "line-held", std::move(status_text));
    case ConnectOutcome::Stopped:
      break;
  }
  return EndingReply();
}

// The running timer is tested first: a repeated start then gets the "already" answer even if the
// line is held or the workers have stopped.
std::optional<Reply> TimerStartRefusal(LinkSession& session, const Scheduler& scheduler) {
  if (scheduler.TimerRunning()) return AlreadyReply("the timer runs already");
  if (std::optional<Reply> refusal = remote::LineRefusal(session)) return refusal;
  if (!session.WorkersRunning()) {
    return Reply::Error(503, "link-down", "not connected: Start needs the device");
  }
  return std::nullopt;
}

Reply ReplyOfTimerStart(const Scheduler::StartOutcome& outcome) {
  switch (outcome.result) {
    case Scheduler::StartResult::Started:
      return Reply{};
    case Scheduler::StartResult::NoKindTicked:
      return Reply::Error(422, "no-kind-ticked", "no plan kind is ticked");
    case Scheduler::StartResult::LineHeld:
      // `held_by` is dereferenced without a test, so StartTimer must set it whenever its result is
      // LineHeld.
      return remote::LineHeld(*outcome.held_by);
    case Scheduler::StartResult::AlreadyRunning:
      break;
  }
  return AlreadyReply("the timer runs already");
}

// Stricter than the timer's start: besides running workers, the link itself must be up.
std::optional<Reply> LayoutJobRefusal(LinkSession& session) {
  if (std::optional<Reply> refusal = remote::LineRefusal(session)) return refusal;
  if (!session.WorkersRunning() || !session.link_up()) {
    return Reply::Error(503, "link-down", "not connected: a wall layout needs the device");
  }
  return std::nullopt;
}

// Copies the snapshot into a view of its own, formatting the current and next plans through
// PlanViewOf.
remote::TimerView TimerViewOf(const TimerPanelSnapshot& panel) {
  remote::TimerView view;
  view.running = panel.running;
  for (int kind = 0; kind < remote::kTimerKinds; ++kind)
    view.kinds[kind] = panel.kinds[kind];
  view.current = PlanViewOf(panel.current);
  view.next = PlanViewOf(panel.next);
  view.carried_out = panel.carried_out;
  return view;
}

}  // namespace tarvik
