// Feeds arbitrary identity and status replies to the panel presenter, one panel state
// across the whole input, and checks what the window and the blinker are left with.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <set>

#include "app/main_window_ids.h"
#include "app/panel_presenter.h"
#include "link/device_reports.h"

namespace {

using tarvik::ControlId;
using tarvik::ControlView;
using tarvik::DeviceFrame;
using tarvik::kSourceCodes;
using tarvik::Language;
using tarvik::LanguageFlag;
using tarvik::PanelPresenter;
using tarvik::PanelState;
using tarvik::SourceIndicator;
namespace ids = tarvik::main_window;

void Require(bool condition) {
  if (!condition) std::abort();
}

bool IsSourceIndicator(ControlId id) {
  for (int code = 0; code < kSourceCodes; ++code) {
    if (SourceIndicator(code) == id) return true;
  }
  return false;
}

bool IsIndicator(ControlId id) {
  static const std::set<ControlId> kIndicators{
      ids::kV1Indicator,    ids::kV2Indicator,    ids::kVgaIndicator,  ids::kDpIndicator,
      ids::kDviIndicator,   ids::kHdmiIndicator,  ids::kSdiIndicator,  ids::kCutIndicator,
      ids::kFadeIndicator,  ids::kPipIndicator,   ids::kPopIndicator,  ids::kTextIndicator,
      ids::kMode0Indicator, ids::kMode1Indicator, ids::kMode2Indicator};
  return kIndicators.contains(id);
}

// Takes the decoders' calls without drawing anything, but insists they only touch
// controls the decoders own and write the model text at most once.
class CheckingView final : public ControlView {
 public:
  void SetText(ControlId id, std::string_view) override {
    Require(id == ids::kBrightnessList || id == ids::kModelText || id == ids::kInfoLine);
    if (id == ids::kModelText) ++model_text_writes;
  }
  void Show(ControlId id, bool visible) override {
    Require(IsIndicator(id));
    Require(visible || !IsSourceIndicator(id));
  }
  void Enable(ControlId id, bool) override {
    Require(id == ids::kPipButton || id == ids::kPopButton || id == ids::kTextButton);
  }
  void SetCheck(ControlId, bool) override { Require(false); }
  void SelectItem(ControlId, int) override { Require(false); }
  bool IsChecked(ControlId) const override {
    Require(false);
    return false;
  }

  int model_text_writes = 0;
};

bool KnownSize(const PanelState& state) {
  const std::int32_t w = state.output_width;
  const std::int32_t h = state.output_height;
  return (w == 0 && h == 0) || (w == 1024 && h == 768) || (w == 1280 && h == 1024) ||
         (w == 1600 && h == 1200) || (w == 1920 && h == 1080);
}

void CheckState(const PanelState& state, const std::set<ControlId>& blink,
                const CheckingView& view) {
  Require(state.main_source >= -1 && state.main_source < kSourceCodes);
  Require(state.second_source >= -1 && state.second_source < kSourceCodes);
  Require(!state.brightness_level || *state.brightness_level >= 0);
  Require(KnownSize(state));
  Require(state.identity_shown && view.model_text_writes == 1);
  Require(!(state.cut_active && state.fade_active));
  Require(!state.text_active || !(state.cut_active || state.fade_active || state.pip_active));
  Require(!state.pop_active || state.pip_active);
  for (ControlId id : blink) {
    Require(IsSourceIndicator(id) || id == ids::kPipIndicator || id == ids::kTextIndicator);
  }
}

}  // namespace

// Each 13-byte slice is one reply (its check byte made right, as the link layer
// only passes such replies on); byte 12 of the slice picks language and timer state.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  CheckingView view;
  LanguageFlag language{Language::English};
  PanelPresenter presenter(view, language);
  std::size_t offset = 0;
  do {
    DeviceFrame reply{};
    for (std::size_t i = 0; i < tarvik::kFrameSize && offset + i < size; ++i)
      reply[i] = data[offset + i];
    const std::uint8_t options = reply[tarvik::kCheckByte];
    reply = tarvik::WithCheck(reply);
    language = (options & 1) != 0 ? Language::Chinese : Language::English;
    const bool timer_running = (options & 2) != 0;
    presenter.ShowIdentity(tarvik::ParseIdentityReply(reply));
    presenter.ShowStatus(tarvik::ParseStatusReply(reply), timer_running);
    CheckState(presenter.state(), presenter.Blinking(), view);
    offset += tarvik::kFrameSize;
  } while (offset < size);
  return 0;
}
