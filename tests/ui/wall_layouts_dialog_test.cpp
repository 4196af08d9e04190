// The Wall layouts dialog offscreen, on a processor on a scripted port in virtual time: a wall
// read into a named layout, a refused name, a comparison with the device and between two
// layouts, a put-back, Cancel and closing while the line is busy, files opened and saved, and
// the texts and a screenshot in each language.

#include "layouts/window/wall_layouts_dialog.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QProgressBar>
#include <QTest>
#include <QTreeWidget>
#include <deque>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "layouts/wall_layouts_ids.h"
#include "link/commands.h"
#include "tests/layouts/scripted_wall.h"
#include "tests/support/temp_folder.h"
#include "tests/support/thread_sync.h"
#include "tests/ui/ui_checks.h"

namespace tarvik {
namespace {

namespace ids = wall_layouts;
namespace fs = std::filesystem;
using F = GeometryField;

// The parts work together across threads: the dialog exchanges requests with wall_ on a thread of
// its own, while the test stays on the window's thread and can stop an exchange with gate_.
// Results are checked through what the controls show, the requests wall_ recorded and the files
// below folder_.
class WallLayoutsDialogTest : public ::testing::Test {
 protected:
  void TearDown() override {
    gate_.Open();  // a held exchange ends, and with it the dialog's thread
    dialog_.reset();
  }

  // The settings path decides where layouts go: "Stage A" becomes layouts/Stage A.ini beside it.
  // The window is shown because the test of closing relies on its visibility.
  void Open(Language language = Language::English) {
    dialog_ = std::make_unique<WallLayoutsDialog>([this] { return wall_.link(); }, Chooser(),
                                                  settings_, language);
    dialog_->show();
  }
  // Answers each request for a file with the next of `answers_` (none: cancelled), and keeps
  // what was asked.
  FileChooser Chooser() {
    // The lambda reads answers_ when it is called, not when it is made, so a test can queue its
    // answers after Open().
    return [this](QWidget& parent, const FileRequest& request) -> std::optional<fs::path> {
      EXPECT_EQ(&parent, dialog_.get());
      // Kept before the answer is looked up, so a cancelled request is counted in asked_ too.
      asked_.push_back(request);
      if (answers_.empty()) return std::nullopt;
      const fs::path answer = answers_.front();
      answers_.pop_front();
      return answer;
    };
  }
  template <class Widget = QWidget>
  Widget& C(ControlId id) const {
    return dialog_->ControlAs<Widget>(id);
  }
  // Qt ignores click() on a disabled button, so nothing starts if the dialog has disabled it.
  void Click(ControlId id) const { C<QAbstractButton>(id).click(); }
  // Clicks and waits for the operation it starts to end.
  void ClickAndWait(ControlId id) const {
    Click(id);
    // The wait runs the event loop, which the dialog needs to receive what its thread posts. A
    // failed ASSERT leaves only this helper, so callers that build on the result wrap it in
    // ASSERT_NO_FATAL_FAILURE.
    ASSERT_TRUE(QTest::qWaitFor([this] { return !dialog_->Running(); }, 5000));
  }
  void Type(const char* name) const {
    C<QLineEdit>(ids::kNameBox).setText(QString::fromUtf8(name));
  }
  std::string Info() const { return C<QLineEdit>(ids::kInfoLine).text().toStdString(); }
  std::string Progress() const { return C<QLabel>(ids::kProgressText).text().toStdString(); }
  // The cells of every row of a list.
  std::vector<std::vector<std::string>> Rows(ControlId list_id) const {
    auto& list = C<QTreeWidget>(list_id);
    std::vector<std::vector<std::string>> rows;
    for (int row = 0; row < list.topLevelItemCount(); ++row) {
      std::vector<std::string> cells;
      for (int column = 0; column < list.columnCount(); ++column)
        cells.push_back(list.topLevelItem(row)->text(column).toStdString());
      rows.push_back(cells);
    }
    return rows;
  }
  std::string Header(ControlId list_id, int column) const {
    return C<QTreeWidget>(list_id).headerItem()->text(column).toStdString();
  }
  void Select(std::initializer_list<int> rows) const {
    auto& list = C<QTreeWidget>(ids::kLayoutList);
    // setSelected() adds to a selection, so the old one is cleared first. Each number must be the
    // index of a row in the list, for topLevelItem() gives null for others.
    list.clearSelection();
    for (const int row : rows)
      list.topLevelItem(row)->setSelected(true);
  }
  // The name must not be in the list yet: for an existing one the dialog asks before replacing,
  // and no answer is prepared here.
  void SaveWall(const char* name) const {
    Type(name);
    ClickAndWait(ids::kReadSaveButton);
  }
  // Holds the exchange of the request with byte 2 `code` until the gate opens.
  void HoldAt(std::uint8_t code) {
    // The handler is wall_'s, so a test with a wall of its own has to install another one.
    wall_.OnRequest([this, code](const DeviceFrame& request) {
      if (request[2] == code) gate_.Hold();
    });
  }

