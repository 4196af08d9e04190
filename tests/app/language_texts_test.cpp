/*
 * Runs SwitchLanguage against fake views and checks which controls it writes, in what order and
 * with what text. One test wraps FakeView in a view that samples the shared language flag at each
 * writing call, so that the call log and the samples can be laid side by side. The other switches
 * a single view to Chinese and back to English and compares a selection of controls after each
 * step.
 */
#include "app/language_texts.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/main_window_ids.h"
#include "tests/support/fake_view.h"

namespace tarvik {
namespace {

namespace ids = main_window;

// Every control the switch writes, in the order the window's table lists them.
const std::vector<ControlId> kSwitchedControls = {
    0,    1068, 1091, 1075, 1071, 1073, 1072, 1070, 1069, 1092, 1217, 1038, 1039, 1047,
    1152, 1143, 1142, 1144, 1145, 1147, 1146, 1148, 1048, 1049, 1053, 1285, 1286, 1153,
    1215, 1291, 1180, 1205, 1181, 1206, 1182, 1212, 1183, 1284, 1197, 1198,
};

// Notes the language flag at every call, to show when the flag changes.
class FlagWatchingView final : public ControlView {
 public:
  // Keeps a reference, not a copy, so that each sample sees the flag as it stands at that call.
  // The flag must outlive the view.
  explicit FlagWatchingView(const LanguageFlag& flag) : flag_(flag) {}

  void SetText(ControlId id, std::string_view text) override {
    // The sample comes before the call is passed on, so it shows the flag the window had when the
    // write began. Each writing method samples once. IsChecked only reads and takes no sample.
    Note();
    view.SetText(id, text);
  }
  void Show(ControlId id, bool visible) override {
    Note();
    view.Show(id, visible);
  }
  void Enable(ControlId id, bool enabled) override {
    Note();
    view.Enable(id, enabled);
  }
  void SetCheck(ControlId id, bool checked) override {
    Note();
    view.SetCheck(id, checked);
  }
  void SelectItem(ControlId id, int index) override {
    Note();
    view.SelectItem(id, index);
  }
  bool IsChecked(ControlId id) const override { return view.IsChecked(id); }

  testing::FakeView view;
  std::vector<Language> flags_seen;

 private:
  void Note() { flags_seen.push_back(flag_); }
  const LanguageFlag& flag_;
};

// Picks the ids of the SetText entries out of a log, keeping their order. For an entry that starts
// with "SetText 1068 ", substr(8) drops the eight characters up to the id and stoi stops at the
// blank after it, so the text that follows does not matter.
std::vector<ControlId> SetTextIds(const std::vector<std::string>& log) {
  std::vector<ControlId> written;
  for (const std::string& call : log) {
    if (call.rfind("SetText ", 0) == 0) written.push_back(std::stoi(call.substr(8)));
  }
  return written;
}

TEST(LanguageSwitch, WritesEveryTextInTableOrderThenTheRadiosThenTheFlag) {
  struct Case {
    Language from;
    Language to;
    const char* chosen_radio;
    const char* other_radio;
  };
  const Case cases[] = {
      {Language::English, Language::Chinese, "SetCheck 1089 1", "SetCheck 1090 0"},
      {Language::Chinese, Language::English, "SetCheck 1090 1", "SetCheck 1089 0"},
      // The radio runs the whole table even when the language stays.
      {Language::English, Language::English, "SetCheck 1090 1", "SetCheck 1089 0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.to));
    LanguageFlag flag{c.from};
    FlagWatchingView watcher(flag);
    SwitchLanguage(watcher, flag, c.to);

    const std::vector<std::string> log = watcher.view.Log();
    // 40 texts and two radio calls make 42 entries. A shorter log must end the test here, because
    // the index size() - 2 below would wrap around.
    ASSERT_EQ(log.size(), kSwitchedControls.size() + 2);
    EXPECT_EQ(SetTextIds(log), kSwitchedControls);
    EXPECT_EQ(log[log.size() - 2], c.chosen_radio);
    EXPECT_EQ(log.back(), c.other_radio);
    EXPECT_EQ(flag.load(), c.to);
    // Workers that write texts meanwhile must not pick the new language before the window has it.
    EXPECT_EQ(watcher.flags_seen, std::vector<Language>(log.size(), c.from));
  }
}

TEST(LanguageSwitch, WritesEachLanguagesTexts) {
  struct Case {
    ControlId id;
    const char* chinese;
    const char* english;
  };
  const Case cases[] = {
      {ids::kCaption, "澜星Tarvik控制软件(V2.63)", "Solvane Tarvik Processor Controller(V2.63)"},
      {ids::kNoteLabel, "信息", "Info"},
      {ids::kCurrentModeLabel, "淡入淡出/亮度:", "Mode:"},
      {ids::kNextModeLabel, "淡入淡出/亮度:", "Mode:"},
      {ids::kCurrentSignalLabel, "信号/亮度:", "Signal:"},
      {ids::kNextSignalLabel, "信号/亮度:", "Signal:"},
      {ids::kPortLabel, "Rs232串口:", "Rs232_Com_Port:"},
      {ids::kSetIdButton, "设置ID", "Set ID"},
      {ids::kStartTimerBox, "自动启动定时", "StartTimer"},
      {ids::kNextTimerGroup, "下一个定时", "Next Timer"},
      {ids::kNextResultLabel, "结果:", "Result:"},
  };
  testing::FakeView view;
  // The same view and flag serve both switches. The English pass therefore also proves that a
  // switch overwrites the texts of the language before it.
  LanguageFlag flag{Language::English};
  SwitchLanguage(view, flag, Language::Chinese);
  for (const Case& c : cases)
    EXPECT_EQ(view.Text(c.id), c.chinese) << c.id;
  SwitchLanguage(view, flag, Language::English);
  for (const Case& c : cases)
    EXPECT_EQ(view.Text(c.id), c.english) << c.id;
}

}  // namespace
}  // namespace tarvik
