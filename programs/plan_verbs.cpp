/*
 * Lists and edits the timed plans through PlanPage, one page for each plan kind. ListPlans works
 * on a store of its own, loaded from the settings file, while EditPlans changes the store it is
 * given and has to stop a running timer around the change. Both open the pages before PlansJson
 * reads the store, so the keys sent to a client are rows of the sorted pages. A later edit names
 * its plan by such a key. PlanEditRefusal is the separate check for an open Program dialog;
 * EditPlans does not make it itself.
 */
#include "programs/plan_verbs.h"

#include <string>
#include <vector>

#include "app/settings_texts.h"
#include "programs/plan_json.h"
#include "remote/remote_control.h"
#include "schedule/plan_dialog_texts.h"
#include "schedule/plan_page.h"
#include "schedule/plan_texts.h"

namespace tarvik {

using nlohmann::json;
using remote::Reply;

namespace {

// The four pages, opened as the Program dialog opens them: every section re-sorted and
// rewritten in one replacement of the file.
std::vector<PlanPage> OpenPages(PlanStore& plans, const PrivateProfile& profile, bool write) {
  // Pages are added in the order of the kind numbers, so a kind can be used as an index into the
  // result.
  std::vector<PlanPage> pages;
  ProfileBatch rewrites;
  for (int kind = 0; kind < kPlanKinds; ++kind) {
    pages.emplace_back(static_cast<PlanKind>(kind), plans, profile);
    pages.back().Open(rewrites);
  }
  // With `write` false the collected rewrites are simply dropped and the file stays as it was.
  // OpenSaved runs only after Apply has succeeded, so no page is told of a save that failed.
  if (write && profile.Apply(rewrites)) {
    for (PlanPage& page : pages)
      page.OpenSaved();
  }
  return pages;
}

// Starts each list as an empty array, so a kind without plans is sent as [] and not as null.
json PlansJson(PlanStore& plans) {
  json lists = json::object();
  for (int kind = 0; kind < kPlanKinds; ++kind) {
    json list = json::array();
    for (const auto& [key, plan] : plans.Plans(static_cast<PlanKind>(kind))) {
      list.push_back(PlanJson(static_cast<PlanKind>(kind), key, plan));
    }
    lists[std::string(remote::TimerKindName(kind))] = std::move(list);
  }
  return lists;
}

// Turns a page's outcome into a reply. A refusal and a failed save carry their text in both
// languages under "texts", with the English one also as the message.
Reply ReplyOfChange(const PlanPage::Change& change, const PrivateProfile& profile) {
  namespace texts = plan_dialog::texts;
  switch (change.outcome) {
    case PlanPage::Outcome::Saved: {
      Reply reply;
      // The field is present only when the count is above zero, so its absence means that nothing
      // was set aside.
      if (change.set_aside > 0) reply.detail["set_aside"] = change.set_aside;
      return reply;
    }
    case PlanPage::Outcome::Refused: {
      Reply reply = Reply::Error(409, "too-close", std::string(texts::kConflict.english));
      reply.detail["texts"] = {{"en", texts::kConflict.english}, {"zh", texts::kConflict.chinese}};
      return reply;
    }
    case PlanPage::Outcome::NotSaved:
    case PlanPage::Outcome::Cancelled:
      break;
  }
  // Only the file's name goes into the message, without its folders.
  const std::string file = profile.path().filename().string();
  Reply reply = Reply::Error(500, "not-saved",
                             SettingsFaultText(change.written.fault(), Language::English, file));
  reply.detail["texts"] = {
      {"en", reply.message},
      {"zh", SettingsFaultText(change.written.fault(), Language::Chinese, file)}};
  return reply;
}

json Both(const Bilingual& text) {
  return {{"zh", text.chinese}, {"en", text.english}};
}

// The Program dialog's words for the page, in both languages: the page keeps no copy of them.
json PageTexts() {
  namespace texts = plan_dialog::texts;
  json tabs = json::array();
  for (const Bilingual& tab : texts::kTabs)
    tabs.push_back(Both(tab));
  // The words of the lists, the same in both languages.
  const auto words = [](std::string_view (*text)(int)) {
    json list = json::array();
    // The codes are tried from 0 up to the first with an empty text. Each word's position in the
    // array is therefore its code.
    for (int code = 0; !text(code).empty(); ++code)
      list.push_back(text(code));
    return list;
  };
  return {{"program", Both(texts::kProgramCaption)},
          {"tabs", std::move(tabs)},
          {"add", Both(texts::kAddButton)},
          {"modify", Both(texts::kModifyButton)},
          {"delete", Both(texts::kDeleteButton)},
          {"name", Both(texts::kNameColumn)},
          {"weekday", Both(texts::kWeekdayLabel)},
          {"monthDay", Both(texts::kMonthDayLabel)},
          {"date", Both(texts::kDateColumn)},
          {"time", Both(texts::kTimeColumn)},
          {"effect", Both(texts::kEffectGroup)},
          {"source", Both(texts::kSourceGroup)},
          {"selectItem", texts::kSelectItem},
          {"weekdays", words(WeekdayText)},
          {"effects", words(EffectText)},
          {"sources", words(SourceText)}};
}

}  // namespace

Reply ListPlans(const PrivateProfile& profile, const Clock& clock) {
  // A local store, so listing neither touches the scheduler's plans nor needs the timer stopped.
  PlanStore plans(profile, clock);
  plans.LoadCounts();
  plans.LoadPlans();
  const std::vector<PlanPage> pages = OpenPages(plans, profile, /*write=*/false);
  Reply reply;
  reply.detail["plans"] = PlansJson(plans);
  json questions = json::object();
  for (const PlanPage& page : pages) {
    questions[std::string(remote::TimerKindName(static_cast<int>(page.traits().kind)))] =
        page.traits().delete_question;
  }
  reply.detail["delete_question"] = std::move(questions);
  reply.detail["texts"] = PageTexts();
  return reply;
}

// Only the Program dialog as holder blocks an edit; with another holder, or none, the result is
// empty and the edit may go on.
std::optional<Reply> PlanEditRefusal(LinkSession& session) {
  if (session.LineHolderNow() == LineHolder::Program) return remote::LineHeld(LineHolder::Program);
  return std::nullopt;
}

// The sequence is: parse, stop the timer, reload, open the pages, change, list, restart.
// `edit.kind` is used directly as a page index, so the caller must pass a valid PlanKind number.
Reply EditPlans(const remote::PlanEdit& edit, Scheduler& scheduler, PlanStore& plans,
                const PrivateProfile& profile, const Clock& clock) {
  const auto kind = static_cast<PlanKind>(edit.kind);
  std::optional<EditedPlan> edited;
  // The body is judged before anything is stopped or reloaded, so a bad one leaves the timer and
  // the plans untouched. A delete needs only the key, and its `plan` is not read.
  if (edit.op != remote::PlanEdit::Op::Delete) {
    auto parsed = EditedPlanOfJson(kind, edit.plan, WallOfInstant(clock.NowSeconds()));
    if (auto* reply = std::get_if<Reply>(&parsed)) return *reply;
    edited = std::get<EditedPlan>(parsed);
  }
  const bool running = scheduler.TimerRunning();
  if (running) scheduler.StopTimer();
  // Forgetting first makes EnsurePlansLoaded read the file again instead of keeping the plans
  // already in memory.
  scheduler.ForgetPlans();
  scheduler.EnsurePlansLoaded();
  std::vector<PlanPage> pages = OpenPages(plans, profile, /*write=*/true);
  PlanPage& page = pages[static_cast<std::size_t>(edit.kind)];
  Reply reply;
  // The sign is tested before the cast, because a negative key would turn into a huge unsigned
  // number. With three rows, keys 0 to 2 pass.
  const bool row_exists = edit.key >= 0 && static_cast<std::size_t>(edit.key) < page.rows().size();
  if (edit.op != remote::PlanEdit::Op::Add && !row_exists) {
    // An unknown key does not return early: the reply still gets the current plans below, and a
    // timer stopped above is started again.
    reply = Reply::Error(404, "no-plan",
                         "no " + std::string(remote::TimerKindName(edit.kind)) + " plan " +
                             std::to_string(edit.key));
  } else if (edit.op == remote::PlanEdit::Op::Add) {
    reply = ReplyOfChange(page.Add(edited), profile);
  } else if (edit.op == remote::PlanEdit::Op::Modify) {
    reply = ReplyOfChange(page.Modify(edit.key, edited), profile);
  } else {
    reply = ReplyOfChange(page.Delete(edit.key), profile);
  }
  // Added to failures too, so that a client with an outdated list can correct it from the same
  // reply.
  reply.detail["plans"] = PlansJson(plans);
  if (running) {
    // Drops the plans loaded for the edit before the start, so that the timer does not run on the
    // earlier list.
    scheduler.ForgetPlans();
    scheduler.StartTimer();
  }
  return reply;
}

}  // namespace tarvik
