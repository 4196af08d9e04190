/*
 * Carries out remote control's calls by two paths. Verbs that act on the window or the timer go
 * through OnWindow; the layout, plan list and mosaic calls run on the calling thread and hand
 * their outcome straight to the client. A verb on the window first asks whether it must be
 * refused, then acts, and answers once on whichever path it takes. That question is put inside the
 * posted work, so it is judged on the state the action will meet, not on the one at the time of
 * the call.
 */
#include "programs/window_remote_host.h"

#include <QTimer>
#include <utility>

#include "app/main_window_ids.h"
#include "app/window/port_list_box.h"
#include "programs/connection_verbs.h"
#include "programs/page_texts.h"
#include "programs/plan_verbs.h"
#include "programs/remote_verbs.h"
#include "remote/connect_flags.h"

namespace tarvik {

namespace ids = main_window;
using remote::Reply;
using remote::ReplyDone;

void WindowRemoteHost::OnWindow(ReplyDone done, std::function<void(ReplyDone)> verb) {
  window_.posts().Post([this, done, verb] {
    // Out of the posted call: a verb may wait through a local event loop.
    QTimer::singleShot(0, &window_, [this, done, verb] {
      window_.WhenIdle([this, done, verb] {
        // Looked at only here, as the program may have begun to end while the verb waited its
        // turn; the client still gets an answer.
        if (window_.ending()) {
          done(EndingReply());
          return;
        }
        verb(done);
      });
    });
  });
}

// An empty port leaves the list's text as it is, so the sequence uses what is already there.
void WindowRemoteHost::Connect(std::string port, ReplyDone done) {
  OnWindow(std::move(done), [this, port](const ReplyDone& answer) {
    if (std::optional<Reply> refusal = ConnectRefusal(window_.session(), port)) {
      return answer(*refusal);
    }
    // As the Connect button on the port typed into the list: the settings saved, but no
    // connecting box.
    if (!port.empty()) window_.port_list().setEditText(QString::fromStdString(port));
    // A failed save does not stop the connecting. Its fault is kept until the sequence ends and
    // goes on the status line before that text is read for the reply.
    const ProfileResult saved = window_.SaveSettings();
    const bool started = window_.StartConnectSequence([this, answer, saved](ConnectOutcome end) {
      if (!saved) window_.AppendToStatusLine(window_.SettingsFaultText(saved.fault()));
      answer(ReplyOfConnect(end, window_.session().presenter().StatusText()));
    });
    // The reply otherwise comes from the callback at the sequence's end, so a sequence that did
    // not start is answered here.
    if (!started) answer(Reply::Error(409, "connecting", "a connect sequence is under way"));
  });
}

void WindowRemoteHost::Disconnect(ReplyDone done) {
  OnWindow(std::move(done), [this](const ReplyDone& answer) {
    LinkSession& session = window_.session();
    if (std::optional<Reply> refusal = remote::LineRefusal(session)) return answer(*refusal);
    if (!session.WorkersRunning()) return answer(AlreadyReply("not connected"));
    // The owner of the line decides: a job that took it meanwhile keeps it.
    if (const std::optional<LineHolder> holder = window_.Disconnect()) {
      return answer(remote::LineHeld(*holder));
    }
    answer(Reply{});
  });
}

void WindowRemoteHost::StartTimer(std::optional<remote::TimerKinds> kinds, ReplyDone done) {
  OnWindow(std::move(done), [this, kinds](const ReplyDone& answer) {
    // As the Start button, which is enabled only while the panel is, that is while connected.
    if (std::optional<Reply> refusal = TimerStartRefusal(window_.session(), scheduler_)) {
      return answer(*refusal);
    }
    // Given kinds set every box, so a false one is unticked; without them the present ticks stand.
    if (kinds) {
      for (int kind = 0; kind < kPlanKinds; ++kind) {
        window_.view().SetCheck(ids::kPlanKindBoxes[kind], (*kinds)[kind]);
        // At once: the box's own signal comes when the check above is applied.
        scheduler_.SetKindTicked(static_cast<PlanKind>(kind), (*kinds)[kind]);
      }
    }
    // The lambda writes the outcome by reference, which relies on Block returning only after it
    // has run.
    Scheduler::StartOutcome started{Scheduler::StartResult::AlreadyRunning, {}};
    window_.Block([this, &started] { started = scheduler_.StartTimer(); });
    answer(ReplyOfTimerStart(started));
  });
}

void WindowRemoteHost::StopTimer(ReplyDone done) {
  OnWindow(std::move(done), [this](const ReplyDone& answer) {
    if (!scheduler_.TimerRunning()) return answer(AlreadyReply("the timer is not running"));
    window_.StopTimer();
    answer(Reply{});
  });
}

// The view is returned rather than passed to a callback, so it is read on the calling thread,
// without OnWindow.
remote::TimerView WindowRemoteHost::Timer() const {
  return TimerViewOf(scheduler_.Panel());
}

const remote::WebAsset& WindowRemoteHost::PageTexts() const {
  return PageTextsAsset();
}

void WindowRemoteHost::ReadConnectFlags(ReplyDone done) {
  OnWindow(std::move(done), [this](const ReplyDone& answer) {
    Reply reply;
    reply.detail = remote::ConnectFlagsJson({window_.connect_flag(), window_.start_timer_flag()});
    answer(reply);
  });
}

void WindowRemoteHost::KeepConnectFlags(remote::ConnectFlagsChange change, ReplyDone done) {
  OnWindow(std::move(done), [this, change](const ReplyDone& answer) {
    // Holds either a refusal or the complete flags, with the change applied to the window's
    // present ones.
    auto after = remote::FlagsAfter({window_.connect_flag(), window_.start_timer_flag()}, change);
    if (auto* refusal = std::get_if<Reply>(&after)) return answer(*refusal);
    const auto wanted = std::get<remote::ConnectFlags>(after);
    const ProfileResult saved = window_.KeepConnectFlags(wanted.auto_connect, wanted.start_timer);
    // The flags are read from the window again, not taken from the wanted ones, so the reply tells
    // what it holds even when the save failed.
    answer(ReplyOfKeptFlags({window_.connect_flag(), window_.start_timer_flag()}, saved,
                            saved ? std::string() : window_.SettingsFaultText(saved.fault())));
  });
}

void WindowRemoteHost::ListLayouts(ReplyDone done) {
  done(layouts_.List());
}

void WindowRemoteHost::StartLayoutJob(remote::LayoutJob job, std::string name, ReplyDone done) {
  done(layouts_.Start(job, name, LayoutJobRefusal(window_.session())));
}

void WindowRemoteHost::CancelLayoutJob(ReplyDone done) {
  // The callback is handed on instead of called here: the jobs decide when the client hears.
  layouts_.Cancel(std::move(done));
}

void WindowRemoteHost::RunLayouts(remote::Verb verb, std::string name, const nlohmann::json& fields,
                                  ReplyDone done) {
  done(layouts_.RunVerb(verb, name, fields, LayoutJobRefusal(window_.session())));
}

void WindowRemoteHost::ListPlans(ReplyDone done) {
  // Qualified to reach the free function, as the plain name would find this member.
  done(tarvik::ListPlans(window_.profile(), window_.clock()));
}

void WindowRemoteHost::EditPlans(remote::PlanEdit edit, ReplyDone done) {
  OnWindow(std::move(done), [this, edit](const ReplyDone& answer) {
    if (std::optional<Reply> refusal = PlanEditRefusal(window_.session())) return answer(*refusal);
    Reply reply;
    // Edit and reply are captured by reference, so both must outlive the blocked work, as they do
    // while Block waits for it.
    window_.Block([this, &edit, &reply] {
      reply = tarvik::EditPlans(edit, scheduler_, plans_, window_.profile(), window_.clock());
    });
    answer(reply);
  });
}

void WindowRemoteHost::RunMosaic(const remote::Call& call, ReplyDone done) {
  done(mosaic_.Run(call));
}

void WindowRemoteHost::RunFastMosaic(const remote::Call& call, ReplyDone done) {
  done(fast_mosaic_.Run(call));
}

}  // namespace tarvik
