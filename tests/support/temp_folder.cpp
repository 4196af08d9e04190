/*
 * Creates a temporary folder and switches the process's current folder, each undone by a
 * destructor, and reads files whole. Declare the switch after the folder it enters, so that the
 * process has left before the deletion.
 */
#include "tests/support/temp_folder.h"

#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>
#include <string>

#include "platform/private_folder.h"

namespace tarvik::testing {

// As mkdtemp names its folders, on every system: six letters or digits, tried until one is new.
TempFolder::TempFolder(std::string_view prefix) {
  static constexpr std::string_view kLetters =
      "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  std::random_device seed;
  // Both bounds are inclusive: 62 characters give indices 0 to 61.
  std::uniform_int_distribution<std::size_t> pick(0, kLetters.size() - 1);
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = std::string(prefix) + "-";
    for (int k = 0; k < 6; ++k)
      name += kLetters[pick(seed)];
    const std::filesystem::path folder = std::filesystem::temp_directory_path() / name;
    // A refusal for any reason costs one of the 100 attempts.
    if (MakePrivateFolder(folder)) {
      path_ = folder;
      return;
    }
  }
  throw std::runtime_error("cannot create a folder in " +
                           std::filesystem::temp_directory_path().string());
}

TempFolder::~TempFolder() {
  // With an error code a failed removal is ignored; an exception leaving the destructor would end
  // the program.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

CurrentFolder::CurrentFolder(const std::filesystem::path& folder)
    : previous_(std::filesystem::current_path()) {
  std::filesystem::current_path(folder);
}

CurrentFolder::~CurrentFolder() {
  std::error_code ignored;
  std::filesystem::current_path(previous_, ignored);
}

std::string ReadFileBytes(const std::filesystem::path& path) {
  // Binary mode keeps CR LF pairs unconverted on Windows.
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

}  // namespace tarvik::testing
