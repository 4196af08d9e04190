#include "app/panel_presenter.h"

#include <array>
#include <cstdio>
#include <initializer_list>
#include <string>

#include "app/link_texts.h"
#include "app/main_window_ids.h"
#include "app/port_texts.h"
#include "link/commands.h"

namespace tarvik {

namespace {

namespace ids = main_window;

constexpr std::int64_t kBlinkStepMs = 10;
constexpr std::int64_t kBlinkOnMs = 500;

// 1001 to 1007, ascending.
constexpr std::array kSourceIndicatorIds{ids::kV1Indicator, ids::kV2Indicator,  ids::kVgaIndicator,
                                         ids::kDpIndicator, ids::kDviIndicator, ids::kHdmiIndicator,
                                         ids::kSdiIndicator};

constexpr std::uint8_t ModeCode(DisplayMode mode) {
  return static_cast<std::uint8_t>(mode);
}

std::string ModelLine(std::uint8_t model, Language language) {
  const std::string_view name = ModelName(model);
  if (name.empty()) return {};
  return std::string(kModelLabel.In(language)).append(name);
}

std::string VersionLine(std::uint8_t version, Language language) {
  return "\n" + std::string(kFirmwareLabel.In(language)).append(FirmwareText(version));
}

std::string Name(std::int8_t source) {
  return std::string(SourceName(source));
}

// PIP and Text both lay a second picture over the background.
struct OverlayMode {
  ControlId indicator;
  std::array<ControlId, 4> hidden;   // the other mode indicators
  std::uint8_t StatusReport::*open;  // 1: the overlay has no source yet
  std::string_view open_text;        // after the tab, when it has none
  std::string_view label;            // after the tab, before the second source's name
};

constexpr OverlayMode kPipOverlay{
    ids::kPipIndicator,
    {ids::kCutIndicator, ids::kFadeIndicator, ids::kPopIndicator, ids::kTextIndicator},
    &StatusReport::pip_open,
    "     PIP = ?",
    "     PIP = "};
constexpr OverlayMode kTextOverlay{
    ids::kTextIndicator,
    {ids::kCutIndicator, ids::kFadeIndicator, ids::kPipIndicator, ids::kPopIndicator},
    &StatusReport::text_open,
    "      Text = ?",
    "     Text = "};

}  // namespace

// Two decimals are always written: 123 gives V1.23 and 7 gives V0.07. The longest 32-bit value
// gives V-21474836.48, 13 characters, which fits the buffer with its terminator.
std::string FirmwareText(int hundredths) {
  char number[16];
  std::snprintf(number, sizeof number, "V%.2f", hundredths / 100.0);
  return number;
}

// One status report's changes to the indicators, made while the blinker keeps off them. The
// report decides the whole blinking set anew.
class PanelPresenter::StatusDecode {
 public:
  // The lock is held for the decoder's whole life, so a flash can't slip between two changes of
  // one report. Calling Blinking() meanwhile would deadlock, as it takes the same mutex.
  explicit StatusDecode(PanelPresenter& presenter)
      : presenter_(presenter), lock_(presenter.blink_mutex_) {}

  void Show(ControlId id, bool visible) {
    presenter_.view_.Show(id, visible);
    if (visible) presenter_.made_steady_.insert(id);
  }
  void Hide(std::initializer_list<ControlId> indicators) {
    for (ControlId id : indicators)
      Show(id, false);
  }
  // Blinking points the operator at the part of the picture that is missing something.
  void Mark(ControlId indicator, bool steady) {
    if (steady) {
      Show(indicator, true);
    } else {
      blinking_.insert(indicator);
    }
  }
  void MarkSource(std::uint8_t source, std::uint8_t signal_flag) {
    if (const auto indicator = SourceIndicator(source)) {
      Mark(*indicator, signal_flag == 1);
      signals_[source] = signal_flag == 1 ? 1 : 0;
    }
  }
  void SetInfoLine(const std::string& text) { presenter_.view_.SetText(ids::kInfoLine, text); }

  // The blinking set becomes what this report marked, and the signals what it told.
  void Commit() {
    // Only the sleeping blinker waits, and only for a set that is no longer empty.
    const bool starts = presenter_.blinking_.empty() && !blinking_.empty();
    presenter_.blinking_ = std::move(blinking_);
    if (starts) presenter_.blinking_changed_.NotifyAll();
    std::lock_guard summary(presenter_.summary_mutex_);
    presenter_.summary_.source_signals = signals_;
  }

