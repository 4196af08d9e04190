/*
 * Joins the layout files with the operations on the device. The methods first turn an address into
 * a path through Locate, then load, save or hand the layout to the device functions, and report in
 * one LayoutOutcome whose failure tells which step ended the work. A step that fails stops the
 * ones after it. The class changes no state of its own: the layouts live in the files, and each
 * call reads them afresh.
 */
#include "layouts/wall_layouts.h"

#include <system_error>

namespace tarvik {

LayoutFailure FailureOf(WallEnd end) {
  switch (end) {
    case WallEnd::kDone:
      return LayoutFailure::kNone;
    case WallEnd::kCancelled:
      return LayoutFailure::kCancelled;
    case WallEnd::kNoDevice:
      return LayoutFailure::kNoDevice;
    case WallEnd::kUnknownResolution:
      return LayoutFailure::kUnknownResolution;
    case WallEnd::kStoppedAnswering:
      return LayoutFailure::kStoppedAnswering;
  }
  // A value outside the enumeration ends up here and counts as a failure, never as success.
  return LayoutFailure::kNoDevice;
}

LayoutOutcome WallLayouts::Locate(const LayoutAddress& address) const {
  LayoutOutcome outcome;
  // A path is taken as it stands; the name rule holds for names of the store only. The name check
  // then keeps its default, which reads as no problem.
  if (!address.named()) {
    outcome.path = address.path();
    return outcome;
  }
  outcome.name = CheckLayoutName(address.name());
  if (!outcome.name) {
    outcome.failure = LayoutFailure::kNameRefused;
    return outcome;
  }
  outcome.path = store_.PathOf(address.name());
  return outcome;
}

std::vector<LayoutListing> WallLayouts::List() const {
  std::vector<LayoutListing> listings;
  // The list of names lives as long as the loop, so each name may be moved out of it, but only
  // after Load has had its copy. A file that does not load still gets its row, with the reason in
  // the outcome.
  for (std::string& name : store_.Names()) {
    LoadedLayout loaded = Load(LayoutAddress::Named(name));
    listings.push_back({std::move(name), std::move(loaded.outcome), std::move(loaded.layout)});
  }
  return listings;
}

bool WallLayouts::Exists(const LayoutAddress& address) const {
  const LayoutOutcome located = Locate(address);
  // With an error code, exists does not throw: a path that cannot be examined counts as not
  // existing, as does a refused name.
  std::error_code error;
  return located && std::filesystem::exists(located.path, error);
}

LoadedLayout WallLayouts::Load(const LayoutAddress& address) const {
  // On a failure the layout stays the empty default, so callers must look at the outcome before
  // they use it.
  LoadedLayout loaded{Locate(address), {}};
  if (!loaded.outcome) return loaded;
  LayoutLoad load = LoadLayoutFile(loaded.outcome.path);
  switch (load.fault) {
    case LayoutLoadFault::kNone:
      loaded.layout = std::move(load.layout);
      break;
    case LayoutLoadFault::kNotFound:
      loaded.outcome.failure = LayoutFailure::kNotFound;
      break;
    case LayoutLoadFault::kUnreadable:
      loaded.outcome.failure = LayoutFailure::kUnreadable;
      loaded.outcome.profile = load.profile;
      break;
    case LayoutLoadFault::kMalformed:
      loaded.outcome.failure = LayoutFailure::kMalformed;
      loaded.outcome.file = std::move(load.file);
      break;
  }
  return loaded;
}

namespace {

// The store's folder is the program's own; a folder the operator named must be there.
PrivateProfile::MissingFolders FoldersOf(const LayoutAddress& address) {
  // Save and CheckSave both ask here, so that the check made before a reading follows the same
  // folder rule as the write after it.
  return address.named() ? PrivateProfile::MissingFolders::kMake
                         : PrivateProfile::MissingFolders::kFail;
}

}  // namespace

LayoutOutcome WallLayouts::Save(const LayoutAddress& address, const WallLayout& layout) const {
  LayoutOutcome outcome = Locate(address);
  if (!outcome) return outcome;
  outcome.profile = SaveLayoutFile(outcome.path, layout, FoldersOf(address));
  if (!outcome.profile) outcome.failure = LayoutFailure::kNotWritten;
  return outcome;
}

LayoutOutcome WallLayouts::CheckSave(const LayoutAddress& address) const {
  LayoutOutcome outcome = Locate(address);
  if (!outcome) return outcome;
  outcome.profile = CheckLayoutFileWritable(outcome.path, FoldersOf(address));
  if (!outcome.profile) outcome.failure = LayoutFailure::kNotWritten;
  return outcome;
}

SavedWall WallLayouts::ReadAndSave(const Link& link, const LayoutAddress& address,
                                   std::stop_token stop, const LayoutProgressFn& progress) const {
  // A refused name, or a file that cannot be written, is said before the wall is read, not half a
  // minute later.
  SavedWall saved{CheckSave(address), {}};
  if (!saved.outcome) return saved;
  saved.read = ReadWall(link, std::move(stop), progress);
  // The end of the reading takes the place of the check's result. Only kDone leads on to Save;
  // channels that stayed silent do not prevent it by themselves. The reading stays in the result
  // even when saving fails.
  saved.outcome.failure = FailureOf(saved.read.end);
  if (saved.outcome) saved.outcome = Save(address, saved.read.layout);
  return saved;
}

RecalledLayout WallLayouts::Recall(const Link& link, const LayoutAddress& address,
                                   std::stop_token stop, const LayoutProgressFn& progress) const {
  LoadedLayout loaded = Load(address);
  RecalledLayout recalled{std::move(loaded.outcome), {}};
  if (!recalled.outcome) return recalled;
  recalled.report = PutBack(link, loaded.layout, std::move(stop), progress);
  // The report is kept beside the failure, because a put-back that was cancelled or lost the
  // device may already have sent values.
  recalled.outcome.failure = FailureOf(recalled.report.end);
  return recalled;
}

ComparedWithDevice WallLayouts::Compare(const Link& link, const LayoutAddress& address,
                                        std::stop_token stop,
                                        const LayoutProgressFn& progress) const {
  LoadedLayout loaded = Load(address);
  ComparedWithDevice compared{std::move(loaded.outcome), {}};
  if (!compared.outcome) return compared;
  compared.report = CompareWithDevice(link, loaded.layout, std::move(stop), progress);
  compared.outcome.failure = FailureOf(compared.report.end);
  return compared;
}

ComparedLayouts WallLayouts::Compare(const LayoutAddress& first,
                                     const LayoutAddress& second) const {
  const LoadedLayout a = Load(first);
  // The outcome returned is that of the layout that failed, and its path tells which one. If both
  // would fail, only the first is reported. When both load, the outcome is the first one's.
  if (!a.outcome) return {a.outcome, {}};
  const LoadedLayout b = Load(second);
  if (!b.outcome) return {b.outcome, {}};
  return {a.outcome, CompareLayouts(a.layout, b.layout)};
}

}  // namespace tarvik
