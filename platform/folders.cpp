#include "platform/folders.h"

#include <system_error>

#include "platform/private_folder.h"

namespace tarvik {

bool MakeFolders(const std::filesystem::path& folder) {
  std::error_code error;
  if (folder.empty() || std::filesystem::is_directory(folder, error)) return true;
  if (!MakeFolders(folder.parent_path())) return false;
  // Another program may have made it meanwhile.
  return MakePrivateFolder(folder) || std::filesystem::is_directory(folder, error);
}

}  // namespace tarvik