  testing::TempFolder folder_{"tarvik-wall-layouts"};
  // Initialised from folder_, which therefore has to be declared before it.
  const fs::path settings_ = folder_.path() / "Planinfo.ini";
  testing::ScriptedWall wall_;
  testing::Gate gate_;
  std::deque<fs::path> answers_;
  std::vector<FileRequest> asked_;
  // Declared last, so it is destroyed before the wall, the gate and the settings path it was
  // given.
  std::unique_ptr<WallLayoutsDialog> dialog_;
};

TEST_F(WallLayoutsDialogTest, ReadsTheWallIntoANamedLayoutAndAsksBeforeReplacingIt) {
  Open();
  ASSERT_NO_FATAL_FAILURE(SaveWall("Stage A"));
  // Each channel has an input and an output window in each of three modes: 12 x 3 x 2 = 72.
  EXPECT_EQ(Info(), "Saved “Stage A”: 72 windows of 12 channels (0 s)");
  EXPECT_TRUE(fs::exists(folder_.path() / "layouts" / "Stage A.ini"));
  const auto rows = Rows(ids::kLayoutList);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0][0], "Stage A");
  // The time of reading changes from run to run, so only the length of its format is compared.
  EXPECT_EQ(rows[0][1].size(), std::string("2024-05-31 18:04:09").size());
  EXPECT_EQ(rows[0][2], "Tarvik-B");
  EXPECT_EQ(rows[0][3], "1920X1080");
  EXPECT_TRUE(C<QTreeWidget>(ids::kLayoutList).topLevelItem(0)->isSelected());
  EXPECT_EQ(C<QProgressBar>(ids::kProgressBar).value(), 72);
  EXPECT_EQ(Progress(), "");
  EXPECT_FALSE(C(ids::kCancelButton).isEnabled());
  EXPECT_TRUE(C(ids::kRecallButton).isEnabled());

  // The count before the click shows that the question comes ahead of any exchange with the
  // device.
  const std::size_t sent = wall_.Requests().size();
  std::string question;
  // Prepared before the click, because the question is answered inside it: the text is checked as
  // soon as Click() returns. The name box still holds "Stage A" from SaveWall().
  testing::AnswerNextMessageBox(QMessageBox::No, &question);
  Click(ids::kReadSaveButton);
  EXPECT_EQ(question, "Replace layout|A layout named “Stage A” exists. Replace it?");
  EXPECT_EQ(wall_.Requests().size(), sent);
}

// Said as it happens, on the progress line, and kept with the layout: never silently.
TEST_F(WallLayoutsDialogTest, ASilentChannelIsOnTheProgressLineAndTheLayoutListedAsNotComplete) {
  // The reading goes on past a channel that gives no answer. The 11 others leave 11 x 6 = 66
  // windows, and the layout is saved without Out3.
  wall_.SilenceChannel(3);
  HoldAt(0xa2);  // Out4's input: the reads after channel 3's attempts
  Open();
  Type("Stage A");
  Click(ids::kReadSaveButton);
  // Only the end is compared, since the line begins with the window being read. The hold at the
  // next channel keeps the text there long enough to be seen.
  EXPECT_TRUE(
      QTest::qWaitFor([this] { return Progress().ends_with("; Out3 did not answer"); }, 5000))
      << Progress();
  gate_.Open();
  ASSERT_TRUE(QTest::qWaitFor([this] { return !dialog_->Running(); }, 5000));
  EXPECT_EQ(Info(),
            "Saved “Stage A”: 66 windows of 11 channels (0 s); Out3 did not answer and is "
            "not in it");
  const auto rows = Rows(ids::kLayoutList);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0][4], "Not complete: without Out3");
}

