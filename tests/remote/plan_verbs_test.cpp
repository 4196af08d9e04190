/*
 * Drives remote plan edits against a settings file on disk and checks both the reply and the bytes
 * left behind. The fixture writes kPlanFile and builds the store and scheduler over scripted
 * hardware and a virtual clock; its Edit and Add pass a request to EditPlans, and ListPlans reads
 * the rows back. One test repeats its additions through the pages of the Program dialog and
 * compares the two files. The last two hold edits against a running timer and a held line. Loops
 * over cases rewrite the file first, since an accepted edit changes it.
 */
#include "programs/plan_verbs.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/link_session.h"
#include "schedule/plan_dialog_texts.h"
#include "schedule/plan_page.h"
#include "tests/support/fake_view.h"
#include "tests/support/paced_clock.h"
#include "tests/support/scripted_device.h"
#include "tests/support/scripted_line.h"
#include "tests/support/scripted_port.h"
#include "tests/support/temp_folder.h"
#include "tests/support/thread_sync.h"
#include "tests/support/time_zone.h"
#include "tests/support/virtual_clock.h"

namespace tarvik {
namespace {

using nlohmann::json;
using remote::PlanEdit;
using remote::Reply;

// Plans of every kind, out of order, as a file edited by hand may hold them.
constexpr const char* kPlanFile =
    "[PLANCOUNT]\r\ndaytimecount=2\r\nweektimecount=1\r\nmonthtimecount=1\r\noncetimecount=1\r\n"
    "[DAYTIME]\r\nTime0=18: 0: 0,1,3\r\nTime1= 7:30: 0,2,9\r\n"
    "[WEEKTIME]\r\nTime0=1,10: 0: 0,0,5\r\n"
    "[MONTHTIME]\r\nTime0=05,12: 0: 0,0,1\r\n"
    "[ONCETIME]\r\nTime0=2027-2-1, 9: 0: 0,1,6\r\n";

// Reads in binary so that \r\n comes back as it stands on disk and a comparison with kPlanFile is
// exact. A file that cannot be opened gives an empty string, the same as an empty file.
std::string Bytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The program's side of the plans: the store and scheduler a host has, over a scripted line,
// with the settings file in a folder of its own.
class PlanVerbsTest : public ::testing::Test {
 protected:
  PlanVerbsTest() {
    line.Open("COM1");
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before LoadCounts runs. Binary mode keeps the \r\n line ends unchanged.
    std::ofstream(profile.path(), std::ios::binary) << kPlanFile;
    plans.LoadCounts();
  }
  ~PlanVerbsTest() override {
    // The scheduler was built on the session, so it is shut down first.
    scheduler.Shutdown();
    session.Shutdown();
  }

  // Calls EditPlans directly, with no HTTP or OSC parsing in between. The key is a row's place in
  // the listing; Add passes 0 for it. A body left out becomes JSON null, as when a row is deleted.
  Reply Edit(PlanEdit::Op op, PlanKind kind, int key, json body = {}) {
    PlanEdit edit;
    edit.op = op;
    edit.kind = static_cast<int>(kind);
    edit.key = key;
    edit.plan = std::move(body);
    return EditPlans(edit, scheduler, plans, profile, clock);
  }
  Reply Add(PlanKind kind, json body) { return Edit(PlanEdit::Op::Add, kind, 0, std::move(body)); }

