#pragma once

#include <span>
#include <string>

namespace tarvik {

// Fills `bytes` from the system's source of secrets (Linux: getrandom, Windows:
// BCryptGenRandom). Empty when filled, else why not, in the system's words.
std::string FillRandomBytes(std::span<unsigned char> bytes);

}  // namespace tarvik
