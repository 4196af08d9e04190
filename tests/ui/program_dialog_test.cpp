// The Program dialog and its plan pages offscreen, driven by their controls: the texts in both
// languages, the re-sort at opening, and Add, Modify and Delete through the editor down to the
// settings file.

#include "schedule/window/program_dialog.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QHeaderView>
#include <QTimeEdit>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "schedule/plan_dialog_ids.h"
#include "schedule/window/plan_editor_dialog.h"
#include "tests/support/temp_folder.h"
#include "tests/support/virtual_clock.h"
#include "tests/ui/ui_checks.h"

namespace tarvik {
namespace {

namespace ids = plan_dialog;

// Drives the Program dialog over a real settings file in a temporary folder and checks the rows,
// the messages and the exact bytes left in the file. A test writes the plans, loads them into
// plans_ and then makes the dialog, which re-sorts and rewrites the sections while it is being
// built. Buttons are clicked through the ids of their page. A click that opens an editor or a
// message box does not return until that is closed, so the answer is set up before the click.
class ProgramDialogTest : public ::testing::Test {
 protected:
  void TearDown() override { dialog_.reset(); }

  // Writes `settings` as Planinfo.ini, loads the plans as the Program button does and opens the
  // dialog.
  void Open(const std::string& settings, Language language = Language::English) {
    // The unnamed stream closes at the end of this statement, so the whole text is in the file
    // before LoadCounts reads it.
    std::ofstream("Planinfo.ini", std::ios::binary) << settings;
    plans_.LoadCounts();
    plans_.LoadPlans();
    // On a second call the new dialog is built before the old one is destroyed, so for a moment
    // both use plans_. Tests that watch for message boxes in a loop reset dialog_ between passes.
    dialog_ = std::make_unique<ProgramDialog>(plans_, profile_, clock_, language);
  }

  std::string File() const { return testing::ReadFileBytes("Planinfo.ini"); }

  PlanPageWidget& Page(PlanKind kind) const { return dialog_->page(kind); }
  // `button` names a field of the traits, not a button: PageTraitsOf(kind) supplies the ids of
  // that page and the member pointer picks one. This lets kAdd, kModify and kDelete serve all the
  // pages.
  QAbstractButton* Button(PlanKind kind, ControlId PlanPageTraits::*button) const {
    return qobject_cast<QAbstractButton*>(Page(kind).Control(PageTraitsOf(kind).*button));
  }
  void Click(PlanKind kind, ControlId PlanPageTraits::*button) const {
    Button(kind, button)->click();
  }
  // Every row of the kind's list, its cells joined by '|'.
  std::vector<std::string> Rows(PlanKind kind) const {
    // The day page has four columns and the others have a fifth for the weekday, day or date, as
    // in "Time0|1Mon| 9: 0: 0|Cut|V1". The padding blanks in the times are part of the compared
    // text.
    std::vector<std::string> rows;
    const QTreeWidget& list = Page(kind).list();
    for (int row = 0; row < list.topLevelItemCount(); ++row) {
      QStringList cells;
      for (int column = 0; column < list.columnCount(); ++column)
        cells << list.topLevelItem(row)->text(column);
      rows.push_back(cells.join('|').toStdString());
    }
    return rows;
  }
  std::vector<std::string> Titles(PlanKind kind) const {
    std::vector<std::string> titles;
    const QTreeWidget& list = Page(kind).list();
    for (int column = 0; column < list.columnCount(); ++column)
      titles.push_back(list.headerItem()->text(column).toStdString());
    return titles;
  }
  void Select(PlanKind kind, int row) const {
    Page(kind).list().topLevelItem(row)->setSelected(true);
  }

