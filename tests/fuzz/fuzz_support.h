#pragma once

// What the harnesses that go through the settings file on disk share: a folder of real files and
// a clock that stands still.

#include <stdlib.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "platform/clock.h"

namespace tarvik::fuzz {

// A fixed moment (Friday 10 July 2026, 09:00 UTC), so that a fault found once is found again.
class FixedClock final : public Clock {
 public:
  LocalDateTime Now() const override { return ToLocalCalendar(NowSeconds()); }
  std::int64_t NowMilliseconds() const override { return 1'783'674'000'000; }
  bool SleepFor(std::int64_t, std::stop_token) override { return true; }
};

// A folder of the harness's own under $TMPDIR (or /tmp), made at the first run, used by every
// run and removed at the end. Each change of the file is synced: a long run goes fastest with
// TMPDIR on a memory file system (/dev/shm).
inline const std::filesystem::path& Folder() {
  static const std::filesystem::path folder = [] {
    std::string name = (std::filesystem::temp_directory_path() / "tarvik-fuzz-XXXXXX").string();
    if (::mkdtemp(name.data()) == nullptr) std::abort();
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(Folder(), ignored);
    });
    return std::filesystem::path(name);
  }();
  return folder;
}

inline void WriteBytes(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream(path, std::ios::binary | std::ios::trunc)
      .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

inline std::string ReadBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The line of the harness that failed is said before the abort: the stack trace cannot tell it.
inline void Require(bool condition, int line = __builtin_LINE()) {
  if (condition) return;
  std::fprintf(stderr, "requirement of line %d failed\n", line);
  std::abort();
}

}  // namespace tarvik::fuzz
