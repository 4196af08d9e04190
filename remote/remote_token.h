#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace tarvik::remote {

// The secret every client must show. 128 bits from the system's random source, as 32 hex
// digits, kept in a file of its own beside the settings file that only its owner may read: never
// in the settings file, the trace or a log.
std::filesystem::path TokenPathBeside(const std::filesystem::path& settings_file);

struct TokenRead {
  std::optional<std::string> token;  // none: no file, or none that holds a token
  std::string error;                 // why it could not be read or made, when it could not
  std::string notice = {};           // what the operator should know: a token replaced
};
// The token in the file, made first when there is none. A file that holds no token (upper-case
// hex, junk) is replaced by a new token, and the notice says so. Only a regular file is read,
// and opening it never waits (a FIFO put there would hold the program up for ever).
TokenRead EnsureToken(const std::filesystem::path& path);
// A new token replaces the old in the file; the old no longer opens anything.
TokenRead RenewToken(const std::filesystem::path& path);
// 32 hex digits from the system's random source; empty when the system has no random source.
std::string NewToken();

// Whether `given` is `expected`, in a time that does not depend on where they differ.
bool TokenMatches(std::string_view expected, std::string_view given);
// The token of an "Authorization: Bearer <token>" header's value; none for any other form.
std::optional<std::string_view> BearerToken(std::string_view authorization);

}  // namespace tarvik::remote