  // The order of these members matters: current_ needs the folder's path, and plans_ is built from
  // profile_ and clock_. The dialog uses the last three and so goes first.
  testing::TempFolder folder_{"tarvik-program"};
  testing::CurrentFolder current_{folder_.path()};
  // Tuesday 22 December 2026, 06:30:15.
  testing::VirtualClock clock_ = testing::VirtualClock::AtLocal(2026, 12, 22, 6, 30, 15);
  PrivateProfile profile_{std::string(kSettingsFilePath)};
  PlanStore plans_{profile_, clock_};
  std::unique_ptr<ProgramDialog> dialog_;
};

constexpr auto kAdd = &PlanPageTraits::add_button;
constexpr auto kModify = &PlanPageTraits::modify_button;
constexpr auto kDelete = &PlanPageTraits::delete_button;

// Sets the editor's time and effect, ticks a source and presses OK.
void AnswerEditor(QTime time, ControlId effect, ControlId source) {
  // Captured by copy, because this runs once the editor is open, when AnswerEditor has long
  // returned and its parameters are gone.
  testing::WhenModal<PlanEditorDialog>([=](PlanEditorDialog& editor) {
    qobject_cast<QTimeEdit*>(editor.Control(ids::kTimePicker))->setTime(time);
    qobject_cast<QAbstractButton*>(editor.Control(effect))->click();
    qobject_cast<QAbstractButton*>(editor.Control(source))->click();
    qobject_cast<QAbstractButton*>(editor.Control(ids::kOkButton))->click();
  });
}

// After the time come the effect and its value: "0,5" lists as Cut with HDMI, "1,3" as Fade with
// DP, "2,12" as Brightness with 12. The day and week plans are out of order on purpose, and the
// month section holds a plan its count of 0 does not cover.
constexpr const char* kMixedPlans =
    "[PLANCOUNT]\r\ndaytimecount=2\r\nweektimecount=2\r\nmonthtimecount=0\r\noncetimecount=1\r\n"
    "[DAYTIME]\r\nTime0=10: 0: 0,0,5\r\nTime1= 8: 0: 0,2,12\r\n"
    "[WEEKTIME]\r\nTime0=3, 9: 0: 0,1,3\r\nTime1=1, 9: 0: 0,0,0\r\n"
    "[MONTHTIME]\r\nTime0=05, 7: 0: 0,0,1\r\n"
    "[ONCETIME]\r\nTime0=2027-1-5,12: 0: 0,1,6\r\n";

TEST_F(ProgramDialogTest, OpensInEnglishAndRewritesEachKindSorted) {
  Open(kMixedPlans);
  EXPECT_EQ(dialog_->windowTitle(), "Program");
  EXPECT_EQ(qobject_cast<QAbstractButton*>(dialog_->Control(ids::kExitButton))->text(), "Exit");
  QStringList tabs;
  for (int tab = 0; tab < dialog_->tabs().count(); ++tab)
    tabs << dialog_->tabs().tabText(tab);
  EXPECT_EQ(tabs.join('|'), "DayPlan|WeekPlan|MonthPlan|One_Time Plan");
  EXPECT_EQ(Button(PlanKind::Once, kModify)->text(), "Modify");
  EXPECT_EQ(Titles(PlanKind::Day),
            (std::vector<std::string>{"Name", "Time", "Cut/Fade/Brt", "Signal/Brt_value"}));
  EXPECT_EQ(Titles(PlanKind::Week)[1], "WDay");
  EXPECT_EQ(Titles(PlanKind::Month)[1], "Day");
  EXPECT_EQ(Titles(PlanKind::Once)[1], "Date");
  // A page 225 dialog units (394 pixels) wide: units of 39 and 35 pixels.
  const QTreeWidget& day = Page(PlanKind::Day).list();
  EXPECT_EQ(Page(PlanKind::Day).width(), 394);
  // Two units of 39 pixels make 78, and three make 117.
  EXPECT_EQ(day.columnWidth(0), 78);
  EXPECT_EQ(day.columnWidth(3), 117);
  EXPECT_EQ(Page(PlanKind::Once).list().columnWidth(3), 87);

  // The names are positions, not identities: the plan at 8:00 was Time1 in the file and becomes
  // Time0 once sorted.
  EXPECT_EQ(Rows(PlanKind::Day),
            (std::vector<std::string>{"Time0| 8: 0: 0|Brightness|12", "Time1|10: 0: 0|Cut|HDMI"}));
  // Both week plans are at 9:00, so the weekday alone decides here: Monday (1) goes before
  // Wednesday (3).
  EXPECT_EQ(Rows(PlanKind::Week), (std::vector<std::string>{"Time0|1Mon| 9: 0: 0|Cut|V1",
                                                            "Time1|3Wed| 9: 0: 0|Fade|DP"}));
  // A count of 0 lists nothing and leaves the section alone.
  EXPECT_TRUE(Rows(PlanKind::Month).empty());
  EXPECT_EQ(Rows(PlanKind::Once), (std::vector<std::string>{"Time0|2027-1-5|12: 0: 0|Fade|SDI"}));
  // Each section is rewritten where it stands.
  EXPECT_EQ(File(),
            "[PLANCOUNT]\r\ndaytimecount=2\r\nweektimecount=2\r\nmonthtimecount=0\r\n"
            "oncetimecount=1\r\n"
            "[DAYTIME]\r\nTime0= 8: 0: 0,2,12\r\nTime1=10: 0: 0,0,5\r\n"
            "[WEEKTIME]\r\nTime0=1, 9: 0: 0,0,0\r\nTime1=3, 9: 0: 0,1,3\r\n"
            "[MONTHTIME]\r\nTime0=05, 7: 0: 0,0,1\r\n"
            "[ONCETIME]\r\nTime0=2027-1-5,12: 0: 0,1,6\r\n");

  // The tab control shows one page at a time, the day page first.
  EXPECT_EQ(dialog_->tabs().currentIndex(), 0);
  // Child widgets count as visible only once their window is shown, so the page checks have to
  // follow show().
  dialog_->show();
  EXPECT_TRUE(Page(PlanKind::Day).isVisible());
  dialog_->tabs().setCurrentIndex(3);
  EXPECT_TRUE(Page(PlanKind::Once).isVisible());
  EXPECT_FALSE(Page(PlanKind::Day).isVisible());
}

TEST_F(ProgramDialogTest, AddThroughTheEditorListsThePlanAndWritesIt) {
  Open("");
  AnswerEditor(QTime(8, 5, 0), ids::kFadeRadio, ids::kHdmiRadio);
  Click(PlanKind::Week, kAdd);
  // The editor opened on today, a Tuesday.
  EXPECT_EQ(Rows(PlanKind::Week), std::vector<std::string>{"Time0|2Tue| 8: 5: 0|Fade|HDMI"});
  // A new file gets the line breaks of Windows.
  EXPECT_EQ(File(), "[PLANCOUNT]\r\nweektimecount=1\r\n[WEEKTIME]\r\nTime0=2, 8: 5: 0,1,5\r\n");

  // 10 seconds from it on the same weekday is refused, with the message of the language.
  std::string shown;
  // Two answers are waiting at once: the editor's OK comes first, and the refusal box that it
  // brings up takes this one.
  testing::AnswerNextMessageBox(QMessageBox::Ok, &shown);
  AnswerEditor(QTime(8, 5, 10), ids::kCutRadio, ids::kV1Radio);
  Click(PlanKind::Week, kAdd);
  EXPECT_EQ(shown,
            "System information|Sorry, opertion is invalid due to that the minimal time interval "
            "between a new plan and a exsisted one is 10 seconds");
  EXPECT_EQ(Rows(PlanKind::Week).size(), 1u);
  EXPECT_EQ(plans_.Count(PlanKind::Week), 1);

  // 11 seconds after 8:05:00 is accepted where 10 was refused, so the limit itself still counts as
  // too close.
  AnswerEditor(QTime(8, 5, 11), ids::kCutRadio, ids::kV1Radio);
  Click(PlanKind::Week, kAdd);
  EXPECT_EQ(Rows(PlanKind::Week).size(), 2u);
  // Plans of one weekday keep their order: the newer one comes last.
  EXPECT_EQ(File(),
            "[PLANCOUNT]\r\nweektimecount=2\r\n[WEEKTIME]\r\nTime0=2, 8: 5: 0,1,5\r\n"
            "Time1=2, 8: 5:11,0,0\r\n");
}

TEST_F(ProgramDialogTest, TheConflictMessageInChinese) {
  Open("[PLANCOUNT]\ndaytimecount=1\n[DAYTIME]\nTime0= 8: 5: 0,0,5\n", Language::Chinese);
  std::string shown;
  testing::AnswerNextMessageBox(QMessageBox::Ok, &shown);
  // 8:04:50 lies 10 seconds before the stored 8:05:00, so the interval is kept in both directions.
  AnswerEditor(QTime(8, 4, 50), ids::kCutRadio, ids::kV2Radio);
  Click(PlanKind::Day, kAdd);
  EXPECT_EQ(shown,
            "系统信息|对不起，操作不成功，因新添加的定时器与已存定时器之间最小时间间隔为10秒");
  EXPECT_EQ(Rows(PlanKind::Day), std::vector<std::string>{"Time0| 8: 5: 0|Cut|HDMI"});
}

TEST_F(ProgramDialogTest, ModifyAndDeleteWorkOnTheFirstSelectedRow) {
  Open(
      "[PLANCOUNT]\ndaytimecount=3\n[DAYTIME]\nTime0= 8: 0: 0,0,0\nTime1= 9: 0: 0,0,1\n"
      "Time2=10: 0: 0,0,2\n");
  std::string shown;
  // Nothing is selected yet, so both buttons have to stop at the message without opening the
  // editor or asking about deletion.
  for (auto button : {kModify, kDelete}) {
    testing::AnswerNextMessageBox(QMessageBox::Ok, &shown);
    Click(PlanKind::Day, button);
    EXPECT_EQ(shown, "System Information|Please select an item.");
  }

  // Modify opens the editor on the row's plan; a new time moves the row.
  Select(PlanKind::Day, 2);
  // The lower row is selected first, so a page that took the earliest selection would open the
  // editor on 10:00 instead of 8:00.
  Select(PlanKind::Day, 0);
  QTime opened_with;
  // Capturing by reference is fine here, as Click below returns after the editor has closed and
  // opened_with is still alive. The effect and source are left alone, so the plan keeps Cut and
  // V1.
  testing::WhenModal<PlanEditorDialog>([&](PlanEditorDialog& editor) {
    auto* time = qobject_cast<QTimeEdit*>(editor.Control(ids::kTimePicker));
    opened_with = time->time();
    time->setTime(QTime(9, 30, 0));
    qobject_cast<QAbstractButton*>(editor.Control(ids::kOkButton))->click();
  });
  Click(PlanKind::Day, kModify);
  EXPECT_EQ(opened_with, QTime(8, 0, 0));
  // Moved from 8:00 to 9:30, the plan passes the one at 9:00 and the two swap names.
  EXPECT_EQ(Rows(PlanKind::Day),
            (std::vector<std::string>{"Time0| 9: 0: 0|Cut|V2", "Time1| 9:30: 0|Cut|V1",
                                      "Time2|10: 0: 0|Cut|VGA"}));
  EXPECT_EQ(plans_.Count(PlanKind::Day), 3);

  Select(PlanKind::Day, 1);
  testing::AnswerNextMessageBox(QMessageBox::No, &shown);
  Click(PlanKind::Day, kDelete);
  EXPECT_EQ(shown,
            "System Information |Are you Sure  want to delete the current timing settings? ");
  EXPECT_EQ(Rows(PlanKind::Day).size(), 3u);
  Select(PlanKind::Day, 1);
  testing::AnswerNextMessageBox(QMessageBox::Yes, &shown);
  Click(PlanKind::Day, kDelete);
  EXPECT_EQ(Rows(PlanKind::Day),
            (std::vector<std::string>{"Time0| 9: 0: 0|Cut|V2", "Time1|10: 0: 0|Cut|VGA"}));
  // The plan at 10:00 closes the gap and becomes Time1, and the count drops to 2. The file came
  // with bare line feeds and keeps them, unlike the new file in the Add test.
  EXPECT_EQ(File(),
            "[PLANCOUNT]\ndaytimecount=2\n[DAYTIME]\nTime0= 9: 0: 0,0,1\n"
            "Time1=10: 0: 0,0,2\n");
}

TEST_F(ProgramDialogTest, PlansBeyondTheLimitAreToldOfOnceBeforeTheListOpens) {
  std::string settings = "[PLANCOUNT]\noncetimecount=1000\n[ONCETIME]\n";
  // n % 28 + 1 runs from 1 to 28 and starts over, so the dates stay valid in January however many
  // plans are made.
  for (int n = 0; n < 1000; ++n)
    settings +=
        "Time" + std::to_string(n) + "=2027-1-" + std::to_string(n % 28 + 1) + ",12: 0: 0,0,1\n";
  int told = 0;
  std::string shown;
  // The box opens while the dialog is being built, so Open cannot return until it is answered. The
  // timer still fires inside the box's own event loop, and as it repeats it would count a second
  // box too.
  QTimer answerer;
  QObject::connect(&answerer, &QTimer::timeout, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    // Ticks also come when no box is open; the cast then gives null and the tick does nothing.
    if (box == nullptr) return;
    ++told;
    shown = (box->windowTitle() + "|" + box->text()).toStdString();
    box->button(QMessageBox::Ok)->click();
  });
  answerer.start(1);
  Open(settings);
  answerer.stop();
  EXPECT_EQ(told, 1);
  EXPECT_EQ(shown, "System Information|The plan items of one day can not exceed 240.");
  // The message is a notice and not a cut: the whole 1000 plans stay in the list.
  EXPECT_EQ(Page(PlanKind::Once).list().topLevelItemCount(), 1000);
}

TEST_F(ProgramDialogTest, TextsInChineseAndScreenshots) {
  // Chinese has to come last, because the text checks after the loop read the dialog that the
  // final pass leaves open.
  for (const auto& [language, name] :
       {std::pair{Language::English, "english"}, std::pair{Language::Chinese, "chinese"}}) {
    Open(kMixedPlans, language);
    dialog_->show();
    testing::ExpectEveryGlyph(*dialog_);
    testing::SaveScreenshot(*dialog_, std::string("program-dialog-") + name);
    dialog_->tabs().setCurrentIndex(1);
    testing::SaveScreenshot(*dialog_, std::string("program-dialog-week-") + name);
  }
  EXPECT_EQ(dialog_->windowTitle(), "任务");
  QStringList tabs;
  for (int tab = 0; tab < dialog_->tabs().count(); ++tab)
    tabs << dialog_->tabs().tabText(tab);
  EXPECT_EQ(tabs.join('|'), "日定时|周定时|月定时|一次定时");
  EXPECT_EQ(qobject_cast<QAbstractButton*>(dialog_->Control(ids::kExitButton))->text(), "退出");
  EXPECT_EQ(Button(PlanKind::Day, kAdd)->text(), "添加");
  EXPECT_EQ(Button(PlanKind::Day, kModify)->text(), "修改");
  EXPECT_EQ(Button(PlanKind::Day, kDelete)->text(), "删除");
  EXPECT_EQ(Titles(PlanKind::Once),
            (std::vector<std::string>{"名称", "日期", "时间", "淡入淡出/亮度", "信号/亮度值"}));
  EXPECT_EQ(Titles(PlanKind::Week)[1], "周日期");
  EXPECT_EQ(Titles(PlanKind::Month)[1], "月日期");
}

// Opens the dialog on `settings` made read-only or not, answering every message box; gives them.
std::vector<std::string> OpenAnswering(const std::function<void()>& open) {
  std::vector<std::string> shown;
  QTimer answerer;
  QObject::connect(&answerer, &QTimer::timeout, [&] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr) return;
    shown.push_back((box->windowTitle() + "|" + box->text()).toStdString());
    box->button(QMessageBox::Ok)->click();
  });
  // The timer has to run before open() is called, since open() blocks in the first box. The texts
  // come back in the order shown, so comparing with a one-element vector checks the number of
  // boxes as well as the wording.
  answerer.start(1);
  open();
  answerer.stop();
  return shown;
}

