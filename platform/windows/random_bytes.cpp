/*
 * Fills the caller's buffer from the system's preferred random generator in one call; the returned
 * text is empty on success and holds the status after a failure.
 */
#include "platform/random_bytes.h"

// clang-format off
#include <windows.h>
#include <bcrypt.h>
// clang-format on

namespace tarvik {

std::string FillRandomBytes(std::span<unsigned char> bytes) {
  const NTSTATUS status = BCryptGenRandom(nullptr, bytes.data(), static_cast<ULONG>(bytes.size()),
                                          BCRYPT_USE_SYSTEM_PREFERRED_RNG);
  if (BCRYPT_SUCCESS(status)) return {};
  return "BCryptGenRandom failed with status " + std::to_string(static_cast<unsigned long>(status));
}

}  // namespace tarvik
