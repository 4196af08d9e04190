#pragma once

#include <filesystem>
#include <string>
#include <string_view>

namespace tarvik::testing {

// A fresh folder of its own under the system's temporary folder, removed with everything in it.
class TempFolder {
 public:
  explicit TempFolder(std::string_view prefix = "tarvik");
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

// Makes a folder the current one while it lives: the program keeps ./Planinfo.ini there.
class CurrentFolder {
 public:
  explicit CurrentFolder(const std::filesystem::path& folder);
  ~CurrentFolder();
  CurrentFolder(const CurrentFolder&) = delete;
  CurrentFolder& operator=(const CurrentFolder&) = delete;

 private:
  std::filesystem::path previous_;
};

// The whole file as it is on disk; empty when it cannot be read.
std::string ReadFileBytes(const std::filesystem::path& path);

}  // namespace tarvik::testing