TEST_F(ProgramDialogTest, AFileThatCannotBeWrittenIsToldAndTheListKeepsWhatItHolds) {
  const std::pair<Language, const char*> languages[] = {
      {Language::English, "System Information|Planinfo.ini is read-only: the change is not saved"},
      {Language::Chinese, "系统信息|Planinfo.ini 为只读文件：修改未保存"}};
  // The earlier pass leaves the file read-only, so it is made writable again before the new text
  // is written. On the first pass there is no file yet and the result of chmod is ignored.
  for (const auto& [language, told] : languages) {
    ::chmod("Planinfo.ini", 0644);
    const std::string settings =
        "[PLANCOUNT]\ndaytimecount=2\n[DAYTIME]\nTime0=10: 0: 0,0,5\nTime1= 8: 0: 0,2,12\n";
    std::ofstream("Planinfo.ini", std::ios::binary | std::ios::trunc) << settings;
    ASSERT_EQ(::chmod("Planinfo.ini", 0444), 0);
    // Open is not used here because it writes the file itself, which has to happen before the file
    // is made read-only.
    plans_.LoadCounts();
    plans_.LoadPlans();
    // Opening re-sorts the section, which cannot be written.
    EXPECT_EQ(OpenAnswering([&] {
                dialog_ = std::make_unique<ProgramDialog>(plans_, profile_, clock_, language);
              }),
              std::vector<std::string>{told});

    std::string shown;
    testing::AnswerNextMessageBox(QMessageBox::Ok, &shown);
    AnswerEditor(QTime(12, 0, 0), ids::kCutRadio, ids::kV1Radio);
    Click(PlanKind::Day, kAdd);
    EXPECT_EQ(shown, told);
    // The list is sorted although the file is not: 8:00 is Time0 here and still Time1 on disk. The
    // plan added at 12:00 is in neither, nor in the count.
    EXPECT_EQ(Rows(PlanKind::Day), (std::vector<std::string>{"Time0| 8: 0: 0|Brightness|12",
                                                             "Time1|10: 0: 0|Cut|HDMI"}));
    EXPECT_EQ(plans_.Count(PlanKind::Day), 2);
    EXPECT_EQ(plans_.Plans(PlanKind::Day).size(), 2u);
    EXPECT_EQ(File(), settings);
    dialog_.reset();
  }
}

