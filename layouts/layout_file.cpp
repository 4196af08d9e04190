#include "layouts/layout_file.h"

#include <array>
#include <charconv>
#include <optional>
#include <system_error>

#include "mosaic/geometry_settings.h"
#include "mosaic/window_geometry.h"

namespace tarvik {
namespace {

constexpr std::string_view kLayoutSection = "LAYOUT";
constexpr std::string_view kModelKey = "Model";
constexpr std::string_view kLayoutResolutionKey = "Resolution";
constexpr std::string_view kTimeKey = "Time";
constexpr int kLargestModelCode = 255;

// The result is a view into the caller's text. Text of blanks alone must return early, because
// substr would throw on npos.
std::string_view Trimmed(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// A whole number and nothing else, blanks around it aside. Stricter than the settings layer,
// which takes "12px" as 12: a layout that is put back must say exactly what it means.
std::optional<std::int32_t> WholeNumber(std::string_view text) {
  text = Trimmed(text);
  std::int32_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // An `end` short of the text means characters were left over, as in "12 4"; a number beyond 32
  // bits sets `error`. A minus sign is taken, a plus sign is not.
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
    return std::nullopt;
  }
  return value;
}

std::optional<WindowGeometry> WindowOf(std::string_view value) {
  std::array<std::int32_t, 4> numbers{};
  for (std::size_t k = 0; k < numbers.size(); ++k) {
    const std::size_t comma = value.find(',');
    const bool last = k + 1 == numbers.size();
    // Each number but the last needs a comma after it and the last must have none: "1,2,3" fails
    // at k = 2, "1,2,3,4," at k = 3. For the last number substr(0, npos) then takes all that
    // remains.
    if (last != (comma == std::string_view::npos)) return std::nullopt;
    const std::optional<std::int32_t> number = WholeNumber(value.substr(0, comma));
    if (!number) return std::nullopt;
    numbers[k] = *number;
    if (!last) value.remove_prefix(comma + 1);
  }
  return WindowGeometry{numbers[0], numbers[1], numbers[2], numbers[3]};
}

std::optional<int> ResolutionIndexOf(std::string_view name) {
  name = Trimmed(name);
  for (int index = 0; index < static_cast<int>(kResolutions.size()); ++index) {
    const std::string_view known = kResolutions[static_cast<std::size_t>(index)].name;
    // Equal sizes are required first, which keeps name[k] in range in the loop below.
    bool same = known.size() == name.size();
    // "1920x1080" is the same resolution as "1920X1080".
    for (std::size_t k = 0; same && k < known.size(); ++k)
      same = known[k] == name[k] || (known[k] == 'X' && name[k] == 'x');
    if (same) return index;
  }
  return std::nullopt;
}

// Reads one document once. It keeps a reference, so the document must outlive it; a step that
// returns false has already put the reason in fault_.
class DocumentReader {
 public:
  explicit DocumentReader(const ProfileDocument& document) : document_(document) {}

  LayoutDocumentRead Read() {
    LayoutDocumentRead read;
    WallLayout& layout = read.layout;
    if (!ReadHeader(layout) || !ReadWindows(layout)) {
      read.fault = fault_;
      return read;
    }
    // ReadHeader has set has_header_ by now. A [LAYOUT] section without windows is accepted as an
    // empty layout.
    if (!has_header_ && layout.Places().empty()) {
      read.fault.problem = LayoutFileProblem::kNoLayout;
    }
    return read;
  }

 private:
  bool Fail(LayoutFileProblem problem, std::string_view section, std::string_view key,
            std::string_view value) {
    fault_ = {problem, std::string(section), std::string(key), std::string(value)};
    return false;
  }

  bool ReadHeader(WallLayout& layout) {
    has_header_ = !document_.LinesOf(kLayoutSection).empty();
    if (const auto model = document_.Get(kLayoutSection, kModelKey)) {
      const std::optional<std::int32_t> code = WholeNumber(*model);
      if (!code || *code < 0 || *code > kLargestModelCode) {
        return Fail(LayoutFileProblem::kBadModel, kLayoutSection, kModelKey, *model);
      }
      layout.model_code = *code;
    }
    layout.read_at = document_.Get(kLayoutSection, kTimeKey).value_or("");
    // A NUL or a lone CR could not be written back: such a time is not known.
    if (layout.read_at.find_first_of(std::string_view("\r\0", 2)) != std::string::npos) {
      layout.read_at.clear();
    }
    // The layout's own entry first; a Planinfo.ini has only the settings layer's.
    if (const auto name = document_.Get(kLayoutSection, kLayoutResolutionKey)) {
      // A Resolution that names nothing is a fault even when OutFormat holds a usable number: the
      // fallback is for a missing key only.
      const std::optional<int> index = ResolutionIndexOf(*name);
      if (!index)
        return Fail(LayoutFileProblem::kBadResolution, kLayoutSection, kLayoutResolutionKey, *name);
      layout.resolution_index = *index;
    } else if (const auto saved = document_.Get(kResolutionSection, kResolutionKey)) {
      const std::optional<std::int32_t> index = WholeNumber(*saved);
      if (!index) {
        return Fail(LayoutFileProblem::kBadResolution, kResolutionSection, kResolutionKey, *saved);
      }
      // A Planinfo.ini may hold any number there; only 0 to 3 name a resolution.
      layout.resolution_index = ResolutionName(*index).empty() ? -1 : *index;
    }
    return true;
  }

