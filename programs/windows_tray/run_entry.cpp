/*
 * Writes the command line kept under the Run key, each argument quoted, and recognises one by
 * taking its first word back out and comparing it with a program's path.
 */
#include "programs/windows_tray/run_entry.h"

#include <algorithm>
#include <cctype>

namespace tarvik::tray {
namespace {

bool SameName(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

}  // namespace

std::string QuotedArgument(std::string_view argument) {
  std::string quoted = "\"";
  // The run of backslashes just before the current character: after one, a quote adds two more,
  // making three and then the quote.
  std::size_t backslashes = 0;
  for (const char c : argument) {
    if (c == '\\') {
      ++backslashes;
    } else {
      // Backslashes are literal unless a quote follows them.
      if (c == '"') quoted.append(backslashes + 1, '\\');
      backslashes = 0;
    }
    quoted.push_back(c);
  }
  quoted.append(backslashes, '\\');
  return quoted + "\"";
}

std::string RunEntryCommand(std::string_view program, const std::optional<std::string>& settings) {
  std::string command = QuotedArgument(program);
  if (settings) command.append(" --settings ").append(QuotedArgument(*settings));
  return command;
}

bool RunEntryStarts(std::string_view value, std::string_view program) {
  std::string_view first;
  if (value.starts_with('"')) {
    const std::size_t end = value.find('"', 1);
    first = value.substr(1, end == std::string_view::npos ? std::string_view::npos : end - 1);
  } else {
    first = value.substr(0, value.find(' '));
  }
  // An empty first word matches nothing, not even an empty program.
  return !first.empty() && SameName(first, program);
}

}  // namespace tarvik::tray
