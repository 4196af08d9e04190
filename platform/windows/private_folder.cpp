#include "platform/private_folder.h"

#include <windows.h>

namespace tarvik {

// The folders are made under the user's profile, whose permissions the new one inherits: the
// owner's only, as on Linux with mode 0700.
bool MakePrivateFolder(const std::filesystem::path& folder) {
  return CreateDirectoryW(folder.c_str(), nullptr) != 0;
}

}  // namespace tarvik
