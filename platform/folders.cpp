/*
 * Creates a folder path from the outermost missing part inward by recursing on the parent.
 */
#include "platform/folders.h"

#include <sys/stat.h>

#include <cerrno>
#include <system_error>

namespace tarvik {

bool MakeFolders(const std::filesystem::path& folder) {
  std::error_code error;
  // The parent of a bare relative name is empty, which ends the recursion.
  if (folder.empty() || std::filesystem::is_directory(folder, error)) return true;
  if (!MakeFolders(folder.parent_path())) return false;
  // Another program may have made it meanwhile.
  return ::mkdir(folder.c_str(), 0700) == 0 ||
         (errno == EEXIST && std::filesystem::is_directory(folder, error));
}

}  // namespace tarvik
