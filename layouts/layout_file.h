#pragma once

#include <filesystem>
#include <string>

#include "layouts/wall_layout.h"
#include "platform/private_profile.h"

namespace tarvik {

// A layout file is a settings file in the settings file's own form, so that the settings layer
// reads its windows and an operator can hold it beside Planinfo.ini:
//   [LAYOUT]    Model=<model code>  Resolution=<name, as 1920X1080>  Time=<local time read>
//   [OUTFORMAT] OutFormat=<ResolutionIndex>
//   [MODE<m>]   In<n>=<width>,<height>,<hstart>,<vstart>  Out<n>=...   as Mosaic Setup saves them
// A place the layout has not got has neither key. Everything else in a file is kept when a
// layout is written into it, and a Planinfo.ini opens as a layout of the channels it holds.

// What is wrong in a file that does not read as a layout.
enum class LayoutFileProblem : std::uint8_t {
  kNone,
  kNoLayout,       // no [LAYOUT] and no window: not a layout file
  kNotAWindow,     // an In or Out value that is not four whole numbers
  kHalfAChannel,   // an In without its Out, or an Out without its In
  kBadModel,       // Model is no number from 0 to 255
  kBadResolution,  // Resolution names no resolution, OutFormat is no number
};

struct LayoutFileFault {
  LayoutFileProblem problem = LayoutFileProblem::kNone;
  // The entry at fault, as the file has it (the key its missing partner names).
  std::string section;
  std::string key;
  std::string value;
};

struct LayoutDocumentRead {
  WallLayout layout;
  LayoutFileFault fault;  // kNone: the layout is the file's
};
LayoutDocumentRead ReadLayoutDocument(const ProfileDocument& document);

// The changes that make a file hold `layout`: every entry of the layout written in place, the
// entries of the places it has not got removed, nothing else touched.
ProfileBatch LayoutBatch(const WallLayout& layout);

enum class LayoutLoadFault : std::uint8_t {
  kNone,
  kNotFound,
  kUnreadable,  // see `profile`
  kMalformed,   // see `file`
};
struct LayoutLoad {
  LayoutLoadFault fault = LayoutLoadFault::kNone;
  ProfileResult profile;
  LayoutFileFault file;
  WallLayout layout;  // with kNone
};
LayoutLoad LoadLayoutFile(const std::filesystem::path& path);

// Writes `layout` into the file as one atomic replacement, as every change of the settings file
// is made.
ProfileResult SaveLayoutFile(const std::filesystem::path& path, const WallLayout& layout,
                             PrivateProfile::MissingFolders folders);
// Whether SaveLayoutFile could write a whole wall's file there now, asked before the wall is
// read: a read-only file, a folder that takes no file, a full disk.
ProfileResult CheckLayoutFileWritable(const std::filesystem::path& path,
                                      PrivateProfile::MissingFolders folders);

}  // namespace tarvik
