#pragma once

#include <optional>
#include <string>

#include "app/link_session.h"
#include "remote/remote_call.h"
#include "remote/remote_control.h"
#include "remote/remote_host.h"
#include "schedule/scheduler.h"

namespace tarvik {

// The answers remote control's program verbs share in the window program and the service.

// A verb that had nothing to do: 200 with "already": true.
remote::Reply AlreadyReply(std::string message);
// 503 ending: the program is ending.
remote::Reply EndingReply();
// How a connect sequence ended, with the status text it left.
remote::Reply ReplyOfConnect(ConnectOutcome outcome, std::string status_text);
// Why a timer start is not made: it runs already (the boxes stay as they are, its list of today
// is built), the line is held, or the program is not connected (Start needs the device).
std::optional<remote::Reply> TimerStartRefusal(LinkSession& session, const Scheduler& scheduler);
// The answer to the scheduler's StartTimer.
remote::Reply ReplyOfTimerStart(const Scheduler::StartOutcome& outcome);
// The same, or 503 link-down while the device does not answer: a wall-layout job needs it.
std::optional<remote::Reply> LayoutJobRefusal(LinkSession& session);

// The scheduler's Timer group as remote control reports it.
remote::TimerView TimerViewOf(const TimerPanelSnapshot& panel);

}  // namespace tarvik