TEST_F(WallLayoutsDialogTest, ARefusedNameIsSaidAndNothingIsRead) {
  Open();
  // The dots are allowed, so the slash is the first character refused. As a file name this would
  // lead out of the layouts folder to Planinfo.ini, the settings file itself.
  Type("../Planinfo");
  Click(ids::kReadSaveButton);
  // The name is checked before any work starts, so there is nothing to wait for.
  EXPECT_FALSE(dialog_->Running());
  EXPECT_EQ(Info(),
            "“/” (U+002F) may not be in a name: letters, digits, spaces, '-', '_' and '.' only");
  EXPECT_TRUE(wall_.Requests().empty());
}

TEST_F(WallLayoutsDialogTest, ComparesWithTheDeviceAndWithAnotherLayoutThenPutsItBack) {
  Open();
  ASSERT_NO_FATAL_FAILURE(SaveWall("Stage A"));
  // The pair is mode, then channel: {1, 3} is listed as Out3 in Mode1. Changing the wall after the
  // save makes exactly two values differ, one of an input and one of an output window.
  wall_.Set({1, 3}, F::InputHStart, 64);
  wall_.Set({2, 11}, F::OutputHeight, 540);

  Select({0});
  ClickAndWait(ids::kCompareButton);
  EXPECT_EQ(Info(), "2 values differ from “Stage A”: see the list (0 s)");
  // The fifth column holds the layout's value and the sixth the device's. The last one stays empty
  // until a put-back marks a value as sent.
  EXPECT_EQ(Rows(ids::kDifferenceList),
            (std::vector<std::vector<std::string>>{
                {"Out3", "Mode1", "Input", "Horizontal start", "0", "64", ""},
                {"Out11", "Mode2", "Output", "Height", "1080", "540", ""}}));
  EXPECT_EQ(Header(ids::kDifferenceList, 4), "Layout");
  EXPECT_EQ(Header(ids::kDifferenceList, 5), "Device");

  // Read from the changed wall, so this layout holds 64 and 540 where "Stage A" holds 0 and 1080.
  ASSERT_NO_FATAL_FAILURE(SaveWall("Stage B"));
  // Two selected rows are compared with each other instead of with the device. That needs no
  // exchange, so the result is there when the click returns, and the headers carry the layouts'
  // names.
  Select({0, 1});
  Click(ids::kCompareButton);
  EXPECT_FALSE(dialog_->Running());
  EXPECT_EQ(Info(), "“Stage A” and “Stage B” differ in 2 values");
  EXPECT_EQ(Header(ids::kDifferenceList, 4), "Stage A");
  EXPECT_EQ(Header(ids::kDifferenceList, 5), "Stage B");
  EXPECT_EQ(Rows(ids::kDifferenceList).size(), 2u);

  const std::size_t sets = wall_.SetRequests().size();
  Select({0});
  std::string question;
  testing::AnswerNextMessageBox(QMessageBox::Yes, &question);
  ClickAndWait(ids::kRecallButton);
  EXPECT_EQ(question, "Put back|Send the values of “Stage A” that the device does not hold?");
  // One request for each differing value; those the device already holds are not sent again.
  EXPECT_EQ(wall_.SetRequests().size(), sets + 2);
  EXPECT_EQ(Info(), "Sent 2 values; the device now holds “Stage A” (0 s)");
  // The device column keeps what was found before the sending, 64 and 540, so the list tells what
  // was replaced.
  EXPECT_EQ(Rows(ids::kDifferenceList),
            (std::vector<std::vector<std::string>>{
                {"Out3", "Mode1", "Input", "Horizontal start", "0", "64", "sent"},
                {"Out11", "Mode2", "Output", "Height", "1080", "540", "sent"}}));
}

