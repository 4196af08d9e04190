#pragma once

#include <filesystem>

namespace tarvik {

// Makes the one folder `folder`, whose parent is there, for its owner only. False when it could
// not be made, also when something was there already.
bool MakePrivateFolder(const std::filesystem::path& folder);

}  // namespace tarvik