TEST_F(ProgramDialogTest, RecordsNoPageCanShowAreMovedAsideAndToldOnce) {
  const std::pair<Language, const char*> languages[] = {
      {Language::English,
       "System Information|3 lines of the plans cannot be shown and were moved to "
       "Planinfo.ini.removed."},
      {Language::Chinese, "系统信息|计划中有 3 行无法显示，已移至 Planinfo.ini.removed。"}};
  for (const auto& [language, told] : languages) {
    // Without this, the lines moved aside in the first pass would still be there when the second
    // compares the file.
    std::filesystem::remove("Planinfo.ini.removed");
    const std::vector<std::string> shown = OpenAnswering([&, language = language] {
      // The three lines are the plan at hour 25, the comment "; the 5th" and the month plan Time1,
      // which lies beyond its count of 1.
      Open(
          "[PLANCOUNT]\ndaytimecount=2\nmonthtimecount=1\n"
          "[DAYTIME]\nTime0=10: 0: 0,0,5\nTime1=25: 0: 0,0,1\n"
          "[MONTHTIME]\n; the 5th\nTime0=05, 7: 0: 0,0,1\nTime1=06, 7: 0: 0,0,1\n",
          language);
    });
    EXPECT_EQ(shown, std::vector<std::string>{told});
    EXPECT_EQ(testing::ReadFileBytes("Planinfo.ini.removed"),
              "[DAYTIME]\nTime1=25: 0: 0,0,1\n[MONTHTIME]\n; the 5th\nTime1=06, 7: 0: 0,0,1\n");
    // The day count falls from 2 to 1 because the plan moved out had been counted. The month count
    // stays 1, as the Time1 moved from there was not covered by it.
    EXPECT_EQ(File(),
              "[PLANCOUNT]\ndaytimecount=1\nmonthtimecount=1\n"
              "[DAYTIME]\nTime0=10: 0: 0,0,5\n[MONTHTIME]\nTime0=05, 7: 0: 0,0,1\n");
    dialog_.reset();
  }
}

}  // namespace
}  // namespace tarvik
