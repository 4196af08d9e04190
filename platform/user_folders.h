#pragma once

#include <string>
#include <string_view>

namespace tarvik {

// The user's folders as this process's environment names them, for the choice of the settings
// file. Linux: $XDG_CONFIG_HOME, and $HOME or else the password database's home folder. Windows:
// %APPDATA%, and %USERPROFILE%. Empty where nothing names one.
std::string ConfigHomeOfThisProcess();
std::string HomeOfThisProcess();

// The program's own folder in the user's configuration folder, named as each system's programs
// name theirs.
std::string_view ProgramConfigFolderName();

}  // namespace tarvik
