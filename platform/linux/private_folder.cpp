/*
 * Makes a single folder with mode 0700, which the umask can only narrow.
 */
#include "platform/private_folder.h"

#include <sys/stat.h>

namespace tarvik {

bool MakePrivateFolder(const std::filesystem::path& folder) {
  return ::mkdir(folder.c_str(), 0700) == 0;
}

}  // namespace tarvik
