/*
 * Holds the main window's fixed texts in both languages and switches the window from one to the
 * other. SwitchLanguage walks the table, gives the view each control's text, sets the two radios
 * and stores the flag last. MainWindowTexts hands out the same table for reading. Since the texts
 * are written one by one, some controls already have the new language while the flag still gives
 * the old one.
 */
#include "app/language_texts.h"

#include "app/main_window_ids.h"
#include "app/main_window_texts.h"

namespace tarvik {

namespace {

namespace ids = main_window;

// Each row gives the Chinese text first and the English second, as Bilingual declares them;
// swapped, they would still compile. A control without a row here keeps its text on a switch.
constexpr ControlText kTexts[] = {
    {ids::kCaption, {"澜星Tarvik控制软件(V2.63)", texts::kWindowCaption}},
    {ids::kConnectGroup, {"连接串口", "Com_Connect"}},
    {ids::kPortLabel, {"Rs232串口:", "Rs232_Com_Port:"}},
    {ids::kDeviceIdGroup, {"设备ID", "Device_ID"}},
    {ids::kSourceGroup, {"信号", "Source"}},
    {ids::kLanguageGroup, {"中文/英文", "CH/EN"}},
    {ids::kDisplayModeGroup, {"显示模式", "Display_Mode"}},
    {ids::kMosaicGroup, {"模式", "Mosaic"}},
    {ids::kBrightnessGroup, {"亮度", "Brightness"}},
    {ids::kNoteLabel, {"信息", "Info"}},
    {ids::kSetIdButton, {"设置ID", "Set ID"}},
    {ids::kConnectButton, {"连接", "Connect"}},
    {ids::kDisconnectButton, {"断开连接", "Disconnect"}},
    {ids::kExitButton, {"退出", "Exit"}},
    {ids::kTimerGroup, {"定时器", "Timer"}},
    {ids::kDayBox, {"日定时", "Day"}},
    {ids::kWeekBox, {"周定时", "Week"}},
    {ids::kMonthBox, {"月定时", "Month"}},
    {ids::kOnceBox, {"一次定时", "Once"}},
    {ids::kAllBox, {"所有定时", "All"}},
    {ids::kStartButton, {"启动定时", "Start"}},
    {ids::kStopButton, {"停止定时", "Stop"}},
    {ids::kProgramButton, {"设置定时器", "Program"}},
    {ids::kMosaicSetupButton, {"拼接设置", "Mosaic Setup"}},
    {ids::kFastMosaicButton, {"快速拼接", "FastMosaic"}},
    {ids::kAutoConnectBox, {"自动连接", "AutoConnect"}},
    {ids::kStartTimerBox, {"自动启动定时", "StartTimer"}},
    {ids::kAutoGroup, {"自动", "Auto"}},
    {ids::kCurrentTimerGroup, {"当前定时", "Current Timer"}},
    {ids::kNextTimerGroup, {"下一个定时", "Next Timer"}},
    {ids::kCurrentTimeLabel, {"时间:", "Time:"}},
    {ids::kNextTimeLabel, {"时间:", "Time:"}},
    {ids::kCurrentModeLabel, {"淡入淡出/亮度:", "Mode:"}},
    {ids::kNextModeLabel, {"淡入淡出/亮度:", "Mode:"}},
    {ids::kCurrentSignalLabel, {"信号/亮度:", "Signal:"}},
    {ids::kNextSignalLabel, {"信号/亮度:", "Signal:"}},
    {ids::kCurrentStatusLabel, {"状态:", "Status:"}},
    {ids::kNextStatusLabel, {"状态:", "Status:"}},
    {ids::kCurrentResultLabel, {"结果:", "Result:"}},
    {ids::kNextResultLabel, {"结果:", "Result:"}},
};

}  // namespace

std::span<const ControlText> MainWindowTexts() {
  // The table has static storage, so the span stays valid for the whole run.
  return kTexts;
}

void SwitchLanguage(ControlView& view, LanguageFlag& flag, Language language) {
  for (const ControlText& text : kTexts) {
    view.SetText(text.id, text.text.In(language));
  }
  const bool chinese = language == Language::Chinese;
  // Both radios are written, so the pair is also right when the call did not come from a click on
  // one.
  view.SetCheck(chinese ? ids::kChineseRadio : ids::kEnglishRadio, true);
  view.SetCheck(chinese ? ids::kEnglishRadio : ids::kChineseRadio, false);
  // Workers choose their texts by the flag: it changes only once the window speaks the language.
  flag = language;
}

}  // namespace tarvik
