#pragma once

#include <atomic>
#include <cstdint>

namespace tarvik {

// The operator's language. English at start and never stored; every text
// is chosen by the flag at the moment it is written.
enum class Language : std::uint8_t { English = 0, Chinese = 1 };
using LanguageFlag = std::atomic<Language>;

}  // namespace tarvik
