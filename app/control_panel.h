#pragma once

#include <atomic>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "app/language.h"
#include "app/link_session.h"
#include "app/panel_state.h"
#include "app/pending_command.h"
#include "platform/control_view.h"

namespace tarvik {

// A question the window asks with Yes and No buttons.
struct YesNoQuestion {
  std::string text;
  std::string caption;
};

// What the handlers read and write of the device link (LinkSession owns all of it).
struct PanelLinks {
  PendingCommand& pending;
  PanelState& state;
  const std::atomic<bool>& link_up;
  std::atomic<std::uint8_t>& device_id;
  const std::atomic<bool>& port_opened;
};
// Whether the source buttons' rule refuses every source now ("Not Workable").
bool SourceSwitchRefused(const PanelState& state);

// A rule the panel refuses a press by, with what the panel says (the source buttons' and the
// display modes' rules in English in both languages, as the window shows them; the others in the
// language of the moment).
struct PanelRuleText {
  std::string_view rule;
  Bilingual text;
};
// Every rule a PanelPress can be refused by.
std::span<const PanelRuleText> PanelRuleTexts();

// The handlers' part of `session`.
PanelLinks LinksOf(LinkSession& session);

// What one press did: a command stored (its receipt tells its end), a rule that refused it (its
// text is on the panel), or nothing (the link is down, or no such button or level).
struct PanelPress {
  enum class Kind { Stored, Refused, Ignored };
  Kind kind = Kind::Ignored;
  Receipt receipt;        // Stored
  std::string_view rule;  // Refused: a stable name for the rule
  std::string_view text;  // Refused: what the panel says

  static PanelPress Stored(Receipt receipt) { return {Kind::Stored, std::move(receipt), {}, {}}; }
  static PanelPress Refused(std::string_view rule, std::string_view text) {
    return {Kind::Refused, nullptr, rule, text};
  }
};

// The handlers of the main window's panel buttons and lists. None of them talks to the device:
// each checks its rules against the decoded panel state and leaves at most one command in
// PendingCommand, which the command sender sends. The panel's handlers only read atomics, store
// in the slot and post to the view, so remote control presses them from its own threads.
class ControlPanel {
 public:
  ControlPanel(PanelLinks links, ControlView& view, const LanguageFlag& language);

  // V1, V2, VGA, DP, DVI, HDMI, SDI buttons (their control ids).
  PanelPress OnSourceButton(ControlId button);
  PanelPress OnCut();
  PanelPress OnFade();
  PanelPress OnPip();
  PanelPress OnPop();
  PanelPress OnText();
  // Selection of item `index` (0..16) in the brightness list.
  PanelPress OnBrightnessSelected(int index);
  // Mode0, Mode1, Mode2 buttons (their control ids).
  PanelPress OnMosaicButton(ControlId button);
  // Device id radio "1".."6".
  void OnDeviceIdRadio(int number);
  // Selection in the device id list; `item_text` is the selected item's text ("1".."255").
  void OnDeviceIdListSelected(std::string_view item_text);
  // The id 1..255 chosen from afar: the list and the radios show it as if it had been picked.
  void ChooseDeviceId(int id);

  // Set ID: the first question, which is only a notice when the port was never opened.
  YesNoQuestion SetIdQuestion() const;
  // True when the answer to SetIdQuestion matters (the port was opened at least once).
  bool SetIdCanProceed() const;
  // The operator answered Yes: frames go to id 0 carrying the chosen id.
  Receipt ConfirmSetId();
  // Set ID answered Yes from afar, where no notice can be shown: refused with the notice's text
  // while the port was never opened.
  PanelPress OnSetIdConfirmed();

  std::uint8_t chosen_id() const { return chosen_id_; }

 private:
  PanelLinks links_;
  ControlView& view_;
  const LanguageFlag& language_;
  // Chosen on the window's thread or from afar.
  std::atomic<std::uint8_t> chosen_id_{1};
};

}  // namespace tarvik
