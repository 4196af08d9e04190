#include "app/window/window_remote_host.h"

#include <QTimer>
#include <cstdio>
#include <string>
#include <utility>

#include "app/main_window_ids.h"
#include "app/window/main_window.h"
#include "remote/remote_state.h"
#include "schedule/plan_texts.h"

namespace tarvik {

namespace ids = main_window;
using remote::Reply;
using remote::ReplyDone;

namespace {

Reply Already(std::string message) {
  Reply reply;
  reply.message = std::move(message);
  reply.detail["already"] = true;
  return reply;
}

Reply LineHeld(LineHolder holder) {
  const std::string name(remote::HolderName(holder));
  Reply reply = Reply::Error(409, "line-held", "the line is held by the " + name);
  reply.detail["held_by"] = name;
  return reply;
}

// How a connect sequence ended, with the status line's text it left.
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
    case ConnectOutcome::Stopped:
      break;
  }
  return Reply::Error(503, "ending", "the program is ending");
}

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

void WindowRemoteHost::OnWindow(ReplyDone done, std::function<void(ReplyDone)> verb) {
  window_.posts_.Post([this, done, verb] {
    // Out of the posted call: a verb may wait through a local event loop.
    QTimer::singleShot(0, &window_, [this, done, verb] {
      window_.WhenIdle([this, done, verb] {
        if (window_.ending_) {
          done(Reply::Error(503, "ending", "the program is ending"));
          return;
        }
        verb(done);
      });
    });
  });
}

std::optional<Reply> WindowRemoteHost::LineRefusal() const {
  LinkSession& session = *window_.session_;
  // Between the Start button and the scheduler's first hold the timer holds nothing yet.
  if (window_.scheduler_->TimerRunning()) return LineHeld(LineHolder::Timer);
  // The link's own holds last a moment; the dialogs' last until they close.
  if (const std::optional<LineHolder> holder = session.LineHolderNow();
      holder && *holder != LineHolder::Link) {
    return LineHeld(*holder);
  }
  if (session.Connecting()) {
    return Reply::Error(409, "connecting", "a connect sequence is under way");
  }
  return std::nullopt;
}

void WindowRemoteHost::Connect(ReplyDone done) {
  OnWindow(std::move(done), [this](const ReplyDone& answer) {
    if (std::optional<Reply> refusal = LineRefusal()) return answer(*refusal);
    // Connected, or the workers opening a lost line again by themselves.
    if (window_.session_->WorkersRunning()) return answer(Already("already connected"));
    // As the Connect button: the settings saved, the port list's text, but no connecting box.
    const ProfileResult saved = window_.SaveSettings();
    const bool started = window_.StartConnectSequence([this, answer, saved](ConnectOutcome end) {
      if (!saved) window_.AppendToStatusLine(window_.SettingsFaultText(saved.fault()));
      answer(ReplyOfConnect(end, window_.session_->presenter().StatusText()));
    });
    if (!started) answer(Reply::Error(409, "connecting", "a connect sequence is under way"));
  });
}

void WindowRemoteHost::Disconnect(ReplyDone done) {
  OnWindow(std::move(done), [this](const ReplyDone& answer) {
    if (std::optional<Reply> refusal = LineRefusal()) return answer(*refusal);
    if (!window_.session_->WorkersRunning()) return answer(Already("not connected"));
    window_.OnDisconnect();
    answer(Reply{});
  });
}

void WindowRemoteHost::StartTimer(std::optional<remote::TimerKinds> kinds, ReplyDone done) {
  OnWindow(std::move(done), [this, kinds](const ReplyDone& answer) {
    Scheduler& scheduler = *window_.scheduler_;
    // The boxes stay as they are while the timer runs: its list of today is built already.
    if (scheduler.TimerRunning()) return answer(Already("the timer runs already"));
    if (std::optional<Reply> refusal = LineRefusal()) return answer(*refusal);
    // The Start button is enabled only while the panel is, that is while connected.
    if (!window_.session_->WorkersRunning()) {
      return answer(Reply::Error(503, "link-down", "not connected: Start needs the device"));
    }
    if (kinds) {
      for (int kind = 0; kind < kPlanKinds; ++kind) {
        window_.view_->SetCheck(ids::kPlanKindBoxes[kind], (*kinds)[kind]);
        // At once: the box's own signal comes when the check above is applied.
        scheduler.SetKindTicked(static_cast<PlanKind>(kind), (*kinds)[kind]);
      }
    }
    auto result = Scheduler::StartResult::AlreadyRunning;
    window_.Block([&scheduler, &result] { result = scheduler.StartTimer(); });
    switch (result) {
      case Scheduler::StartResult::Started:
        return answer(Reply{});
      case Scheduler::StartResult::NoKindTicked:
        return answer(Reply::Error(422, "no-kind-ticked", "no plan kind is ticked"));
      case Scheduler::StartResult::AlreadyRunning:
        break;
    }
    answer(Already("the timer runs already"));
  });
}

void WindowRemoteHost::StopTimer(ReplyDone done) {
  OnWindow(std::move(done), [this](const ReplyDone& answer) {
    if (!window_.scheduler_->TimerRunning()) return answer(Already("the timer is not running"));
    window_.OnStopButton();
    answer(Reply{});
  });
}

remote::TimerView WindowRemoteHost::Timer() const {
  return TimerViewOf(window_.scheduler_->Panel());
}

}  // namespace tarvik
