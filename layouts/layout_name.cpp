/*
 * Decides whether a string may serve as a layout's file name. CheckLayoutName walks the name one
 * code point at a time through DecodeUtf8, then looks at its two ends and last at the names
 * Windows reserves, so the later tests work on well-formed text of permitted characters. The first
 * test that fails gives the answer. Nothing here reads the disk or keeps state.
 */
#include "layouts/layout_name.h"

#include <optional>
#include <string>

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
  // The cast keeps bytes from 0x80 up positive where char is signed. The text must not be empty,
  // since byte 0 is read at once; the loop in CheckLayoutName sees to that.
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char lead = byte(0);
  if (lead < 0x80) return CodePoint{lead, 1};
  std::size_t length = 0;
  char32_t value = 0;
  // The least value that needs this many bytes. The bytes C0 AF decode to 0x2F, which is below
  // 0x80, so an overlong '/' is refused.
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
  // A sequence cut off at the end must be caught before the loop reads its missing bytes.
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

char AsciiUpper(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// Windows opens its device instead of the file for these, whatever follows the first '.' and
// however they are written: "con", "Aux.ini", "COM¹".
bool IsWindowsDeviceName(std::string_view name) {
  std::string base(name.substr(0, name.find('.')));
  // Spaces left in front of the extension go too: "con .ini" gives "con" here and is refused.
  while (!base.empty() && base.back() == ' ')
    base.pop_back();
  for (char& c : base)
    c = AsciiUpper(c);
  for (const std::string_view device : {"CON", "PRN", "AUX", "NUL"}) {
    if (base == device) return true;
  }
  // Past this line the base has at least three bytes, so substr(3) cannot throw; "COM" alone
  // leaves an empty number and is allowed.
  if (!base.starts_with("COM") && !base.starts_with("LPT")) return false;
  const std::string_view number = std::string_view(base).substr(3);
  const bool digit = number.size() == 1 && number[0] >= '1' && number[0] <= '9';
  const bool superscript = number == "¹" || number == "²" || number == "³";
  return digit || superscript;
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
  if (name.back() == '.') return {NameProblem::kTrailingDot, {}};
  if (IsWindowsDeviceName(name)) return {NameProblem::kReserved, {}};
  return {};
}

}  // namespace tarvik
