/*
 * Reads the user's folders from the environment at each call; an unset variable gives an empty
 * string, as a null pointer cannot become one.
 */
#include "platform/user_folders.h"

#include <cstdlib>

namespace tarvik {
namespace {

std::string Environment(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

}  // namespace

std::string ConfigHomeOfThisProcess() {
  return Environment("APPDATA");
}

std::string HomeOfThisProcess() {
  return Environment("USERPROFILE");
}

std::string_view ProgramConfigFolderName() {
  return "Tarvik Control";
}

}  // namespace tarvik
