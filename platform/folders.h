#pragma once

#include <filesystem>

namespace tarvik {

// Makes `folder` and every folder on its way that is missing, each readable by its owner only,
// as a user's configuration folder should be. True when the folder is there afterwards.
bool MakeFolders(const std::filesystem::path& folder);

}  // namespace tarvik
