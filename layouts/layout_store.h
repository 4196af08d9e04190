#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace tarvik {

// The named layouts: one file each, "<name>.ini", in the folder "layouts" beside the settings
// file. The folder is made by the first save.
class LayoutStore {
 public:
  explicit LayoutStore(const std::filesystem::path& settings_file);

  const std::filesystem::path& folder() const { return folder_; }
  // The file of a name that CheckLayoutName accepts.
  std::filesystem::path PathOf(std::string_view name) const;
  // The names of the layout files in the folder, in byte order; none while there is no folder.
  // Files whose names the rule refuses (a temporary file being written among them) are not
  // layouts of the store.
  std::vector<std::string> Names() const;

 private:
  std::filesystem::path folder_;
};

}  // namespace tarvik
