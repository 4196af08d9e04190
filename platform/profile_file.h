#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "platform/private_profile.h"

namespace tarvik {

// What the settings file asks of the system's files: each system's own calls in
// platform/linux/, platform/windows/.

enum class ReadStatus { kRead, kMissing, kFailed };

struct FileText {
  ReadStatus status = ReadStatus::kMissing;
  ProfileFault fault = ProfileFault::kNone;  // with kFailed
  std::string bytes;
};

// The whole of a regular file of at most kMaxProfileBytes. The name is looked at before it is
// opened: opening a FIFO would wait for a writer, opening a serial device would raise its lines.
FileText ReadWholeFile(const std::filesystem::path& path);

// The operator's "read-only" on the file, which a replacement through a new file beside it would
// pass by. True for a file that is not there.
bool Writable(const std::filesystem::path& path);

// Replaces the file `target` with `content` whole or not at all: a new file beside it, written
// and flushed to the disk, then put in its place; another program sees the old file or the new
// one. On Linux the new file keeps the old one's permissions. A new file left by a program
// killed while writing is removed by the next writer.
bool ReplaceFileContent(const std::filesystem::path& target, std::string_view content);

// Whether a new file of `bytes` bytes can be written and flushed beside `target` (a read-only
// folder, a full disk say no), asked before work whose end is such a file; the trial file is
// removed again, named as a killed writer's new file would be.
bool FolderTakesFile(const std::filesystem::path& target, std::size_t bytes);

// Appends `text` to the regular file `path`, made when it is not there, flushed to the disk.
bool AppendToFile(const std::filesystem::path& path, std::string_view text);

}  // namespace tarvik
