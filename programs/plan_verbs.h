#pragma once

#include <optional>

#include "app/link_session.h"
#include "platform/clock.h"
#include "platform/private_profile.h"
#include "remote/remote_call.h"
#include "remote/remote_host.h"
#include "schedule/plan_store.h"
#include "schedule/scheduler.h"

namespace tarvik {

// Remote control's timed plans, changed by the Program dialog's own page core: the same rules,
// the same refusals, the same file. Each change reads the plans from the settings file first,
// as the timer does after a reload, so that the rows a client listed are the rows it changes.

// {"plans":{"day":[...],"week":[...],"month":[...],"once":[...]},"delete_question":{...}}: the
// plans as the pages list them, read from the file without writing it. Any thread.
remote::Reply ListPlans(const PrivateProfile& profile, const Clock& clock);

// 409 line-held while the Program dialog is open: its pages own the plans then.
std::optional<remote::Reply> PlanEditRefusal(LinkSession& session);

// Carries out `edit` on `plans`, the store the scheduler runs on, on the thread that may touch
// it while the timer is stopped. A running timer is stopped for the change and started again on
// the new plans, as after a reload; the line stays open. The reply lists the plans as they are.
remote::Reply EditPlans(const remote::PlanEdit& edit, Scheduler& scheduler, PlanStore& plans,
                        const PrivateProfile& profile, const Clock& clock);

}  // namespace tarvik
