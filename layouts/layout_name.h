#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace tarvik {

// A layout's name comes from an operator or over the network, and names a file in the layouts
// folder: a plain name, never a path. Letters (of any script) and digits, spaces, '-', '_' and
// '.'; not beginning with '.' (no hidden file, no ".."), neither beginning nor ending with a space
// (two names that look the same are one name); at most 64 bytes of UTF-8.
inline constexpr std::size_t kLayoutNameMaxBytes = 64;

enum class NameProblem : std::uint8_t {
  kNone,
  kEmpty,
  kTooLong,
  kNotUtf8,
  kLeadingDot,
  kOuterSpace,
  kCharacter,  // a character outside the rule: a '/' or '\', a control, a punctuation mark
};

struct NameCheck {
  NameProblem problem = NameProblem::kNone;
  std::string character;  // kCharacter: the first character refused, as UTF-8

  explicit operator bool() const { return problem == NameProblem::kNone; }
};

NameCheck CheckLayoutName(std::string_view name);

}  // namespace tarvik
