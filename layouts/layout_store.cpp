/*
 * Maps layout names to files in a folder beside the settings file and lists the names found there,
 * without opening the files.
 */
#include "layouts/layout_store.h"

#include <algorithm>
#include <system_error>

#include "layouts/layout_name.h"

namespace tarvik {
namespace {

constexpr std::string_view kFolderName = "layouts";
constexpr std::string_view kExtension = ".ini";

}  // namespace

LayoutStore::LayoutStore(const std::filesystem::path& settings_file)
    : folder_(settings_file.parent_path() / kFolderName) {}

std::filesystem::path LayoutStore::PathOf(std::string_view name) const {
  return folder_ / (std::string(name) + std::string(kExtension));
}

std::vector<std::string> LayoutStore::Names() const {
  std::vector<std::string> names;
  std::error_code error;
  // The error_code forms do not throw: a missing folder sets `error` and the loop never starts.
  for (std::filesystem::directory_iterator entry(folder_, error), end; !error && entry != end;
       entry.increment(error)) {
    const std::string file = entry->path().filename().string();
    if (!file.ends_with(kExtension) || !entry->is_regular_file(error)) continue;
    std::string name = file.substr(0, file.size() - kExtension.size());
    // "Stage A.ini" gives "Stage A"; a file named just ".ini" gives an empty name, which is
    // refused.
    if (CheckLayoutName(name)) names.push_back(std::move(name));
  }
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace tarvik
