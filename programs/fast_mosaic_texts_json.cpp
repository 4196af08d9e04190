/*
 * Builds one JSON object from the dialog's text tables. Each language gets an object of its own,
 * in which a control's text is found by its id, stripped of leading spaces and stored under the
 * name listed here. Presets, output counts and out captions are added once beside them, as they do
 * not vary by language.
 */
#include "programs/fast_mosaic_texts_json.h"

#include <string>
#include <string_view>

#include "fastmosaic/detect_reply.h"
#include "fastmosaic/fast_mosaic_ids.h"
#include "fastmosaic/fast_mosaic_texts.h"
#include "fastmosaic/preview_layout.h"
#include "fastmosaic/splice_grid.h"
#include "fastmosaic/splice_texts.h"

namespace tarvik {

using nlohmann::json;
namespace ids = fast_mosaic;
namespace dialog_texts = fast_mosaic::texts;

namespace {

// The controls whose words the page shows, by the names it knows them by.
struct NamedControl {
  std::string_view name;
  ControlId id;
};
// Each name becomes a key in both language objects, so the page must change along with it. A name
// used twice, or one equal to a key set later such as "caption", would keep only the last text.
constexpr NamedControl kNamedControls[] = {
    {"mode", ids::kModeGroup},
    {"outWindow", ids::kOutWindowGroup},
    {"layout", ids::kLayoutGroup},
    {"row", ids::kRowLabel},
    {"column", ids::kColumnLabel},
    {"ok", ids::kOkButton},
    {"mosaic", ids::kMosaicGroup},
    {"resolution", ids::kResolutionGroup},
    {"autoCalculate", ids::kAutoCalculateButton},
    {"inputWidth", ids::kInputLabels[0]},
    {"inputHeight", ids::kInputLabels[1]},
    {"inputHStart", ids::kInputLabels[2]},
    {"inputVStart", ids::kInputLabels[3]},
    {"outputWidth", ids::kOutputLabels[0]},
    {"outputHeight", ids::kOutputLabels[1]},
    {"outputHStart", ids::kOutputLabels[2]},
    {"outputVStart", ids::kOutputLabels[3]},
    {"calculated", ids::kInputCalculatedHead},
    {"adjusted", ids::kInputAdjustedHead},
    {"set", ids::kInputSetButton},
    {"detect", ids::kDetectButton},
    {"exit", ids::kExitButton},
};

// Searches the table from its start; an id without an entry gives an empty text, so its key is
// still present in the JSON.
std::string_view ControlText(ControlId id, Language language) {
  for (const dialog_texts::ControlText& control : dialog_texts::kControlTexts) {
    if (control.id == id) return control.text.In(language);
  }
  return {};
}

// The Calculated head starts with the spaces that placed it in the dialog.
std::string Trimmed(std::string_view text) {
  const std::size_t first = text.find_first_not_of(' ');
  // Two leading spaces give first = 2 and the text from there on; spaces at the end stay. A text
  // of spaces only is caught here, since substr(npos) would throw.
  return first == std::string_view::npos ? std::string() : std::string(text.substr(first));
}

}  // namespace

json FastMosaicTextsJson(Resolution resolution) {
  json texts;
  for (const Language language : {Language::English, Language::Chinese}) {
    json words;
    for (const NamedControl& control : kNamedControls)
      words[std::string(control.name)] = Trimmed(ControlText(control.id, language));
    words["caption"] = std::string(dialog_texts::kCaption.In(language));
    words["detecting"] = std::string(dialog_texts::kDetecting.In(language));
    words["cellWidth"] = std::string(splice_texts::kCellWidthLabel.In(language));
    words["cellHeight"] = std::string(splice_texts::kCellHeightLabel.In(language));
    words["preview"] = dialog_texts::PreviewCaption(language, resolution);
    json input = json::array();
    json output = json::array();
    // Screens count from 0 up to the last entry of kModelOutputs, not included: if that is 4, both
    // arrays hold the captions of screens 0 to 3, and the page can index them by screen.
    for (int screen = 0; screen < kModelOutputs.back(); ++screen) {
      input.push_back(dialog_texts::SideCaption(language, WindowSide::Input, screen));
      output.push_back(dialog_texts::SideCaption(language, WindowSide::Output, screen));
    }
    words["inputCaptions"] = std::move(input);
    words["outputCaptions"] = std::move(output);
    texts[language == Language::English ? "en" : "zh"] = std::move(words);
  }
  json presets = json::array();
  for (const SplicePreset& preset : kSplicePresets) {
    // Each inner pair starts with a string, so the JSON library reads the braces as an object with
    // three keys and not as an array.
    presets.push_back(
        {{"label", preset.label}, {"rows", preset.grid.rows}, {"columns", preset.grid.columns}});
  }
  texts["presets"] = std::move(presets);
  texts["out_windows"] = kModelOutputs;
  json out = json::array();
  for (int screen = 0; screen < kModelOutputs.back(); ++screen)
    out.push_back(OutCaption(screen));
  texts["out_captions"] = std::move(out);
  return texts;
}

}  // namespace tarvik
