/*
 * Gathers the page's words in Chinese and English into one JSON document and serves it as a web
 * asset. Texts that a window or dialog already has are taken from there, and the tables here add
 * the page's own. PageTextsJson puts them into separate sections, and PageTextsAsset turns the
 * result into a body with an ETag on first use and hands out the same asset from then on.
 */
#include "programs/page_texts.h"

#include <cstdio>
#include <string>
#include <string_view>

#include "app/control_panel.h"
#include "app/line_holder_texts.h"
#include "app/link_texts.h"
#include "app/main_window_ids.h"
#include "app/main_window_texts.h"
#include "app/panel_presenter.h"
#include "mosaic/mosaic_setup_texts.h"
#include "remote/bilingual_json.h"
#include "remote/remote_state.h"
#include "schedule/timer_panel.h"

namespace tarvik {

namespace {

using nlohmann::json;
using remote::BothLanguages;
using remote::HolderName;
using remote::WebAsset;
using remote::WindowTextJson;
namespace ids = main_window;
namespace mosaic = mosaic_setup::texts;

// Holds a view of its key, not a copy, so the key must outlive the table; the literals used below
// do.
struct Word {
  std::string_view key;
  Bilingual text;
};

// The main window's controls whose texts the page shows, by the page's key.
struct WindowWord {
  // Under this key the text goes into the "page" section, together with the keys of kPageWords, so
  // the two tables must not share one.
  std::string_view key;
  ControlId id;
};
// Only the keys are decided here. The texts are looked up by control id in PageWords, so a control
// reworded in the window is reworded in the page too.
constexpr WindowWord kWindowWords[] = {
    {"language", ids::kLanguageGroup},
    {"source", ids::kSourceGroup},
    {"displayMode", ids::kDisplayModeGroup},
    {"mosaic", ids::kMosaicGroup},
    {"brightness", ids::kBrightnessGroup},
    {"timer", ids::kTimerGroup},
    {"day", ids::kDayBox},
    {"week", ids::kWeekBox},
    {"month", ids::kMonthBox},
    {"once", ids::kOnceBox},
    {"start", ids::kStartButton},
    {"stop", ids::kStopButton},
    {"currentTimer", ids::kCurrentTimerGroup},
    {"nextTimer", ids::kNextTimerGroup},
    {"time", ids::kCurrentTimeLabel},
    {"planMode", ids::kCurrentModeLabel},
    {"signal", ids::kCurrentSignalLabel},
    {"status", ids::kCurrentStatusLabel},
    {"info", ids::kNoteLabel},
};

// The page's own words, where no window has a text: its frame, the link's and the server's
// states, the token's prompt, and the outcomes of a press by their codes.
constexpr Word kPageWords[] = {
    {"title", {"Tarvik 遥控面板", "Tarvik Control"}},
    {"panelView", {"面板", "Panel"}},
    {"menu", {"菜单", "Menu"}},
    {"darker", {"亮度减一", "One step darker"}},
    {"brighter", {"亮度加一", "One step brighter"}},
    {"timerRunning", {"运行中", "running"}},
    {"timerStopped", {"未启动", "stopped"}},
    {"noPlanWaiting", {"所选定时器里没有待执行的计划", "No plan waiting in the ticked kinds"}},
    {"second", {"（第二画面）", " (second picture)"}},
    {"linkUp", {"已连接", "Connected"}},
    {"linkLost", {"连接中断，正在重试", "Link lost, retrying"}},
    {"connecting", {"正在连接…", "Connecting…"}},
    {"linkDown", {"未连接", "Not connected"}},
    {"noServer", {"未连上服务器", "No server yet"}},
    {"heldBy", {"串口被{0}占用", "Line held by {0}"}},
    {"serverLost", {"与服务器断开，正在重连…", "Lost the server, reconnecting…"}},
    {"tokenAsk", {"请输入远程控制令牌", "Enter the remote control token"}},
    {"tokenWrong", {"令牌不对，请重新输入", "Wrong token: enter it again"}},
    {"tokenHint",
     {"窗口程序在“远程控制”对话框里显示令牌；服务的令牌在 /etc/tarvik-control/remote-token "
      "文件里。",
      "The window shows it in its Remote control dialog; the service keeps it in "
      "/etc/tarvik-control/remote-token."}},
    {"tokenLabel", {"令牌", "Token"}},
    {"tokenOk", {"确定", "OK"}},
    {"forgetToken", {"忘记令牌", "Forget token"}},
    {"sending", {"发送中…", "sending…"}},
    {"ok", {"设备已应答", "answered"}},
    {"timer-started", {"定时器已启动", "the timer runs"}},
    {"timer-started-already", {"定时器已在运行", "the timer runs already"}},
    {"timer-stopped", {"定时器已停止", "the timer stopped"}},
    {"timer-stopped-already", {"定时器没有在运行", "the timer was not running"}},
    {"no-reply", {"设备无应答", "no reply from the device"}},
    {"not-sent", {"串口一直忙，命令未发送", "not sent: the line stayed busy"}},
    {"refused", {"被拒绝：{0}", "refused: {0}"}},
    {"line-held", {"串口被{0}占用", "the line is held by {0}"}},
    {"superseded", {"已被后一个命令取代", "superseded by a later command"}},
    {"link-down", {"未连接设备", "link down"}},
    {"unauthorized", {"令牌不对", "wrong token"}},
    {"too-many-requests", {"请求太多，请稍后", "too many requests, wait a moment"}},
    {"unreachable", {"连不上服务器", "server not reachable"}},
    {"other", {"出错：{0}", "error: {0}"}},
};

// Mosaic Setup's words in the page, by the page's key.
constexpr Word kMosaicWords[] = {
    {"caption", mosaic::kCaption},
    {"fileSource", mosaic::kFileSourceBox},
    {"channelGroup", mosaic::kChannelGroup},
    {"modeGroup", mosaic::kModeGroup},
    {"inputGroup", mosaic::kInputGroup},
    {"outputGroup", mosaic::kOutputGroup},
    {"saving", mosaic::kSavingButton},
    {"colourGroup", mosaic::kColourGroup},
    {"pendingLegend", mosaic::kPendingLegend},
    {"appliedLegend", mosaic::kAppliedLegend},
    {"inputLegend", mosaic::kInputLegend},
    {"outputLegend", mosaic::kOutputLegend},
    {"backgroundLegend", mosaic::kBackgroundLegend},
    {"info", mosaic::kInfoLabel},
    {"refresh", mosaic::kRefreshButton},
    {"save", mosaic::kSaveButton},
    {"valueEmpty", mosaic::kValueEmpty},
    {"valueOutOfRange", mosaic::kValueOutOfRange},
    // The page's own, where the dialog has none.
    {"menu", {"拼接设置", "Mosaic setup"}},
    {"reading", {"正在读取Out{0}…", "Reading Out{0}…"}},
    {"sending", {"正在发送…", "Sending…"}},
    {"saved", {"已保存", "Saved in Planinfo.ini"}},
    {"down", {"需要连接设备", "Connect the device first"}},
    {"less", {"减一", "one less"}},
    {"more", {"加一", "one more"}},
};

// An enum cannot be walked through, so the holders are listed by hand. One left out would have no
// entry in "holders", and the page would find no text for it.
constexpr LineHolder kHolders[] = {
    LineHolder::Timer, LineHolder::Program,     LineHolder::MosaicSetup, LineHolder::FastMosaic,
    LineHolder::Tray,  LineHolder::WallLayouts, LineHolder::Link,
};

// Takes a plain function pointer, so a lambda passed here must capture nothing. It is called once
// for each language, and the JSON keeps its own copy of the text.
json WordInBoth(std::string_view (*word)(Language)) {
  return {{"zh", word(Language::Chinese)}, {"en", word(Language::English)}};
}

// Fills one flat object in which a later assignment replaces an earlier one of the same key.
// kPageWords comes last, so its text would win over a control's.
json PageWords() {
  json words = json::object();
  for (const WindowWord& word : kWindowWords)
    words[std::string(word.key)] = WindowTextJson(word.id);
  words["model"] = BothLanguages(kModelLabel);
  words["firmware"] = BothLanguages(kFirmwareLabel);
  // The timer panel's status of a plan, by the state's word for it.
  words["waiting"] =
      WordInBoth([](Language language) { return PlanStatusWord(PlanStatus::NoExecute, language); });
  words["executing"] =
      WordInBoth([](Language language) { return PlanStatusWord(PlanStatus::Executing, language); });
  // "done" is worded from a plan's result, unlike "waiting" and "executing", which come from its
  // status.
  words["done"] =
      WordInBoth([](Language language) { return PlanResultWord(PlanResult::Success, language); });
  // This key is an outcome code, as "no-reply" and "line-held" in kPageWords are, but its text is
  // shared with the link's own.
  words["device-busy"] = BothLanguages(link_texts::kDeviceBusy);
  // The same text is given for both languages, so the page shows one wording whichever is chosen.
  words["no-kind-ticked"] = BothLanguages({texts::kNoTimerKindTicked, texts::kNoTimerKindTicked});
  for (const Word& word : kPageWords)
    words[std::string(word.key)] = BothLanguages(word.text);
  return words;
}

}  // namespace

// Builds the whole document anew at each call; PageTextsAsset is what keeps a single copy of it.
json PageTextsJson() {
  json holders = json::object();
  for (LineHolder holder : kHolders)
    holders[std::string(HolderName(holder))] = BothLanguages(LineHolderText(holder));
  json rules = json::object();
  for (const PanelRuleText& rule : PanelRuleTexts())
    rules[std::string(rule.rule)] = BothLanguages(rule.text);
  json mosaic_words = json::object();
  for (const Word& word : kMosaicWords)
    mosaic_words[std::string(word.key)] = BothLanguages(word.text);
  // An array, not an object: the labels carry no key, so only their position tells them apart and
  // the order of kFieldLabels matters.
  json fields = json::array();
  for (const Bilingual& label : mosaic::kFieldLabels)
    fields.push_back(BothLanguages(label));
  json sums = json::array();
  // Position counts here too: input width, input height, output width, output height, so index 2
  // is the rule for the output widths.
  for (const Bilingual& rule : {mosaic::kInputWidthSumRule, mosaic::kInputHeightSumRule,
                                mosaic::kOutputWidthSumRule, mosaic::kOutputHeightSumRule}) {
    sums.push_back(BothLanguages(rule));
  }
  // The sections stay apart because keys recur: "menu", "info" and "sending" stand in both "page"
  // and "mosaic" with texts of their own.
  return {{"page", PageWords()},    {"holders", holders},      {"rules", rules},
          {"mosaic", mosaic_words}, {"mosaic_fields", fields}, {"mosaic_sums", sums}};
}

// The three statics are set up in the order written, as the tag is computed from the body and the
// asset needs both. C++ runs each initialisation once even when threads arrive together, and the
// reference returned stays good until the program ends.
const WebAsset& PageTextsAsset() {
  // Made once: the tables do not change while the program runs.
  static const std::string body = PageTextsJson().dump();
  // Made from the content, so the tag stays the same across restarts while the texts do, and a
  // browser can go on using its cached copy.
  static const std::string etag = [] {
    std::uint64_t hash = 14695981039346656037ULL;  // FNV-1a
    for (const char c : body) {
      // The cast matters for the Chinese text: where char is signed, a byte such as 0xE4 would be
      // widened with leading ones and change the upper bits of the hash as well.
      hash = (hash ^ static_cast<unsigned char>(c)) * 1099511628211ULL;
    }
    // The text needs 19 characters: two quotes, sixteen hex digits and the closing null. The
    // quotes belong to the tag, as HTTP requires them around an ETag.
    char text[24];
    std::snprintf(text, sizeof text, "\"%016llx\"", static_cast<unsigned long long>(hash));
    return std::string(text);
  }();
  // dump leaves Chinese characters as UTF-8 instead of escaping them, which is what the charset
  // declares.
  static const WebAsset asset{remote::kPageTextsPath, "application/json; charset=utf-8", body,
                              etag};
  return asset;
}

}  // namespace tarvik