 private:
  PanelPresenter& presenter_;
  std::lock_guard<std::mutex> lock_;
  std::set<ControlId> blinking_;
  std::array<std::int8_t, kSourceCodes> signals_ = DeviceSummary{}.source_signals;
};

namespace {

// The decoder is a private class of PanelPresenter that these free functions can't name, so its
// type is deduced through auto.
void ShowOverlay(const OverlayMode& overlay, const StatusReport& report, const PanelState& state,
                 auto& decode) {
  for (ControlId id : overlay.hidden)
    decode.Show(id, false);
  // With 1 the overlay's indicator blinks and the text ends in a question mark. With 0 the
  // indicator is steady and the second source is named and marked. With another value the source
  // is named, but its indicator is not marked.
  const bool open = report.*overlay.open == 1;
  decode.Mark(overlay.indicator, !open);
  const std::string second =
      open ? std::string(overlay.open_text)
           : std::string(overlay.label) + std::string(SourceName(state.second_source));
  decode.SetInfoLine("Background = " + Name(state.main_source) + "\t" + second);
  decode.MarkSource(report.main_source, report.main_signal);
  if (report.*overlay.open == 0) decode.MarkSource(report.second_source, report.second_signal);
  decode.Commit();
}

// The Cut and Fade indicators keep showing how the picture is switched underneath.
void ShowPop(const StatusReport& report, const PanelState& state, auto& decode) {
  decode.Show(ids::kPopIndicator, true);
  // POP lights the PIP indicator too, matching its row in the interlock table, where both pip and
  // pop are true.
  decode.Show(ids::kPipIndicator, true);
  decode.Hide({ids::kTextIndicator});
  decode.MarkSource(report.main_source, report.main_signal);
  decode.MarkSource(report.second_source, report.second_signal);
  decode.SetInfoLine("Left = " + Name(state.main_source) + "\t" +
                     "     Right = " + Name(state.second_source));
  decode.Commit();
}

// One picture is on screen, so only the main source is marked and named. The state's main source
// has already been taken from this report, which lets the VGA test rely on it.
void ShowCutOrFade(const StatusReport& report, const PanelState& state, auto& decode) {
  decode.Hide({ids::kPipIndicator, ids::kPopIndicator, ids::kTextIndicator});
  // The device reports a VGA input's signal in the second picture's flag.
  const bool main_is_vga = state.main_source == static_cast<std::int8_t>(SourceCode::VGA);
  decode.MarkSource(report.main_source, main_is_vga ? report.second_signal : report.main_signal);
  const bool cut = report.display_mode == ModeCode(DisplayMode::Cut);
  decode.Show(cut ? ids::kCutIndicator : ids::kFadeIndicator, true);
  decode.Show(cut ? ids::kFadeIndicator : ids::kCutIndicator, false);
  decode.SetInfoLine("Input = " + Name(state.main_source));
  decode.Commit();
}

void ApplyModeInterlock(const StatusReport& report, PanelState& state, ControlView& view) {
  struct Row {
    bool cut, fade, pip, pop, text;
    bool pip_button, pop_button, text_button;
  };
  // Indexed by DisplayMode.
  constexpr std::array<Row, 5> kRows{{
      {true, false, false, false, false, true, false, true},
      {false, true, false, false, false, true, false, true},
      {false, false, true, false, false, true, true, false},
      {false, false, true, true, false, true, true, false},
      {false, false, false, false, true, false, false, true},
  }};
  const std::uint8_t mode = report.display_mode;
  const Row& row = kRows[mode];
  state.cut_active = row.cut;
  state.fade_active = row.fade;
  state.pip_active = row.pip;
  state.pop_active = row.pop;
  state.text_active = row.text;
  // From PIP, POP is offered only once the PIP window has a source.
  const bool pop_button =
      mode == ModeCode(DisplayMode::PIP) ? report.pip_open == 0 : row.pop_button;
  state.pip_offered = row.pip_button;
  state.pop_offered = pop_button;
  state.text_offered = row.text_button;
  view.Enable(ids::kPipButton, row.pip_button);
  view.Enable(ids::kPopButton, pop_button);
  view.Enable(ids::kTextButton, row.text_button);
}

}  // namespace

PanelPresenter::PanelPresenter(ControlView& view, const LanguageFlag& language)
    : view_(view), language_(language) {}

// Returns a copy, so that Blink can walk the set and sleep between indicators without holding the
// lock.
std::set<ControlId> PanelPresenter::Blinking() const {
  std::lock_guard lock(blink_mutex_);
  return blinking_;
}

DeviceSummary PanelPresenter::Summary() const {
  std::lock_guard lock(summary_mutex_);
  return summary_;
}

PanelPresenter::Reported PanelPresenter::ReportedNow() const {
  return {Summary(),
          state_.main_source,
          state_.second_source,
          {state_.cut_active, state_.fade_active, state_.pip_active, state_.pop_active,
           state_.text_active, state_.pip_offered, state_.pop_offered, state_.text_offered}};
}

void PanelPresenter::ShowIdentity(const IdentityReport& report) {
  const Reported before = ReportedNow();
  state_.resolution_index = report.resolution_code;
  if (const std::optional<CodedResolution> resolution = ResolutionOfCode(report.resolution_code)) {
    state_.resolution_index = resolution->index;
    state_.output_width = resolution->width;
    state_.output_height = resolution->height;
  }
  ShowBrightness(report.brightness_level);
  ShowMosaicMode(report.mosaic_mode);
  if (!state_.identity_shown) {
    const Language language = language_;
    state_.model_code = report.model_code;
    view_.SetText(ids::kModelText,
                  ModelLine(report.model_code, language) + VersionLine(report.version, language));
    state_.identity_shown = true;
  }
  {
    std::lock_guard lock(summary_mutex_);
    summary_.resolution_index = state_.resolution_index;
    summary_.output_width = state_.output_width;
    summary_.output_height = state_.output_height;
    summary_.model_code = state_.model_code;
    summary_.firmware_version = report.version;
  }
  if (ReportedNow() != before) changes_.Notify();
}

void PanelPresenter::ShowBrightness(std::uint8_t level) {
  // Rewriting the list's text on every poll would fight the operator's editing of it.
  if (state_.brightness_level != level) {
    view_.SetText(ids::kBrightnessList, std::to_string(level));
    state_.brightness_level = static_cast<std::int8_t>(level);
  }
  std::lock_guard lock(summary_mutex_);
  summary_.brightness_level = level;
}

void PanelPresenter::ShowMosaicMode(std::uint8_t mode) {
  state_.mosaic_mode = mode;
  constexpr std::array kMosaicIndicators{ids::kMode0Indicator, ids::kMode1Indicator,
                                         ids::kMode2Indicator};
  if (mode < kMosaicIndicators.size()) {
    view_.Show(kMosaicIndicators[mode], true);
    for (std::size_t other = 0; other < kMosaicIndicators.size(); ++other) {
      if (other != mode) view_.Show(kMosaicIndicators[other], false);
    }
  }
  std::lock_guard lock(summary_mutex_);
  summary_.mosaic_mode = mode;
}

// Brightness and mosaic mode are reported only by the identity, up to two seconds later: until
// then the panel would show the old value, and an encoder's display would jump back to it. The
// next identity report confirms or corrects what is shown here. A selected source's indicator
// is lit half a second before the status that follows the command, which then decides whether
// it stays steady or blinks, and what else is lit.
void PanelPresenter::ShowCommandTaken(std::uint8_t command_byte, std::uint8_t parameter) {
  const Reported before = ReportedNow();
  if (command_byte == command::kSetBrightness) {
    ShowBrightness(static_cast<std::uint8_t>(parameter / 2));
  } else if (const std::optional<int> mode = MosaicModeOfByte(command_byte)) {
    ShowMosaicMode(static_cast<std::uint8_t>(*mode));
  } else if (const std::optional<SourceCode> source = SourceOfByte(command_byte)) {
    // Lit as a report shows it steady: a flash under way leaves it lit.
    StatusDecode(*this).Show(*SourceIndicator(static_cast<int>(*source)), true);
  }
  if (ReportedNow() != before) changes_.Notify();
}

void PanelPresenter::ShowStatus(const StatusReport& report, bool timer_running) {
  // Told once the indicators below are set too.
  struct NotifyIfChanged {
    PanelPresenter& presenter;
    const Reported before = presenter.ReportedNow();
    ~NotifyIfChanged() {
      if (presenter.ReportedNow() != before) presenter.changes_.Notify();
    }
  } notify{*this};
  const std::uint8_t mode = report.display_mode;
  state_.display_mode_code = mode;
  {
    std::lock_guard lock(summary_mutex_);
    summary_.display_mode = mode;
  }
  if (!timer_running && mode <= ModeCode(DisplayMode::Text)) {
    ApplyModeInterlock(report, state_, view_);
  }
  if (report.main_source < kSourceCodes) {
    state_.main_source = static_cast<std::int8_t>(report.main_source);
  }
  if (report.second_source < kSourceCodes) {
    state_.second_source = static_cast<std::int8_t>(report.second_source);
  }
  // Any other mode code changes nothing further.
  if (mode > ModeCode(DisplayMode::Text)) return;
  StatusDecode decode(*this);
  switch (static_cast<DisplayMode>(mode)) {
    case DisplayMode::PIP:
      ShowOverlay(kPipOverlay, report, state_, decode);
      break;
    case DisplayMode::POP:
      ShowPop(report, state_, decode);
      break;
    case DisplayMode::Text:
      ShowOverlay(kTextOverlay, report, state_, decode);
      break;
    case DisplayMode::Cut:
    case DisplayMode::Fade:
      ShowCutOrFade(report, state_, decode);
      break;
  }
}

// The blinking set is left alone, so a source still in it lights again at the next flash unless a
// status replaces the set first.
void PanelPresenter::HideSourceIndicators() {
  for (ControlId id : kSourceIndicatorIds)
    view_.Show(id, false);
}

// A decoder that has marked nothing commits an empty set. An indicator lit by a flash under way
// still goes dark when that flash ends, unless a report has shown it steady.
void PanelPresenter::StopBlinking() {
  StatusDecode(*this).Commit();
}

bool PanelPresenter::WaitForBlinking(std::stop_token stop) {
  std::unique_lock lock(blink_mutex_);
  return blinking_changed_.Wait(lock, stop, [this] { return !blinking_.empty(); }) &&
         !stop.stop_requested();
}

// A report may come at any moment of a flash. What it shows steady stays shown; an indicator
// that stopped blinking otherwise goes dark with the others, as if the report had come after
// the flash.
void PanelPresenter::Blink(Clock& clock, std::stop_token stop) {
  std::set<ControlId> lit;
  {
    std::lock_guard lock(blink_mutex_);
    // Only what is shown steady from here on matters to this flash; older entries would keep an
    // indicator lit that ought to go dark.
    made_steady_.clear();
  }
  for (ControlId id : Blinking()) {
    {
      std::lock_guard lock(blink_mutex_);
      // The loop walks a copy, and a report may have changed the set during the last sleep, so
      // membership is tested again under the lock.
      if (blinking_.contains(id)) {
        view_.Show(id, true);
        lit.insert(id);
      }
    }
    clock.SleepFor(kBlinkStepMs, stop);
  }
  clock.SleepFor(kBlinkOnMs, stop);
  // Takes in indicators that began blinking during the flash as well as those it lit, including
  // any that have since left the set.
  std::set<ControlId> dark = Blinking();
  dark.insert(lit.begin(), lit.end());
  for (ControlId id : dark) {
    {
      std::lock_guard lock(blink_mutex_);
      // Say VGA and SDI were lit and a report then shows VGA steady and drops SDI. VGA is in
      // made_steady_ and stays lit; SDI is in neither set and is hidden. An indicator still
      // blinking is hidden in any case.
      if (blinking_.contains(id) || (lit.contains(id) && !made_steady_.contains(id))) {
        view_.Show(id, false);
      }
    }
    clock.SleepFor(kBlinkStepMs, stop);
  }
}

void PanelPresenter::ShowLinkText(const Bilingual& text) {
  SetStatusLine(text);
}

void PanelPresenter::ShowOpenFailure(OpenFailure cause) {
  const std::string chinese = port_texts::OpenPortFailedText(cause, Language::Chinese);
  const std::string english = port_texts::OpenPortFailedText(cause, Language::English);
  SetStatusLine({chinese, english});
}

void PanelPresenter::SetStatusLine(const Bilingual& text) {
  const std::string_view shown = text.In(language_);
  view_.SetText(ids::kStatusLine, shown);
  {
    std::lock_guard lock(summary_mutex_);
    status_text_ = shown;
    status_texts_ = {std::string(text.chinese), std::string(text.english)};
  }
  changes_.Notify();
}

std::string PanelPresenter::StatusText() const {
  std::lock_guard lock(summary_mutex_);
  return status_text_;
}

StatusTexts PanelPresenter::StatusInBothLanguages() const {
  std::lock_guard lock(summary_mutex_);
  return status_texts_;
}

void PanelPresenter::ShowLinkResult(std::string_view text, TransactResult result) {
  if (text.empty()) {
    // 255 (not written) is -1 as a signed byte: a failure like no reply.
    const bool replied = static_cast<std::int8_t>(result) > 0;
    return SetStatusLine(replied ? link_texts::kCommandSucceeded : link_texts::kCommandFailed);
  }
  SetStatusLine({text, text});
}

void PanelPresenter::EnablePanelControls(bool on) {
  for (ControlId id : ids::kPanelControls)
    view_.Enable(id, on);
}

void PanelPresenter::ShowConnected(bool connected) {
  view_.Enable(ids::kDisconnectButton, connected);
  view_.Enable(ids::kConnectButton, !connected);
  changes_.Notify();
}

}  // namespace tarvik
