#pragma once

#include <atomic>
#include <cstdint>
#include <string_view>

namespace tarvik {

// The operator's language. English at start and never stored; every text
// is chosen by the flag at the moment it is written.
enum class Language : std::uint8_t { English = 0, Chinese = 1 };
using LanguageFlag = std::atomic<Language>;

// A text of the interface in its two languages.
struct Bilingual {
  std::string_view chinese;
  std::string_view english;

  constexpr std::string_view In(Language language) const {
    return language == Language::Chinese ? chinese : english;
  }
};

}  // namespace tarvik