TEST_F(WallLayoutsDialogTest, CancelEndsTheReadingAndNothingIsSaved) {
  Open();
  // The code of an input window's read is the base plus the channel, so this holds the first read
  // of Out6.
  HoldAt(command::kReadInputWindowBase + 6);
  Type("Stage A");
  Click(ids::kReadSaveButton);
  ASSERT_TRUE(QTest::qWaitFor([this] { return gate_.Entered(); }, 5000));
  QTest::qWait(20);  // the progress posted before the exchange
  EXPECT_TRUE(dialog_->Running());
  // Five channels of six windows are done, which makes 30, and the one being read is the 31st. The
  // bar counts finished windows only and so stands at 30.
  EXPECT_EQ(Progress(), "Reading Out6 Mode0, input window (31 of 72)");
  EXPECT_EQ(C<QProgressBar>(ids::kProgressBar).value(), 30);
  EXPECT_EQ(C<QProgressBar>(ids::kProgressBar).maximum(), 72);
  EXPECT_TRUE(C(ids::kCancelButton).isEnabled());
  // Cancel and Exit stay usable during a reading, while the controls that could start another
  // operation or change the selection are disabled.
  EXPECT_TRUE(C(ids::kExitButton).isEnabled());
  EXPECT_FALSE(C(ids::kReadSaveButton).isEnabled());
  EXPECT_FALSE(C(ids::kLayoutList).isEnabled());

  Click(ids::kCancelButton);
  // The click is acknowledged at once, but the exchange under way is not broken off: the operation
  // ends only after the gate lets it finish.
  EXPECT_EQ(Progress(), "Cancelling...");
  gate_.Open();
  ASSERT_TRUE(QTest::qWaitFor([this] { return !dialog_->Running(); }, 5000));
  EXPECT_EQ(Info(), "Cancelled: nothing was saved");
  EXPECT_FALSE(fs::exists(folder_.path() / "layouts" / "Stage A.ini"));
  EXPECT_TRUE(Rows(ids::kLayoutList).empty());
}

TEST_F(WallLayoutsDialogTest, ClosedWhileReadingItClosesOnceTheReadingHasEnded) {
  Open();
  // Out2's read has the code a0, two below the a2 of Out4, and is the request expected last below.
  HoldAt(command::kReadInputWindowBase + 2);
  Type("Stage A");
  Click(ids::kReadSaveButton);
  ASSERT_TRUE(QTest::qWaitFor([this] { return gate_.Entered(); }, 5000));
  dialog_->close();
  // Closing during an exchange is put off: the window stays until the thread is done and then
  // closes without a second request.
  EXPECT_TRUE(dialog_->isVisible());
  gate_.Open();
  ASSERT_TRUE(QTest::qWaitFor([this] { return !dialog_->isVisible(); }, 5000));
  // Closing gives up the reading as Cancel does, so the windows read so far are not kept.
  EXPECT_FALSE(fs::exists(folder_.path() / "layouts" / "Stage A.ini"));
  // The read of channel 2 was the last exchange.
  EXPECT_EQ(wall_.Requests().back(), "a0 00 00 00 00 00");
}

TEST_F(WallLayoutsDialogTest, AFileIsOpenedIntoTheListAndALayoutSavedToAFile) {
  Open();
  ASSERT_NO_FATAL_FAILURE(SaveWall("Stage A"));
  const fs::path copy = folder_.path() / "copy.ini";
  Select({0});
  answers_ = {copy};
  // Saving and opening files finish within the click, so these steps do not wait for Running() to
  // end.
  Click(ids::kSaveFileButton);
  EXPECT_EQ(Info(), "Saved “Stage A” to “" + copy.string() + "”");
  ASSERT_TRUE(fs::exists(copy));
  ASSERT_EQ(asked_.size(), 1u);
  EXPECT_TRUE(asked_[0].save);
  EXPECT_EQ(asked_[0].caption, "Save the layout to a file");
  EXPECT_EQ(asked_[0].filter, "Layout files (*.ini)");
  EXPECT_EQ(asked_[0].suffix, "ini");

  answers_ = {copy};
  Click(ids::kOpenFileButton);
  EXPECT_EQ(Info(), "Opened “copy.ini”");
  ASSERT_EQ(asked_.size(), 2u);
  EXPECT_FALSE(asked_[1].save);
  EXPECT_EQ(asked_[1].caption, "Open a layout file");
  const auto rows = Rows(ids::kLayoutList);
  ASSERT_EQ(rows.size(), 2u);
  // An opened layout is listed under its file's name, not the name it was saved from, so both rows
  // can stand side by side.
  EXPECT_EQ(rows[1][0], "copy.ini");
  Select({0, 1});
  Click(ids::kCompareButton);
  // Writing the layout and reading it back has kept every value.
  EXPECT_EQ(Info(), "“Stage A” and “copy.ini” are the same");

  // A file that is no layout is not listed.
  const fs::path other = folder_.path() / "other.ini";
  // In1 has three numbers where a window needs four, while Out1 is well formed, so the message
  // must name the section and the key at fault.
  std::ofstream(other) << "[MODE0]\nIn1=1,2,3\nOut1=1,2,3,4\n";
  answers_ = {other};
  Click(ids::kOpenFileButton);
  EXPECT_EQ(Info(), "In “other.ini”, [MODE0] In1=“1,2,3” is not four whole numbers");
  EXPECT_EQ(Rows(ids::kLayoutList).size(), 2u);

  // Cancelled choices change nothing.
  Select({0});
  // answers_ is empty by now, so both requests come back as cancelled. With the one save and two
  // openings before, that makes five, and the last message stays on the line.
  Click(ids::kSaveFileButton);
  Click(ids::kOpenFileButton);
  EXPECT_EQ(asked_.size(), 5u);
  EXPECT_EQ(Info(), "In “other.ini”, [MODE0] In1=“1,2,3” is not four whole numbers");
  EXPECT_EQ(Rows(ids::kLayoutList).size(), 2u);
}

