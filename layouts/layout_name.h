#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tarvik {

// A layout's name comes from an operator or over the network, and names a file in the layouts
// folder: a plain name, never a path. Letters (of any script) and digits, spaces, '-', '_' and
// '.'; not beginning with '.' (no hidden file, no ".."), neither beginning nor ending with a space
// (two names that look the same are one name), not ending with '.'; at most 64 bytes of UTF-8. A
// layout file moves between Linux and Windows, so the names Windows keeps for its devices (CON,
// PRN, AUX, NUL, COM1 to COM9, LPT1 to LPT9, in any case, also with an extension: "aux.ini") and
// the trailing dot Windows drops are refused on both.
inline constexpr std::size_t kLayoutNameMaxBytes = 64;

enum class NameProblem : std::uint8_t {
  kNone,
  kEmpty,
  kTooLong,
  kNotUtf8,
  kLeadingDot,
  kOuterSpace,
  kTrailingDot,
  kReserved,   // a device name of Windows
  kCharacter,  // a character outside the rule: a '/' or '\', a control, a punctuation mark
};

struct NameCheck {
  NameProblem problem = NameProblem::kNone;
  std::string character;  // kCharacter: the first character refused, as UTF-8

  explicit operator bool() const { return problem == NameProblem::kNone; }
};

NameCheck CheckLayoutName(std::string_view name);

}  // namespace tarvik
