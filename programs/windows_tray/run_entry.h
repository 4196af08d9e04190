#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tarvik::tray {

// Start with Windows: a value of the user's Run key, which the shell starts at log-on. Per user,
// so that it needs no administrator, as the installation does not.
inline constexpr std::string_view kRunKey = R"(Software\Microsoft\Windows\CurrentVersion\Run)";
inline constexpr std::string_view kRunValueName = "Tarvik Control";

// The value: the program, and the settings file when this start was given one, so that the start
// at log-on uses the same file. Quoted as the system's argument splitting reads it back.
std::string RunEntryCommand(std::string_view program, const std::optional<std::string>& settings);

// Whether a value found under the Run key starts `program` (case-insensitively, as Windows names
// files): a value left by a copy installed elsewhere is not this one's, and the menu says so.
bool RunEntryStarts(std::string_view value, std::string_view program);

// One argument as the system's argument splitting reads it back: quoted, with the backslashes
// before a quote doubled.
std::string QuotedArgument(std::string_view argument);

}  // namespace tarvik::tray
