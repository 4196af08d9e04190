#pragma once

#include <filesystem>
#include <stop_token>
#include <string>
#include <vector>

#include "layouts/layout_file.h"
#include "layouts/layout_name.h"
#include "layouts/layout_store.h"
#include "layouts/wall_layout.h"
#include "layouts/wall_reading.h"
#include "layouts/wall_recall.h"
#include "link/transact.h"
#include "platform/private_profile.h"

namespace tarvik {

// Wall layouts: the windows of every output channel in every mosaic mode, kept in files, put
// back on the device and compared with it. The Wall layouts dialog and remote control come in
// here; both name layouts by name (a file of the layouts folder beside the settings file) or by
// any path.
//
// The operations on the device run on the caller's thread, which must hold the line for the
// whole call (the dialog's line, or a lease): reading a wall is 73 exchanges, some 37 s. They
// tell `progress` before every exchange, on that thread, and end early on `stop`: a cancelled
// read saves nothing, a cancelled put-back says what it sent. Nothing here switches the mosaic
// mode that runs.
//
//   WallLayouts layouts(settings_file);
//   layouts.ReadAndSave(link, LayoutAddress::Named("Stage A"), stop, progress);
//   layouts.Compare(link, LayoutAddress::Named("Stage A"), stop, progress);  // nothing sent
//   layouts.Recall(link, LayoutAddress::AtPath("/media/usb/stage-a.ini"), stop, progress);

// Where a layout is kept.
class LayoutAddress {
 public:
  // A name of the store; the name rule (layout_name.h) is applied where it is used.
  static LayoutAddress Named(std::string name) { return LayoutAddress(std::move(name), {}); }
  static LayoutAddress AtPath(std::filesystem::path path) {
    return LayoutAddress({}, std::move(path));
  }

  bool named() const { return path_.empty(); }
  const std::string& name() const { return name_; }
  const std::filesystem::path& path() const { return path_; }

 private:
  LayoutAddress(std::string name, std::filesystem::path path)
      : name_(std::move(name)), path_(std::move(path)) {}
  std::string name_;
  std::filesystem::path path_;
};

// Why an operation did not do what it was asked.
enum class LayoutFailure : std::uint8_t {
  kNone,
  kNameRefused,        // `name` says why
  kNotFound,           // no such layout or file
  kUnreadable,         // `profile` says why
  kMalformed,          // `file` says what
  kNotWritten,         // `profile` says why; nothing was changed
  kNoDevice,           // the device did not answer its identity query
  kUnknownResolution,  // the device reports a resolution without a size
  kStoppedAnswering,   // the device answered at first and then no more: see AnswerCount
  kCancelled,
};

struct LayoutOutcome {
  LayoutFailure failure = LayoutFailure::kNone;
  std::filesystem::path path;  // the file the address names, once known
  NameCheck name;
  ProfileResult profile;
  LayoutFileFault file;

  explicit operator bool() const { return failure == LayoutFailure::kNone; }
};

// A layout of the store as the list shows it.
struct LayoutListing {
  std::string name;
  LayoutOutcome outcome;  // why it cannot be opened, if it cannot
  WallLayout layout;
};

struct LoadedLayout {
  LayoutOutcome outcome;
  WallLayout layout;
};
struct SavedWall {
  LayoutOutcome outcome;
  WallRead read;  // with kNone: the layout saved, and the channels that did not answer
};
struct RecalledLayout {
  LayoutOutcome outcome;  // kNone also when some values could not be put back: see the report
  RecallReport report;
};
struct ComparedWithDevice {
  LayoutOutcome outcome;
  DeviceComparison report;
};
struct ComparedLayouts {
  LayoutOutcome outcome;
  LayoutComparison comparison;  // the first address's layout first
};

class WallLayouts {
 public:
  explicit WallLayouts(const std::filesystem::path& settings_file) : store_(settings_file) {}

  const LayoutStore& store() const { return store_; }

  // The layouts of the store, in byte order of their names.
  std::vector<LayoutListing> List() const;
  bool Exists(const LayoutAddress& address) const;

  LoadedLayout Load(const LayoutAddress& address) const;
  // Writes the layout, replacing the file atomically; the store's folder is made when missing.
  LayoutOutcome Save(const LayoutAddress& address, const WallLayout& layout) const;
  // Whether Save could write the address's file now (kNotWritten says why not), asked before
  // the wall is read rather than after; the store's folder is made.
  LayoutOutcome CheckSave(const LayoutAddress& address) const;

  // Reads the wall (every channel of the device's model in every mode) and saves it, also when
  // some channels did not answer: they are named, not in the layout, and the layout is kept as
  // one that is not complete (WallLayout::MissingChannels). Nothing is saved when the device
  // stops answering.
  SavedWall ReadAndSave(const Link& link, const LayoutAddress& address, std::stop_token stop,
                        const LayoutProgressFn& progress) const;
  RecalledLayout Recall(const Link& link, const LayoutAddress& address, std::stop_token stop,
                        const LayoutProgressFn& progress) const;
  ComparedWithDevice Compare(const Link& link, const LayoutAddress& address, std::stop_token stop,
                             const LayoutProgressFn& progress) const;
  ComparedLayouts Compare(const LayoutAddress& first, const LayoutAddress& second) const;

 private:
  // The file of the address, or the outcome that says why the name is refused.
  LayoutOutcome Locate(const LayoutAddress& address) const;

  LayoutStore store_;
};

// The failure a device operation's end makes of it.
LayoutFailure FailureOf(WallEnd end);

}  // namespace tarvik