TEST_F(WallLayoutsDialogTest, TextsAndScreenshotsInBothLanguages) {
  const struct {
    Language language;
    const char* name;
    const char* caption;
    const char* read_save;
    const char* recall;
    const char* column;
    const char* progress;
    const char* screenshot;
  } cases[] = {
      {Language::Chinese, "演出 第一场", "拼接布局", "读取并保存", "调用到设备", "读取时间",
       "正在读取Out4 模式0 输入窗口（第19个，共72个）", "wall-layouts-chinese"},
      {Language::English, "Stage A", "Wall layouts", "Read wall and save", "Put back", "Read at",
       "Reading Out4 Mode0, input window (19 of 72)", "wall-layouts-english"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.screenshot);
    // Wall, gate and folder are new for each language, so no layout or changed value of the first
    // case shows up in the second.
    testing::ScriptedWall wall;
    testing::Gate gate;
    // TearDown() opens only gate_. This one opens the local gate when an ASSERT leaves the loop
    // early, and as it is declared after the gate, it runs while the gate still exists.
    struct OpenAtEnd {
      testing::Gate& gate;
      ~OpenAtEnd() { gate.Open(); }
    } open_at_end{gate};
    const testing::TempFolder folder("tarvik-wall-layouts-look");
    // Open() would connect the dialog to wall_ and settings_, so the dialog is built here with the
    // local ones.
    dialog_ = std::make_unique<WallLayoutsDialog>([&wall] { return wall.link(); }, Chooser(),
                                                  folder.path() / "Planinfo.ini", c.language);
    dialog_->show();
    ASSERT_NO_FATAL_FAILURE(SaveWall(c.name));
    // Two differences, one of them negative, fill the list for the picture.
    wall.Set({0, 2}, F::OutputHStart, -32);
    wall.Set({1, 7}, F::InputWidth, 1280);
    Select({0});
    ClickAndWait(ids::kCompareButton);
    EXPECT_EQ(dialog_->windowTitle().toStdString(), c.caption);
    EXPECT_EQ(C<QAbstractButton>(ids::kReadSaveButton).text().toStdString(), c.read_save);
    EXPECT_EQ(C<QAbstractButton>(ids::kRecallButton).text().toStdString(), c.recall);
    EXPECT_EQ(Header(ids::kLayoutList, 1), c.column);
    // A second reading, held at channel 4: the picture shows it under way.
    wall.OnRequest([&gate](const DeviceFrame& request) {
      if (request[2] == command::kReadInputWindowBase + 4) gate.Hold();
    });
    Type("Stage B");
    Click(ids::kReadSaveButton);
    ASSERT_TRUE(QTest::qWaitFor([&gate] { return gate.Entered(); }, 5000));
    // Entered() tells that the exchange has begun; the progress text still has to pass through the
    // event loop.
    QTest::qWait(20);
    // Three channels of six windows are done, so Out4's first is the 19th.
    EXPECT_EQ(Progress(), c.progress);
    testing::ExpectEveryGlyph(*dialog_);
    testing::SaveScreenshot(*dialog_, c.screenshot);
    gate.Open();
    ASSERT_TRUE(QTest::qWaitFor([this] { return !dialog_->Running(); }, 5000));
    // The dialog's callback refers to the local wall, so the dialog has to go before the wall does
    // at the end of this round.
    dialog_.reset();
  }
}

}  // namespace
}  // namespace tarvik
