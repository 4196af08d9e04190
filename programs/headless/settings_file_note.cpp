/*
 * Builds the start-up line from two checks, whether the file exists and whether it can be written;
 * a write problem overrides the other endings.
 */
#include "programs/headless/settings_file_note.h"

#include <system_error>

#include "app/settings_file.h"

namespace tarvik {

std::string SettingsFileNote(const std::filesystem::path& path) {
  std::error_code error;
  // With an error code this does not throw: a path that cannot be examined counts as not there.
  const bool there = std::filesystem::exists(path, error);
  std::string note = "settings file " + path.string() + (there ? "" : " (not there yet)");
  if (const std::string problem = SettingsFileProblem(path); !problem.empty()) {
    return note + ": not writable (" + problem + "): changes will not be kept";
  }
  return note + (there ? ": writable" : ": the first change makes it");
}

}  // namespace tarvik