  bool ReadWindows(WallLayout& layout) {
    for (int mode = 0; mode < kLayoutModes; ++mode) {
      const std::string section = ModeSection(mode);
      for (int channel = 1; channel <= kMosaicSetupChannels; ++channel) {
        const std::string in_key = InputKey(channel);
        const std::string out_key = OutputKey(channel);
        const std::optional<std::string> in = document_.Get(section, in_key);
        const std::optional<std::string> out = document_.Get(section, out_key);
        // With neither key the place stays empty. Past this line one missing key means half a
        // channel, and the fault names the absent key with an empty value.
        if (!in && !out) continue;
        if (!in) return Fail(LayoutFileProblem::kHalfAChannel, section, in_key, "");
        if (!out) return Fail(LayoutFileProblem::kHalfAChannel, section, out_key, "");
        const std::optional<WindowGeometry> input = WindowOf(*in);
        if (!input) return Fail(LayoutFileProblem::kNotAWindow, section, in_key, *in);
        const std::optional<WindowGeometry> output = WindowOf(*out);
        if (!output) return Fail(LayoutFileProblem::kNotAWindow, section, out_key, *out);
        layout.At({mode, channel}) = ChannelGeometry{*input, *output};
      }
    }
    return true;
  }

  const ProfileDocument& document_;
  bool has_header_ = false;
  LayoutFileFault fault_;
};

}  // namespace

LayoutDocumentRead ReadLayoutDocument(const ProfileDocument& document) {
  return DocumentReader(document).Read();
}

ProfileBatch LayoutBatch(const WallLayout& layout) {
  ProfileBatch batch;
  batch.Write(kLayoutSection, kModelKey, std::to_string(layout.model_code));
  const std::string_view resolution = ResolutionName(layout.resolution_index);
  if (resolution.empty()) {
    // Both keys must go: with only Resolution deleted, the reader would fall back to an old
    // OutFormat and report a resolution this layout does not have.
    batch.DeleteKey(kLayoutSection, kLayoutResolutionKey)
        .DeleteKey(kResolutionSection, kResolutionKey);
  } else {
    batch.Write(kLayoutSection, kLayoutResolutionKey, resolution)
        .Write(kResolutionSection, kResolutionKey, std::to_string(layout.resolution_index));
  }
  batch.Write(kLayoutSection, kTimeKey, layout.read_at);
  for (int mode = 0; mode < kLayoutModes; ++mode) {
    const std::string section = ModeSection(mode);
    for (int channel = 1; channel <= kMosaicSetupChannels; ++channel) {
      if (const std::optional<ChannelGeometry>& windows = layout.At({mode, channel})) {
        batch.Write(section, InputKey(channel), WindowValue(windows->input))
            .Write(section, OutputKey(channel), WindowValue(windows->output));
      } else {
        // Without the deletions, windows from an earlier layout in the same file would be read
        // back as part of this one. The two keys go together, since one left alone makes the file
        // malformed.
        batch.DeleteKey(section, InputKey(channel)).DeleteKey(section, OutputKey(channel));
      }
    }
  }
  return batch;
}

LayoutLoad LoadLayoutFile(const std::filesystem::path& path) {
  LayoutLoad load;
  std::error_code error;
  // Asked first so that a missing file has its own fault. A path that cannot be examined also
  // gives false here and counts as not found.
  if (!std::filesystem::exists(path, error)) {
    load.fault = LayoutLoadFault::kNotFound;
    return load;
  }
  const ProfileRead read = PrivateProfile(path).Load();
  if (!read.result) {
    load.fault = LayoutLoadFault::kUnreadable;
    load.profile = read.result;
    return load;
  }
  LayoutDocumentRead layout = ReadLayoutDocument(read.document);
  // On a fault the layout may be partly filled, so it is dropped and load.layout stays empty.
  if (layout.fault.problem != LayoutFileProblem::kNone) {
    load.fault = LayoutLoadFault::kMalformed;
    load.file = std::move(layout.fault);
    return load;
  }
  load.layout = std::move(layout.layout);
  return load;
}

ProfileResult CheckLayoutFileWritable(const std::filesystem::path& path,
                                      PrivateProfile::MissingFolders folders) {
  // Twelve channels in three modes take some 2.5 KB; the file may hold more besides.
  constexpr std::size_t kWholeWallBytes = 8 * 1024;
  return PrivateProfile(path, folders).CheckWritable(kWholeWallBytes);
}

ProfileResult SaveLayoutFile(const std::filesystem::path& path, const WallLayout& layout,
                             PrivateProfile::MissingFolders folders) {
  return PrivateProfile(path, folders).Apply(LayoutBatch(layout));
}

}  // namespace tarvik
