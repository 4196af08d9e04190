#pragma once

#include <array>
#include <mutex>
#include <set>
#include <stop_token>
#include <string>
#include <string_view>

#include "app/change_signal.h"
#include "app/language.h"
#include "app/panel_state.h"
#include "link/device_reports.h"
#include "link/open_failure.h"
#include "link/transact.h"
#include "platform/clock.h"
#include "platform/control_view.h"
#include "platform/stop_wait.h"

namespace tarvik {

// The labels of the device's identity in the model text.
inline constexpr Bilingual kModelLabel{"设备型号：", "Device Model："};
inline constexpr Bilingual kFirmwareLabel{"软件版本：", "Software Version："};

struct StatusTexts {
  std::string chinese;
  std::string english;
  bool operator==(const StatusTexts&) const = default;
};

// What the processor's reports do to the main window: the panel state, the indicators and which
// of them blink, the brightness list, the model text, the info and status lines, the mode
// interlock, and the controls that follow the link. Everything is written through the view.
//
// The reports come from whichever worker has its turn on the line, one at a time; the blinker
// runs beside them, so the blinking set has a lock of its own.
class PanelPresenter {
 public:
  PanelPresenter(ControlView& view, const LanguageFlag& language);
  PanelPresenter(const PanelPresenter&) = delete;
  PanelPresenter& operator=(const PanelPresenter&) = delete;

  PanelState& state() { return state_; }
  // A copy of what the identity reports left, consistent whatever the workers do meanwhile.
  DeviceSummary Summary() const;
  // The indicators that blink now.
  std::set<ControlId> Blinking() const;
  // The status line's last text, in the language it was written in.
  std::string StatusText() const;
  // The same text in both languages, for a face that shows its own language (the page); a text
  // written as given is the same in both.
  StatusTexts StatusInBothLanguages() const;
  // Moved on by every report that changes what the state says, and every text of the status
  // line.
  ChangeSignal& changes() { return changes_; }

  // Output resolution, brightness and mosaic mode; the first report of the run also writes the
  // model and firmware version, in the language of that moment.
  void ShowIdentity(const IdentityReport& report);
  // What a panel command the device took sets, shown as soon as its reply is read: brightness
  // and mosaic mode until the next identity report, a selected source's indicator until the
  // status that follows the command.
  void ShowCommandTaken(std::uint8_t command_byte, std::uint8_t parameter);
  // Display mode, sources, indicators, blinking and the picture description. While the
  // scheduler runs it owns the mode buttons, so the mode interlock is left alone.
  void ShowStatus(const StatusReport& report, bool timer_running);
  // The status decoder only ever shows source indicators: before the status that follows a
  // command, and when a link starts, they are all hidden.
  void HideSourceIndicators();
  // The link is lost: nothing blinks any more.
  void StopBlinking();
  // Returns true once an indicator blinks, false on `stop`: the blinker sleeps while the
  // reports show every indicator steady.
  bool WaitForBlinking(std::stop_token stop);
  // One flash of the blinking indicators: each shown, 10 ms apart; 500 ms later each hidden
  // again. A stop request cuts the sleeps short, but the indicators still go dark.
  void Blink(Clock& clock, std::stop_token stop);

  // The status line: a text in the language of the moment, or `text` as given, or the success
  // or failure text for `result` when `text` is empty.
  void ShowLinkText(const Bilingual& text);
  void ShowLinkResult(std::string_view text, TransactResult result);
  // The status line after a port could not be opened: "Open Com Port fail" and why.
  void ShowOpenFailure(OpenFailure cause);
  // The 21 panel controls together.
  void EnablePanelControls(bool on);
  // Connect disabled and Disconnect enabled while connected, the other way round when not.
  void ShowConnected(bool connected);

 private:
  class StatusDecode;
  // What the state's readers learn from the reports. The change signal moves on only when a
  // report changed it: an idle link's polls wake nobody who waits for changes.
  struct Reported {
    DeviceSummary summary;
    std::int8_t main_source = -1;
    std::int8_t second_source = -1;
    std::array<bool, 8> modes{};  // the five active modes, then the three offered
    bool operator==(const Reported&) const = default;
  };
  Reported ReportedNow() const;
  void ShowBrightness(std::uint8_t level);
  void ShowMosaicMode(std::uint8_t mode);
  void SetStatusLine(const Bilingual& text);

  ControlView& view_;
  const LanguageFlag& language_;
  PanelState state_;

  ChangeSignal changes_;
  mutable std::mutex summary_mutex_;
  DeviceSummary summary_;     // guarded by summary_mutex_
  std::string status_text_;   // guarded by summary_mutex_
  StatusTexts status_texts_;  // guarded by summary_mutex_

  // Guards the two sets and orders the blinker's and the status decoder's changes to indicators.
  mutable std::mutex blink_mutex_;
  StopWait blinking_changed_;
  std::set<ControlId> blinking_;
  // What reports have shown steady since the last flash began.
  std::set<ControlId> made_steady_;
};

}  // namespace tarvik
