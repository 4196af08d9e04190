/*
 * Finds the places a user's configuration can live, from the environment and the password
 * database.
 */
#include "platform/user_folders.h"

#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

namespace tarvik {

std::string ConfigHomeOfThisProcess() {
  const char* value = std::getenv("XDG_CONFIG_HOME");
  return value ? value : "";
}

std::string HomeOfThisProcess() {
  if (const char* value = std::getenv("HOME"); value && *value) return value;
  // Reached when HOME is unset or empty; the entry is that of the real user id.
  if (const passwd* user = ::getpwuid(::getuid()); user && user->pw_dir) return user->pw_dir;
  return {};
}

std::string_view ProgramConfigFolderName() {
  return "tarvik-control";
}

}  // namespace tarvik
