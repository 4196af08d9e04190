/*
 * Judges each press on the panel and turns an accepted one into a command in the pending slot. A
 * handler finds the button or level, checks the link or the panel state where its rules need that,
 * and returns a PanelPress holding the receipt, the refusing rule, or nothing. The state is
 * reached through references into the link session, so each check sees the values of that moment.
 * The chosen device id is kept apart from the id frames go to, because Set ID puts 0 in the latter
 * while it sends the former.
 */
#include "app/control_panel.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <iterator>
#include <optional>
#include <string>

#include "app/language_texts.h"
#include "app/main_window_ids.h"
#include "app/main_window_texts.h"
#include "link/commands.h"

namespace tarvik {

namespace {

namespace ids = main_window;

// The same constants feed the lines of the window and the rule table below, so the two cannot
// drift apart.
constexpr std::string_view kNotWorkable = "Not Workable";
constexpr std::string_view kExitTextFirst = "Please Exit Text Firstly.";
constexpr std::string_view kEnterPipFirst = "Please Enter  PIP Firstly.";
constexpr std::string_view kExitPipFirst = "Please Exit  PIP Firstly.";
constexpr std::string_view kExitPopFirst = "Please Exit  POP Firstly.";
constexpr std::string_view kInputPrefix = "Input = ";

struct SourceButton {
  ControlId button;
  SourceCode source;
};
constexpr SourceButton kSourceButtons[] = {
    {ids::kV1Button, SourceCode::V1},   {ids::kV2Button, SourceCode::V2},
    {ids::kVgaButton, SourceCode::VGA}, {ids::kDpButton, SourceCode::DP},
    {ids::kDviButton, SourceCode::DVI}, {ids::kHdmiButton, SourceCode::HDMI},
    {ids::kSdiButton, SourceCode::SDI},
};

// The position is the mode number that OnMosaicButton sends, so the order matters here, unlike in
// kSourceButtons, where each row names its source.
constexpr std::array kMosaicButtons{ids::kMode0Button, ids::kMode1Button, ids::kMode2Button};

constexpr int kDeviceIdRadios = 6;
constexpr int kLargestDeviceId = 255;

// Inputs that share a group cannot be shown side by side. Codes without a group form one group
// of their own.
enum class SourceGroup { A, B, C, D, None };
// Indexed by the number of the source code, so the order must follow SourceCode. An entry left out
// at the end would become zero, which is group A and not None.
constexpr std::array<SourceGroup, kSourceCodes> kSourceGroups{
    SourceGroup::A, SourceGroup::A, SourceGroup::C, SourceGroup::None,
    SourceGroup::B, SourceGroup::C, SourceGroup::C, SourceGroup::D,
};

// The range check keeps a code outside the table from indexing past it; such a code counts as
// None.
constexpr SourceGroup GroupOf(int code) {
  return code >= 0 && code < kSourceCodes ? kSourceGroups[code] : SourceGroup::None;
}

}  // namespace

// While two pictures are shown (or nothing is known yet), the device cannot switch to any
// source as long as the two current ones are different inputs of one group.
bool SourceSwitchRefused(const PanelState& state) {
  if (state.cut_active || state.fade_active) return false;
  const int main_source = state.main_source;
  const int second_source = state.second_source;
  // Codes 0 and 1 are both in A and differ, so they refuse; 0 and 2 (A and C) do not, nor does 0
  // with itself. Codes 3 and -1 both come to None and refuse as well.
  return GroupOf(main_source) == GroupOf(second_source) && main_source != second_source;
}

namespace {

PanelCommand DisplayModeCommand(DisplayMode mode) {
  return {command::kSetDisplayMode, static_cast<std::uint8_t>(mode)};
}

// Cut and Fade end PIP, POP and Text at once, so the next press of those buttons is judged as the
// device will be, not as the last status left it.
PanelPress SwitchToSinglePicture(const PanelLinks& links, ControlView& view, DisplayMode mode) {
  // Tested before the flags are touched: with the link down nothing will be sent, so the state
  // must stay as it was.
  if (!links.link_up) return {};
  PanelState& state = links.state;
  // After this OnText is no longer refused for PIP or POP, and OnPop is refused until pip_active
  // is set again. cut_active and fade_active are left alone, so SourceSwitchRefused goes on
  // judging by their last values.
  state.pip_active = false;
  state.pop_active = false;
  state.text_active = false;
  Receipt receipt = links.pending.Set(DisplayModeCommand(mode));
  const int main_source = state.main_source;
  view.SetText(ids::kInfoLine, std::string(kInputPrefix) + std::string(SourceName(main_source)));
  return PanelPress::Stored(std::move(receipt));
}

// Names of the rules, for whoever presses from afar.
constexpr std::string_view kSourceRule = "not-workable";
constexpr std::string_view kExitTextRule = "exit-text-first";
constexpr std::string_view kEnterPipRule = "enter-pip-first";
constexpr std::string_view kExitPipRule = "exit-pip-first";
constexpr std::string_view kExitPopRule = "exit-pop-first";
constexpr std::string_view kModeInterlockRule = "mode-interlock";
constexpr std::string_view kPortClosedRule = "port-closed";
// The window greys POP out for this rule and has no text of its own for it.
constexpr Bilingual kPopNotOfferedText{"POP 要等画中画窗口有信号",
                                       "POP waits for the PIP window to show a source"};

// PanelRuleTexts promises every rule, so a new rule passed to PanelPress::Refused needs a row here
// too.
constexpr PanelRuleText kRuleTexts[] = {
    {kSourceRule, {kNotWorkable, kNotWorkable}},
    {kExitTextRule, {kExitTextFirst, kExitTextFirst}},
    {kEnterPipRule, {kEnterPipFirst, kEnterPipFirst}},
    {kExitPipRule, {kExitPipFirst, kExitPipFirst}},
    {kExitPopRule, {kExitPopFirst, kExitPopFirst}},
    {kModeInterlockRule, kPopNotOfferedText},
    {kPortClosedRule, texts::kSetIdPortClosed},
};

// The rule's text on the line it belongs to.
PanelPress Refuse(ControlView& view, ControlId line, std::string_view rule, std::string_view text) {
  view.SetText(line, text);
  // The press keeps only views of rule and text, so both must outlive it; the callers here pass
  // constants.
  return PanelPress::Refused(rule, text);
}

// Takes the whole text or nothing: "7" gives 7, while "", "7 ", "+7", "0" and "256" give none. The
// upper limit also keeps the callers' casts to one byte exact.
std::optional<int> DeviceIdOfItem(std::string_view item_text) {
  int value = 0;
  const char* end = item_text.data() + item_text.size();
  const auto [stop, error] = std::from_chars(item_text.data(), end, value);
  if (error != std::errc{} || stop != end || value < 1 || value > kLargestDeviceId) {
    return std::nullopt;
  }
  return value;
}

}  // namespace

std::span<const PanelRuleText> PanelRuleTexts() {
  return kRuleTexts;
}

// The result holds references, not copies, so the session must outlive any panel built from it.
PanelLinks LinksOf(LinkSession& session) {
  return {session.pending(), session.panel_state(), session.link_up(), session.device_id(),
          session.port_opened()};
}

// chosen_id_ starts at 1 whatever id the links hold; a radio or list selection has to bring the
// two together.
ControlPanel::ControlPanel(PanelLinks links, ControlView& view, const LanguageFlag& language)
    : links_(links), view_(view), language_(language) {}

PanelPress ControlPanel::OnSourceButton(ControlId button) {
  const auto* found = std::find_if(std::begin(kSourceButtons), std::end(kSourceButtons),
                                   [button](const SourceButton& b) { return b.button == button; });
  if (found == std::end(kSourceButtons)) return {};
  if (SourceSwitchRefused(links_.state)) {
    // A refused V1 writes on the status line, the other six sources on the info line.
    return Refuse(view_, found->source == SourceCode::V1 ? ids::kStatusLine : ids::kInfoLine,
                  kSourceRule, kNotWorkable);
  }
  // The source is already part of the command byte, so the value beside it is 0. link_up is not
  // consulted here, unlike for the display modes.
  return PanelPress::Stored(links_.pending.Set({SelectSourceByte(found->source), 0}));
}

PanelPress ControlPanel::OnCut() {
  return SwitchToSinglePicture(links_, view_, DisplayMode::Cut);
}

PanelPress ControlPanel::OnFade() {
  return SwitchToSinglePicture(links_, view_, DisplayMode::Fade);
}

PanelPress ControlPanel::OnPip() {
  if (!links_.link_up) return {};
  // Only Text stands in the way of PIP; an active POP does not.
  if (links_.state.text_active) return Refuse(view_, ids::kInfoLine, kExitTextRule, kExitTextFirst);
  return PanelPress::Stored(links_.pending.Set(DisplayModeCommand(DisplayMode::PIP)));
}

PanelPress ControlPanel::OnPop() {
  if (!links_.link_up) return {};
  if (!links_.state.pip_active) {
    return Refuse(view_, ids::kInfoLine, kEnterPipRule, kEnterPipFirst);
  }
  // Reached only with PIP active, so without PIP the press is told to enter it first, whatever
  // pop_offered says.
  if (!links_.state.pop_offered) {
    return PanelPress::Refused(kModeInterlockRule, kPopNotOfferedText.In(language_));
  }
  return PanelPress::Stored(links_.pending.Set(DisplayModeCommand(DisplayMode::POP)));
}

PanelPress ControlPanel::OnText() {
  if (!links_.link_up) return {};
  // PIP is tested before POP, so when both are active the text asks to leave PIP.
  if (links_.state.pip_active) return Refuse(view_, ids::kInfoLine, kExitPipRule, kExitPipFirst);
  if (links_.state.pop_active) return Refuse(view_, ids::kInfoLine, kExitPopRule, kExitPopFirst);
  return PanelPress::Stored(links_.pending.Set(DisplayModeCommand(DisplayMode::Text)));
}

PanelPress ControlPanel::OnBrightnessSelected(int index) {
  // A list that lost its selection reports -1.
  if (index < 0 || index >= kBrightnessLevels) return {};
  // Levels go out in steps of 2: item 0 sends 0, item 5 sends 10 and item 16 sends 32.
  return PanelPress::Stored(
      links_.pending.Set({command::kSetBrightness, static_cast<std::uint8_t>(index * 2)}));
}

PanelPress ControlPanel::OnMosaicButton(ControlId button) {
  const auto* found = std::find(kMosaicButtons.begin(), kMosaicButtons.end(), button);
  if (found == kMosaicButtons.end()) return {};
  const int mode = static_cast<int>(found - kMosaicButtons.begin());
  return PanelPress::Stored(links_.pending.Set({SetMosaicModeByte(mode), 0}));
}

void ControlPanel::OnDeviceIdRadio(int number) {
  if (number < 1 || number > kDeviceIdRadios) return;
  // Assigning to an atomic returns the value assigned, not a second read, so both ids get this
  // number even if another thread writes chosen_id_ in between.
  links_.device_id = chosen_id_ = static_cast<std::uint8_t>(number);
  view_.SelectItem(ids::kDeviceIdList, number - 1);
}

void ControlPanel::ChooseDeviceId(int id) {
  if (id < 1 || id > kLargestDeviceId) return;
  view_.SelectItem(ids::kDeviceIdList, id - 1);
  // Goes through the list's own handler so that the id and the radios change by the same code as
  // for a pick by hand. That handler does not move the list, hence the SelectItem before it.
  OnDeviceIdListSelected(std::to_string(id));
}

void ControlPanel::OnDeviceIdListSelected(std::string_view item_text) {
  const std::optional<int> id = DeviceIdOfItem(item_text);
  if (!id) return;
  links_.device_id = chosen_id_ = static_cast<std::uint8_t>(*id);
  // All six are cleared first because an id above 6 has no radio. The radios' control ids must be
  // consecutive: number 3 is kDeviceIdRadio1 + 2.
  for (int number = 1; number <= kDeviceIdRadios; ++number) {
    view_.SetCheck(ids::kDeviceIdRadio1 + number - 1, false);
  }
  if (*id <= kDeviceIdRadios) view_.SetCheck(ids::kDeviceIdRadio1 + *id - 1, true);
}

YesNoQuestion ControlPanel::SetIdQuestion() const {
  const Language language = language_;
  const std::string_view caption = texts::kSetIdCaption.In(language);
  const std::string_view text =
      SetIdCanProceed() ? texts::kSetIdQuestion.In(language) : texts::kSetIdPortClosed.In(language);
  return {std::string(text), std::string(caption)};
}

bool ControlPanel::SetIdCanProceed() const {
  // Asks whether the port was opened, not whether the link is up, so an id can be set while the
  // link is down.
  return links_.port_opened;
}

// Does not check SetIdCanProceed itself; that is up to the caller, as OnSetIdConfirmed does.
Receipt ControlPanel::ConfirmSetId() {
  // The device takes a new id only from a frame addressed to id 0; its '#' reply names the id
  // the link uses from then on.
  links_.device_id = 0;
  // The address is 0 before the command is stored, so a sender that takes it at once does not use
  // the old id. chosen_id_ still holds the number picked.
  return links_.pending.Set({command::kSetDeviceId, chosen_id_});
}

PanelPress ControlPanel::OnSetIdConfirmed() {
  if (!SetIdCanProceed()) {
    return PanelPress::Refused(kPortClosedRule, texts::kSetIdPortClosed.In(language_));
  }
  return PanelPress::Stored(ConfirmSetId());
}

}  // namespace tarvik