  // Members are built in this order and destroyed in reverse, and later ones are built from
  // earlier ones: the profile from the folder, the session from the line, the scheduler from the
  // session. The zone comes first so that AtLocal below works under UTC whatever zone the machine
  // has.
  testing::ScopedTimeZone zone{"UTC"};
  testing::TempFolder folder{"tarvik-plan-verbs"};
  PrivateProfile profile{folder.path() / "Planinfo.ini"};
  // EditorResult repeats this day and time, and the timer test relies on it too: its plan at
  // 10:00:30 lies 90 seconds ahead. A change here has to be carried into both.
  testing::VirtualClock time = testing::VirtualClock::AtLocal(2026, 12, 22, 9, 59, 0);
  testing::PacedClock clock{time};
  testing::ScriptedPort port{time};
  testing::ScriptedLine line{port};
  testing::ScriptedDevice device{port};
  testing::FakeView view;
  LanguageFlag language{Language::English};
  LinkSession session{line, clock, view, language};
  PlanStore plans{profile, clock};
  Scheduler scheduler{session, plans, clock, view, language};
};

// A whole number written as a float passes, so level 16.0 is taken and 2.5 is not; a number in a
// string is refused. A time needs two digits in each of its three parts, effect names match by
// exact case, and a date must exist: 2028-02-29 is accepted, 2027-02-29 is not.
TEST_F(PlanVerbsTest, EveryBodyIsJudgedStrictlyAndABadOneChangesNothing) {
  struct Case {
    PlanKind kind;
    const char* body;
    const char* code;  // "ok", or the refusal's
    // The body field that the refusal must name; where a field is missing, it is the absent one.
    const char* field;
  };
  const Case cases[] = {
      {PlanKind::Day, R"({"time":"10:00:00","effect":"Cut","source":"HDMI"})", "ok", ""},
      {PlanKind::Day, R"({"time":"23:59:59","effect":"Brightness","level":16.0})", "ok", ""},
      {PlanKind::Week, R"({"time":"08:00:00","effect":"Fade","source":"V1","weekday":0})", "ok",
       ""},
      {PlanKind::Month, R"({"time":"08:00:00","effect":"Cut","source":"SDI","day":31})", "ok", ""},
      {PlanKind::Once, R"({"time":"08:00:00","effect":"Cut","source":"DP","date":"2028-02-29"})",
       "ok", ""},
      // Fields the kind or the effect does not take, or none at all.
      {PlanKind::Day, R"({"time":"10:00:00","effect":"Cut","source":"HDMI","weekday":1})",
       "unknown-field", "weekday"},
      {PlanKind::Day, R"({"time":"10:00:00","effect":"Cut","source":"HDMI","level":3})",
       "unknown-field", "level"},
      {PlanKind::Day, R"({"time":"10:00:00","effect":"Brightness","source":"HDMI"})",
       "unknown-field", "source"},
      {PlanKind::Week, R"({"time":"10:00:00","effect":"Cut","source":"HDMI","Weekday":1})",
       "unknown-field", "Weekday"},
      {PlanKind::Day, R"({"effect":"Cut","source":"HDMI"})", "bad-value", "time"},
      {PlanKind::Week, R"({"time":"10:00:00","effect":"Cut","source":"HDMI"})", "bad-value",
       "weekday"},
      {PlanKind::Once, R"({"time":"10:00:00","effect":"Cut","source":"HDMI"})", "bad-value",
       "date"},
      {PlanKind::Day, R"({"time":"10:00:00","effect":"Brightness"})", "bad-value", "level"},
      // Wrong types and values out of range.
      {PlanKind::Day, R"({"time":"24:00:00","effect":"Cut","source":"HDMI"})", "bad-value", "time"},
      {PlanKind::Day, R"({"time":"10:60:00","effect":"Cut","source":"HDMI"})", "bad-value", "time"},
      {PlanKind::Day, R"({"time":"10:00","effect":"Cut","source":"HDMI"})", "bad-value", "time"},
      {PlanKind::Day, R"({"time":" 8:00:00","effect":"Cut","source":"HDMI"})", "bad-value", "time"},
      {PlanKind::Day, R"({"time":36000,"effect":"Cut","source":"HDMI"})", "bad-value", "time"},
      {PlanKind::Day, R"({"time":"10:00:00","effect":"PIP","source":"HDMI"})", "bad-value",
       "effect"},
      {PlanKind::Day, R"({"time":"10:00:00","effect":"cut","source":"HDMI"})", "bad-value",
       "effect"},
      {PlanKind::Day, R"({"time":"10:00:00","effect":2,"level":3})", "bad-value", "effect"},
      {PlanKind::Day, R"({"time":"10:00:00","effect":"Cut","source":"HDMI2"})", "bad-value",
       "source"},
      {PlanKind::Day, R"({"time":"10:00:00","effect":"Cut","source":5})", "bad-value", "source"},
      {PlanKind::Day, R"({"time":"10:00:00","effect":"Brightness","level":17})", "bad-value",
       "level"},
      {PlanKind::Day, R"({"time":"10:00:00","effect":"Brightness","level":2.5})", "bad-value",
       "level"},
      {PlanKind::Day, R"({"time":"10:00:00","effect":"Brightness","level":"8"})", "bad-value",
       "level"},
      {PlanKind::Week, R"({"time":"10:00:00","effect":"Cut","source":"V1","weekday":7})",
       "bad-value", "weekday"},
      {PlanKind::Week, R"({"time":"10:00:00","effect":"Cut","source":"V1","weekday":"1Mon"})",
       "bad-value", "weekday"},
      {PlanKind::Month, R"({"time":"10:00:00","effect":"Cut","source":"V1","day":0})", "bad-value",
       "day"},
      {PlanKind::Month, R"({"time":"10:00:00","effect":"Cut","source":"V1","day":32})", "bad-value",
       "day"},
      {PlanKind::Once, R"({"time":"10:00:00","effect":"Cut","source":"V1","date":"2027-02-29"})",
       "bad-value", "date"},
      {PlanKind::Once, R"({"time":"10:00:00","effect":"Cut","source":"V1","date":"2027-2-1"})",
       "bad-value", "date"},
      {PlanKind::Once, R"({"time":"10:00:00","effect":"Cut","source":"V1","date":"1969-12-31"})",
       "bad-value", "date"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    // Modify is aimed at row 0, which kPlanFile has for each of the four kinds, so a refusal comes
    // from the body and not from a missing row.
    for (const PlanEdit::Op op : {PlanEdit::Op::Add, PlanEdit::Op::Modify}) {
      // An accepted edit leaves its plan in the file, and a later one at the same time, such as
      // the 08:00:00 rows, could then meet the rule against close plans instead of the one under
      // test.
      std::ofstream(profile.path(), std::ios::binary) << kPlanFile;
      const Reply reply = Edit(op, c.kind, 0, json::parse(c.body));
      EXPECT_EQ(reply.code, c.code);
      // Compared as strings, since == between two const char pointers would compare addresses. An
      // accepted edit ends here, as the checks below are about refusals.
      if (std::string(c.code) == "ok") continue;
      EXPECT_EQ(reply.status, 400);
      // value() falls back to an empty string when the reply names no field, so that shows as a
      // plain mismatch and not as an exception.
      EXPECT_EQ(reply.detail.value("field", ""), c.field);
      EXPECT_NE(reply.message.find(c.field), std::string::npos) << reply.message;
      EXPECT_EQ(Bytes(profile.path()), kPlanFile);
    }
  }
}

// The plan editor's result at OK for the same plan, opened on the clock's day.
EditedPlan EditorResult(PlanKind kind, int hour, int minute, PlanEffect effect, int value,
                        const std::string& day) {
  // Times are counted in seconds, so a time of day is added to the start of the day: 12:15 becomes
  // today + 43200 + 900. The date starts out at the clock's own 9:59, today + 35940.
  const WallTime today = WallDate(*MakeWallTime(2026, 12, 22, 9, 59, 0));
  EditedPlan edited;
  edited.effect = static_cast<std::int8_t>(effect);
  edited.value = static_cast<std::int8_t>(value);
  edited.time = today + hour * 3600 + minute * 60;
  edited.date = today + 9 * 3600 + 59 * 60;
  if (kind == PlanKind::Week) edited.weekdayText = day;
  if (kind == PlanKind::Month) edited.monthDayText = day;
  // The day text is unpadded, 2027-3-9, while the request's body says 2027-03-09; both must end as
  // the same bytes in the file. The date keeps 9:59 as its time of day.
  if (kind == PlanKind::Once) {
    int year = 0, month = 0, date = 0;
    std::sscanf(day.c_str(), "%d-%d-%d", &year, &month, &date);
    edited.date = *MakeWallTime(year, month, date, 9, 59, 0);
  }
  return edited;
}

TEST_F(PlanVerbsTest, APlanAddedRemotelyGivesTheFileTheProgramDialogGives) {
  struct Case {
    PlanKind kind;
    const char* body;
    // The same plan as the body in the dialog's terms, where a source is a number: 4 for DVI, 2
    // for VGA, 5 for HDMI.
    EditedPlan edited;
  };
  const Case cases[] = {
      {PlanKind::Day, R"({"time":"12:15:00","effect":"Cut","source":"DVI"})",
       EditorResult(PlanKind::Day, 12, 15, PlanEffect::Cut, 4, "")},
      {PlanKind::Day, R"({"time":"06:05:00","effect":"Brightness","level":0})",
       EditorResult(PlanKind::Day, 6, 5, PlanEffect::Brightness, 0, "")},
      {PlanKind::Week, R"({"time":"10:00:00","effect":"Fade","source":"VGA","weekday":6})",
       EditorResult(PlanKind::Week, 10, 0, PlanEffect::Fade, 2, "6Sat")},
      {PlanKind::Month, R"({"time":"07:45:00","effect":"Cut","source":"V2","day":5})",
       EditorResult(PlanKind::Month, 7, 45, PlanEffect::Cut, 1, "05")},
      {PlanKind::Once, R"({"time":"21:00:00","effect":"Cut","source":"HDMI","date":"2027-03-09"})",
       EditorResult(PlanKind::Once, 21, 0, PlanEffect::Cut, 5, "2027-3-9")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.body);
    std::ofstream(profile.path(), std::ios::binary) << kPlanFile;
    ASSERT_EQ(Add(c.kind, json::parse(c.body)).code, "ok");
    const std::string remote_bytes = Bytes(profile.path());

    // The Program dialog: its four pages opened in one batch, then Add on the kind's page.
    testing::TempFolder other{"tarvik-plan-dialog"};
    // A second folder keeps the dialog's file apart from the fixture's. Both start from the same
    // bytes, so a difference at the end comes from the two ways of adding.
    const PrivateProfile dialog_profile{other.path() / "Planinfo.ini"};
    std::ofstream(dialog_profile.path(), std::ios::binary) << kPlanFile;
    PlanStore dialog_plans{dialog_profile, clock};
    dialog_plans.LoadCounts();
    dialog_plans.LoadPlans();
    std::vector<PlanPage> pages;
    ProfileBatch opening;
    // Pages are made in the order of the kinds' numbers, so that pages[kind] finds the right one
    // below. They share one batch, which is applied once after the loop.
    for (int kind = 0; kind < kPlanKinds; ++kind) {
      pages.emplace_back(static_cast<PlanKind>(kind), dialog_plans, dialog_profile);
      pages.back().Open(opening);
    }
    ASSERT_TRUE(dialog_profile.Apply(opening));
    // OpenSaved follows once the batch has been applied, and each page goes through it before Add
    // is called on one of them.
    for (PlanPage& page : pages)
      page.OpenSaved();
    ASSERT_EQ(pages[static_cast<std::size_t>(c.kind)].Add(c.edited).outcome,
              PlanPage::Outcome::Saved);

    EXPECT_EQ(remote_bytes, Bytes(dialog_profile.path()));
    // Without this the test would also pass if neither way had written anything.
    EXPECT_NE(remote_bytes, kPlanFile);
  }
}

TEST_F(PlanVerbsTest, RowsAreListedChangedAndDeletedByTheirKeysWithThePagesRules) {
  // A key is a row's place in the listing, not its number in the file: the 7:30 plan is Time1
  // there but gets key 0, ahead of the 18:00 plan.
  const json listed = ListPlans(profile, clock).detail;
  // The pages' order: the day plans by their time of day.
  EXPECT_EQ(listed["plans"]["day"],
            json::parse(R"([{"key":0,"time":"07:30:00","effect":"Brightness","level":9},
                            {"key":1,"time":"18:00:00","effect":"Fade","source":"DP"}])"));
  // The file's 2027-2-1 comes back padded, in the form that an edit's body must use.
  EXPECT_EQ(listed["plans"]["once"][0]["date"], "2027-02-01");
  EXPECT_EQ(listed["delete_question"]["once"],
            "Are you sure  want to delete the current timing settings?");
  EXPECT_EQ(Bytes(profile.path()), kPlanFile) << "listing writes nothing";
  // The page's words are the dialog's own.
  EXPECT_EQ(listed["texts"]["tabs"][3]["zh"], plan_dialog::texts::kTabs[3].chinese);
  EXPECT_EQ(listed["texts"]["modify"]["en"], plan_dialog::texts::kModifyButton.english);
  EXPECT_EQ(listed["texts"]["weekdays"][6], "6Sat");
  EXPECT_EQ(listed["texts"]["sources"].size(), 7U);

  // Within 10 s of another plan of its kind: the page's refusal, in both languages.
  const Reply close =
      Add(PlanKind::Day, {{"time", "18:00:10"}, {"effect", "Cut"}, {"source", "V1"}});
  // 18:00:10 is exactly 10 seconds from the file's 18:00:00, so the limit itself still counts as
  // too close.
  EXPECT_EQ(close.status, 409);
  EXPECT_EQ(close.code, "too-close");
  EXPECT_EQ(close.message, plan_dialog::texts::kConflict.english);
  EXPECT_EQ(close.detail["texts"]["zh"], plan_dialog::texts::kConflict.chinese);
  EXPECT_EQ(close.detail["plans"], listed["plans"]);
  // A plan compared with itself is no conflict.
  const Reply moved = Edit(PlanEdit::Op::Modify, PlanKind::Day, 1,
                           {{"time", "18:00:05"}, {"effect", "Cut"}, {"source", "V1"}});
  // 18:00:05 is 5 seconds from the row's old time and would be refused if the row were compared
  // with itself. It is still later than 7:30, so the key stays 1.
  ASSERT_EQ(moved.code, "ok");
  EXPECT_EQ(moved.detail["plans"]["day"][1],
            json::parse(R"({"key":1,"time":"18:00:05","effect":"Cut","source":"V1"})"));

  const Reply deleted = Edit(PlanEdit::Op::Delete, PlanKind::Day, 0);
  ASSERT_EQ(deleted.code, "ok");
  EXPECT_EQ(deleted.detail["plans"]["day"].size(), 1U);
  // A fresh reading of the file must agree with the rows the edit returned.
  EXPECT_EQ(ListPlans(profile, clock).detail["plans"], deleted.detail["plans"]);

  // One day row is left, with key 0, so key 1 names nothing. The body is a good one, which leaves
  // the missing row as the reason for the 404; the delete is given it too.
  for (const PlanEdit::Op op : {PlanEdit::Op::Modify, PlanEdit::Op::Delete}) {
    const Reply none =
        Edit(op, PlanKind::Day, 1, {{"time", "03:00:00"}, {"effect", "Cut"}, {"source", "V1"}});
    EXPECT_EQ(none.status, 404);
    EXPECT_EQ(none.code, "no-plan");
  }
  EXPECT_EQ(ListPlans(profile, clock).detail["plans"], deleted.detail["plans"]);
}

TEST_F(PlanVerbsTest, WhileTheTimerRunsAnEditIsTakenAsAfterAReload) {
  ASSERT_EQ(scheduler.StartTimer(), Scheduler::StartResult::Started);
  const Reply added =
      Add(PlanKind::Day, {{"time", "10:00:30"}, {"effect", "Cut"}, {"source", "HDMI"}});
  ASSERT_EQ(added.code, "ok");
  EXPECT_TRUE(scheduler.TimerRunning());
  EXPECT_TRUE(line.IsOpen()) << "the line is kept through the reload";
  // The plan due next is the new one, ahead of the file's 18:00.
  EXPECT_TRUE(testing::Eventually([&] {
    // Each try takes a fresh snapshot, since the reload may not have reached the panel when the
    // edit returns.
    const TimerPanelSnapshot panel = scheduler.Panel();
    // The new plan may stand in either half, and a half may be empty, so both are looked at. 10 *
    // 3600 + 30 is 10:00:30 as seconds of the day.
    for (const auto& half : {panel.current, panel.next}) {
      if (half && WallTimeOfDay(half->plan.time) == 10 * 3600 + 30) return true;
    }
    return false;
  }));
}

TEST_F(PlanVerbsTest, WhileTheProgramDialogIsOpenEditsAreRefused) {
  EXPECT_FALSE(PlanEditRefusal(session));
  // The lease is kept in a local so that the line stays taken while the refusal is asked for. The
  // same call just before it found nothing to refuse.
  const LineLease dialog = session.TakeLine(LineHolder::Program);
  const std::optional<Reply> refusal = PlanEditRefusal(session);
  ASSERT_TRUE(refusal);
  EXPECT_EQ(refusal->code, "line-held");
  EXPECT_EQ(refusal->detail["held_by"], "program");
}

}  // namespace
}  // namespace tarvik
