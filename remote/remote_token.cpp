/*
 * Makes, stores, reads and compares the token that clients show. EnsureToken reads the file and
 * goes on to RenewToken when it gets neither a token nor an error; RenewToken gives out a new
 * token only once it is written. BearerToken cuts the token out of a header's value, and
 * TokenMatches compares it with the expected one. No state is kept between calls: the file is the
 * memory.
 */
#include "remote/remote_token.h"

#include <array>
#include <string>

#include "platform/random_bytes.h"
#include "remote/secret_file.h"

namespace tarvik::remote {

namespace {

constexpr std::size_t kTokenBytes = 16;  // 128 bits
constexpr std::size_t kTokenDigits = 2 * kTokenBytes;
constexpr std::string_view kBearer = "Bearer ";

bool IsToken(std::string_view text) {
  return text.size() == kTokenDigits &&
         text.find_first_not_of("0123456789abcdef") == std::string_view::npos;
}

struct FileRead {
  TokenRead read;
  bool junk = false;  // a file that holds no token
};

// A token file holds the token and a line end: more is junk.
constexpr std::size_t kMostTokenFileBytes = 128;

// Tells four outcomes apart: a token, an error, no file (token and error empty, junk false) and
// junk. EnsureToken writes a new token for the last two.
FileRead ReadTokenFile(const std::filesystem::path& path) {
  const SecretRead file = ReadSecretFile(path, kMostTokenFileBytes);
  if (!file.error.empty()) return {{std::nullopt, file.error}};
  if (!file.found) return {};
  std::string_view text = file.bytes;
  // RenewToken ends the file with "\n"; a file saved with "\r\n" reads the same.
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
    text.remove_suffix(1);
  if (!IsToken(text)) return {{}, true};
  return {{std::string(text), {}}};
}

TokenRead MadeToken() {
  std::array<unsigned char, kTokenBytes> bytes{};
  if (std::string error = FillRandomBytes(bytes); !error.empty())
    return {std::nullopt, "no random source: " + error};
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string token;
  for (unsigned char byte : bytes) {
    // High half first: the byte 0x3f becomes "3f", so 16 bytes give 32 digits.
    token += kDigits[byte >> 4];
    token += kDigits[byte & 0x0f];
  }
  return {std::move(token), {}};
}

}  // namespace

std::filesystem::path TokenPathBeside(const std::filesystem::path& settings_file) {
  return settings_file.parent_path() / "remote-token";
}

std::string NewToken() {
  return MadeToken().token.value_or(std::string());
}

TokenRead EnsureToken(const std::filesystem::path& path) {
  FileRead file = ReadTokenFile(path);
  // An unreadable file ends here with its error; replacing it would cost every client a token that
  // may still be good.
  if (file.read.token || !file.read.error.empty()) return file.read;
  TokenRead made = RenewToken(path);
  if (file.junk && made.token) {
    made.notice = path.string() +
                  " held no token (32 hex digits in small letters): a new token replaces it, and "
                  "clients must be given the new one";
  }
  return made;
}

TokenRead RenewToken(const std::filesystem::path& path) {
  TokenRead made = MadeToken();
  if (!made.token) return made;
  // A token that could not be written is dropped, so that no caller uses one the file does not
  // hold.
  if (std::string error = WriteSecretFile(path, *made.token + "\n"); !error.empty())
    return {std::nullopt, error};
  return made;
}

bool TokenMatches(std::string_view expected, std::string_view given) {
  // Every byte of the longer is looked at whatever matched before it.
  const std::size_t length = std::max(expected.size(), given.size());
  // Unequal lengths count as a difference from the start: the shorter is padded with 0 below, and
  // a given token with a trailing zero byte would otherwise match.
  unsigned char difference = expected.size() == given.size() ? 0 : 1;
  for (std::size_t i = 0; i < length; ++i) {
    const unsigned char a = i < expected.size() ? static_cast<unsigned char>(expected[i]) : 0;
    const unsigned char b = i < given.size() ? static_cast<unsigned char>(given[i]) : 0;
    difference |= static_cast<unsigned char>(a ^ b);
  }
  // An empty expected token matches nothing, not even an empty given one.
  return !expected.empty() && difference == 0;
}

std::optional<std::string_view> BearerToken(std::string_view authorization) {
  if (authorization.size() <= kBearer.size()) return std::nullopt;
  for (std::size_t i = 0; i < kBearer.size(); ++i) {
    const char c = authorization[i];
    // The scheme's case does not matter: "bearer" and "BEARER" pass too.
    const char lower = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
    const char wanted = kBearer[i] >= 'A' && kBearer[i] <= 'Z'
                            ? static_cast<char>(kBearer[i] - 'A' + 'a')
                            : kBearer[i];
    if (lower != wanted) return std::nullopt;
  }
  std::string_view token = authorization.substr(kBearer.size());
  while (!token.empty() && token.front() == ' ')
    token.remove_prefix(1);
  while (!token.empty() && token.back() == ' ')
    token.remove_suffix(1);
  if (token.empty()) return std::nullopt;
  // A view into the caller's header value, good only as long as that lives.
  return token;
}

}  // namespace tarvik::remote
