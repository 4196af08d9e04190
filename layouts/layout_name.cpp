#include "layouts/layout_name.h"

#include <optional>

#include "platform/letter_test.h"

namespace tarvik {
namespace {

struct CodePoint {
  char32_t value;
  std::size_t bytes;
};

// The code point at the start of `text`, or none where the bytes are not UTF-8 (overlong forms,
// surrogates and values beyond U+10FFFF included).
std::optional<CodePoint> DecodeUtf8(std::string_view text) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char lead = byte(0);
  if (lead < 0x80) return CodePoint{lead, 1};
  std::size_t length = 0;
  char32_t value = 0;
  char32_t smallest = 0;
  if ((lead & 0xE0) == 0xC0) {
    length = 2, value = lead & 0x1F, smallest = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    length = 3, value = lead & 0x0F, smallest = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    length = 4, value = lead & 0x07, smallest = 0x10000;
  } else {
    return std::nullopt;
  }
  if (text.size() < length) return std::nullopt;
  for (std::size_t k = 1; k < length; ++k) {
    if ((byte(k) & 0xC0) != 0x80) return std::nullopt;
    value = value << 6 | (byte(k) & 0x3F);
  }
  if (value < smallest || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
    return std::nullopt;
  }
  return CodePoint{value, length};
}

bool IsAsciiNameCharacter(char32_t c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == ' ' ||
         c == '-' || c == '_' || c == '.';
}

}  // namespace

NameCheck CheckLayoutName(std::string_view name) {
  if (name.empty()) return {NameProblem::kEmpty, {}};
  if (name.size() > kLayoutNameMaxBytes) return {NameProblem::kTooLong, {}};
  for (std::string_view rest = name; !rest.empty();) {
    const std::optional<CodePoint> c = DecodeUtf8(rest);
    if (!c) return {NameProblem::kNotUtf8, {}};
    const bool allowed =
        c->value < 0x80 ? IsAsciiNameCharacter(c->value) : IsLetterOrDigit(c->value);
    if (!allowed) return {NameProblem::kCharacter, std::string(rest.substr(0, c->bytes))};
    rest.remove_prefix(c->bytes);
  }
  if (name.front() == '.') return {NameProblem::kLeadingDot, {}};
  if (name.front() == ' ' || name.back() == ' ') return {NameProblem::kOuterSpace, {}};
  return {};
}

}  // namespace tarvik
