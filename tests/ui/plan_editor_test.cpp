// The plan editor offscreen: how it opens for each kind, for Add and for Modify, and what it gives
// at OK after the operator's clicks.

#include "schedule/window/plan_editor_dialog.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QLabel>
#include <QTest>
#include <QTimeEdit>
#include <QTimer>
#include <functional>
#include <vector>

#include "schedule/plan_dialog_ids.h"
#include "tests/support/virtual_clock.h"
#include "tests/ui/ui_checks.h"

namespace tarvik {
namespace {

namespace ids = plan_dialog;

// value() is taken unchecked, so the parts must make a real date and time. A date alone is
// midnight: Wall(2027, 3, 4) is 4 March 2027, 00:00:00.
WallTime Wall(int year, int month, int day, int hour = 0, int minute = 0, int second = 0) {
  return MakeWallTime(year, month, day, hour, minute, second).value();
}

// GoogleTest builds a new fixture for each test, so the clock starts from the same moment each
// time.
class PlanEditorTest : public ::testing::Test {
 protected:
  // Tuesday 22 December 2026, 06:30:15.
  testing::VirtualClock clock_ = testing::VirtualClock::AtLocal(2026, 12, 22, 6, 30, 15);

  // An empty `given` opens the editor for Add, a filled one for Modify. Nothing here shows or runs
  // the dialog: most tests click its controls directly and then read Result(), and only the Escape
  // test calls exec().
  std::unique_ptr<PlanEditorDialog> Open(PlanKind kind, const std::optional<PlanItem>& given = {},
                                         Language language = Language::English) {
    return std::make_unique<PlanEditorDialog>(kind, given, clock_, language);
  }
};

// Covers radios as well as push buttons. The cast gives null for any other kind of control, and
// callers dereference the result unchecked, so `id` must name a button.
QAbstractButton* Button(const PlanEditorDialog& editor, ControlId id) {
  return qobject_cast<QAbstractButton*>(editor.Control(id));
}
QComboBox* Box(const PlanEditorDialog& editor, ControlId id) {
  return qobject_cast<QComboBox*>(editor.Control(id));
}
// The ticked radios of a group, by position.
std::vector<int> Ticked(const PlanEditorDialog& editor, std::span<const ControlId> group) {
  // Collects every ticked position instead of stopping at the first, so comparing with a
  // single-element vector also proves that no second radio is ticked.
  std::vector<int> ticked;
  for (int k = 0; k < static_cast<int>(group.size()); ++k) {
    if (Button(editor, group[static_cast<std::size_t>(k)])->isChecked()) ticked.push_back(k);
  }
  return ticked;
}
// True needs every source radio enabled, so a false result only says that at least one is
// disabled.
bool SourcesEnabled(const PlanEditorDialog& editor) {
  for (const ControlId id : ids::kSourceRadios) {
    if (!editor.Control(id)->isEnabled()) return false;
  }
  return true;
}
// A level picked from the brightness list, as the operator's choice reports it.
void ChooseLevel(PlanEditorDialog& editor, int level) {
  QComboBox* list = Box(editor, ids::kBrightnessList);
  // setCurrentIndex() changes the row without the activated signal, which Qt keeps for a choice
  // made by the user, so the signal is emitted by hand. The level doubles as the row index: level
  // n must stand at row n of the list.
  list->setCurrentIndex(level);
  emit list->activated(level);
}

TEST_F(PlanEditorTest, AddOpensWithCutOnV1AtNowAndTheKindsFieldsEnabled) {
  struct Case {
    PlanKind kind;
    // Which of the three day fields must be enabled for the kind. Day enables none of them, and
    // each other kind exactly one.
    bool date, weekday, month_day;
  };
  for (const Case& c :
       {Case{PlanKind::Day, false, false, false}, Case{PlanKind::Week, false, true, false},
        Case{PlanKind::Month, false, false, true}, Case{PlanKind::Once, true, false, false}}) {
    SCOPED_TRACE(static_cast<int>(c.kind));
    auto editor = Open(c.kind);
    EXPECT_EQ(editor->Control(ids::kDatePicker)->isEnabled(), c.date);
    EXPECT_EQ(editor->Control(ids::kWeekdayBox)->isEnabled(), c.weekday);
    EXPECT_EQ(editor->Control(ids::kMonthDayBox)->isEnabled(), c.month_day);
    EXPECT_EQ(Ticked(*editor, ids::kEffectRadios), std::vector<int>{0});
    EXPECT_EQ(Ticked(*editor, ids::kSourceRadios), std::vector<int>{0});
    // For Add, sources and levels are both open until an effect is clicked.
    EXPECT_TRUE(SourcesEnabled(*editor));
    EXPECT_TRUE(editor->Control(ids::kBrightnessList)->isEnabled());
    EXPECT_EQ(qobject_cast<QDateEdit*>(editor->Control(ids::kDatePicker))->date(),
              QDate(2026, 12, 22));
    EXPECT_EQ(qobject_cast<QTimeEdit*>(editor->Control(ids::kTimePicker))->time(),
              QTime(6, 30, 15));

    // OK is clicked with nothing changed, so the result must be what the editor opened with.
    Button(*editor, ids::kOkButton)->click();
    const EditedPlan& result = editor->Result();
    EXPECT_EQ(result.effect, 0);
    EXPECT_EQ(result.value, 0);
    EXPECT_EQ(result.time, Wall(2026, 12, 22, 6, 30, 15));
    // For Add the date carries the clock's time of day too, not midnight. Modify keeps the time of
    // the date it was given.
    EXPECT_EQ(result.date, Wall(2026, 12, 22, 6, 30, 15));
    // The text is the weekday's number followed by its short name: 22 December 2026 is a Tuesday,
    // hence "2Tue". Both day texts are expected for all four kinds, even where their box is
    // disabled.
    EXPECT_EQ(result.weekdayText, "2Tue");
    EXPECT_EQ(result.monthDayText, "22");
  }
}

TEST_F(PlanEditorTest, OkGivesTheValueTheWindowShowsForTheChosenEffect) {
  using Step = std::function<void(PlanEditorDialog&)>;
  // The table of cases is built before any editor exists, so a step is a function that gets its
  // editor later. `id` is captured by value because the outer call has returned by the time the
  // step runs.
  const auto click = [](ControlId id) -> Step {
    return [id](PlanEditorDialog& editor) { Button(editor, id)->click(); };
  };
  const auto level = [](int n) -> Step {
    return [n](PlanEditorDialog& editor) { ChooseLevel(editor, n); };
  };
  // Typing sets the edit text alone and sends no activated signal, unlike a level picked through
  // ChooseLevel(). The captured pointer stays valid because the cases pass string literals.
  const auto type_level = [](const char* text) -> Step {
    return
        [text](PlanEditorDialog& editor) { Box(editor, ids::kBrightnessList)->setEditText(text); };
  };
  struct Case {
    const char* name;
    std::vector<Step> steps;
    // `value` is the position of the source for effects 0 and 1, and the level for effect 2. Fade
    // on HDMI therefore gives 1 and 5, brightness 12 gives 2 and 12.
    int effect, value;
  };
  const std::vector<Case> cases = {
      {"brightness 12", {click(ids::kBrightnessRadio), level(12)}, 2, 12},
      {"fade on HDMI", {click(ids::kFadeRadio), click(ids::kHdmiRadio)}, 1, 5},
      // The level chosen first is not what a Cut plan sends: the ticked V1 is.
      {"brightness 12, then cut",
       {click(ids::kBrightnessRadio), level(12), click(ids::kCutRadio)},
       0,
       0},
      {"HDMI, then brightness 3",
       {click(ids::kHdmiRadio), click(ids::kBrightnessRadio), level(3)},
       2,
       3},
      {"a typed level", {click(ids::kBrightnessRadio), type_level("9")}, 2, 9},
      // With no level in the list, the last choice stands.
      {"HDMI, then brightness without a level",
       {click(ids::kHdmiRadio), click(ids::kBrightnessRadio), type_level("x")},
       2,
       5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new editor for each case keeps an earlier choice from leaking in, which matters where the
    // last choice stands when no level is given.
    auto editor = Open(PlanKind::Day);
    for (const Step& step : c.steps)
      step(*editor);
    Button(*editor, ids::kOkButton)->click();
    EXPECT_EQ(editor->Result().effect, c.effect);
    EXPECT_EQ(editor->Result().value, c.value);
  }
}

TEST_F(PlanEditorTest, EffectRadiosExcludeEachOtherAndSwitchSourcesAndLevels) {
  auto editor = Open(PlanKind::Day);
  // Brightness disables the sources and leaves the levels open; the click on Fade below must turn
  // both around.
  Button(*editor, ids::kBrightnessRadio)->click();
  EXPECT_EQ(Ticked(*editor, ids::kEffectRadios), std::vector<int>{2});
  EXPECT_FALSE(editor->Control(ids::kV1Radio)->isEnabled());
  EXPECT_TRUE(editor->Control(ids::kBrightnessList)->isEnabled());
  Button(*editor, ids::kFadeRadio)->click();
  EXPECT_EQ(Ticked(*editor, ids::kEffectRadios), std::vector<int>{1});
  EXPECT_TRUE(SourcesEnabled(*editor));
  EXPECT_FALSE(editor->Control(ids::kBrightnessList)->isEnabled());
  Button(*editor, ids::kSdiRadio)->click();
  // V1 is ticked when the editor opens, so the single position 6 shows that the click on SDI also
  // cleared V1.
  EXPECT_EQ(Ticked(*editor, ids::kSourceRadios), std::vector<int>{6});
}

TEST_F(PlanEditorTest, ModifyOpensWithTheGivenPlan) {
  PlanItem fade_hdmi;
  // The time picker shows only 08:05:00, yet the result must come back with 1 January 2000 as
  // well, so the date part of the given time has to survive the editor.
  fade_hdmi.time = Wall(2000, 1, 1, 8, 5, 0);
  fade_hdmi.weekdayText = "1Mon";
  fade_hdmi.effect = 1;
  fade_hdmi.value = 5;
  auto week = Open(PlanKind::Week, fade_hdmi);
  EXPECT_EQ(Ticked(*week, ids::kEffectRadios), std::vector<int>{1});
  EXPECT_EQ(Ticked(*week, ids::kSourceRadios), std::vector<int>{5});
  // With a plan given, its effect decides at opening which half is enabled. Add differs: there
  // both halves stay open until an effect is clicked.
  EXPECT_TRUE(SourcesEnabled(*week));
  EXPECT_FALSE(week->Control(ids::kBrightnessList)->isEnabled());
  EXPECT_EQ(Box(*week, ids::kWeekdayBox)->currentText(), "1Mon");
  EXPECT_EQ(qobject_cast<QTimeEdit*>(week->Control(ids::kTimePicker))->time(), QTime(8, 5, 0));
  Button(*week, ids::kOkButton)->click();
  EXPECT_EQ(week->Result().time, Wall(2000, 1, 1, 8, 5, 0));
  EXPECT_EQ(week->Result().weekdayText, "1Mon");
  EXPECT_EQ(week->Result().value, 5);

  PlanItem level_7;
  level_7.time = Wall(2000, 1, 1, 23, 59, 59);
  // A day other than the clock's 22 December 2026, so a picker left at the current date would fail
  // the check.
  level_7.date = Wall(2027, 3, 4);
  level_7.effect = 2;
  level_7.value = 7;
  auto once = Open(PlanKind::Once, level_7);
  EXPECT_EQ(Ticked(*once, ids::kEffectRadios), std::vector<int>{2});
  // Level 7 must be picked from the plan's value, with no click on the list.
  EXPECT_EQ(Box(*once, ids::kBrightnessList)->currentText(), "7");
  EXPECT_FALSE(SourcesEnabled(*once));
  EXPECT_TRUE(once->Control(ids::kBrightnessList)->isEnabled());
  EXPECT_EQ(qobject_cast<QDateEdit*>(once->Control(ids::kDatePicker))->date(), QDate(2027, 3, 4));
  Button(*once, ids::kOkButton)->click();
  EXPECT_EQ(once->Result().date, Wall(2027, 3, 4));  // midnight, as the given date
  EXPECT_EQ(once->Result().time, Wall(2000, 1, 1, 23, 59, 59));
  EXPECT_EQ(once->Result().effect, 2);
  EXPECT_EQ(once->Result().value, 7);
}

TEST_F(PlanEditorTest, TypedDayTextsComeBackAsTyped) {
  auto editor = Open(PlanKind::Week);
  Box(*editor, ids::kWeekdayBox)->setEditText("Funday");
  // The month-day box is disabled for a Week plan, but its text is still returned. "Funday" shows
  // that the weekday text is not checked against the real days.
  Box(*editor, ids::kMonthDayBox)->setEditText("5");
  Button(*editor, ids::kOkButton)->click();
  EXPECT_EQ(editor->Result().weekdayText, "Funday");
  EXPECT_EQ(editor->Result().monthDayText, "5");
}

TEST_F(PlanEditorTest, EscapeCancels) {
  auto editor = Open(PlanKind::Day);
  // exec() blocks, so the key press is queued first and fires once the dialog's own event loop
  // runs. With the editor as context, the timer is dropped if the editor is destroyed.
  QTimer::singleShot(0, editor.get(), [&] { QTest::keyClick(editor.get(), Qt::Key_Escape); });
  EXPECT_EQ(editor->exec(), QDialog::Rejected);
}

TEST_F(PlanEditorTest, TextsInBothLanguagesAndScreenshots) {
  struct Case {
    Language language;
    const char* name;
    const char* caption;
    const char* question;
    const char* weekday;
    const char* month_day;
    const char* effect_group;
    const char* source_group;
  };
  for (const Case& c : {Case{Language::English, "english", "Plan", "Add a plan?", "Day of week",
                             "Day of month", "Display mode", "Source"},
                        Case{Language::Chinese, "chinese", "任务参数", "添加一个新任务?", "周日期",
                             "月日期", "显示模式", "信号"}}) {
    // The empty plan makes this an Add, which is why the expected question asks about adding one.
    auto editor = Open(PlanKind::Week, std::nullopt, c.language);
    EXPECT_EQ(editor->windowTitle(), c.caption);
    EXPECT_EQ(qobject_cast<QLabel*>(editor->Control(ids::kQuestionText))->text(), c.question);
    EXPECT_EQ(qobject_cast<QLabel*>(editor->Control(ids::kWeekdayLabel))->text(), c.weekday);
    EXPECT_EQ(qobject_cast<QLabel*>(editor->Control(ids::kMonthDayLabel))->text(), c.month_day);
    EXPECT_EQ(qobject_cast<QGroupBox*>(editor->Control(ids::kEffectGroup))->title(),
              c.effect_group);
    EXPECT_EQ(qobject_cast<QGroupBox*>(editor->Control(ids::kSourceGroup))->title(),
              c.source_group);
    // These two texts are the same in both languages, so they stand outside the table of cases.
    EXPECT_EQ(Button(*editor, ids::kBrightnessRadio)->text(), "Brighness");
    EXPECT_EQ(qobject_cast<QGroupBox*>(editor->Control(ids::kBrightnessGroup))->title(),
              "Brightness");
    editor->show();
    testing::ExpectEveryGlyph(*editor);
    testing::SaveScreenshot(*editor, std::string("plan-editor-") + c.name);
  }
}

}  // namespace
}  // namespace tarvik
