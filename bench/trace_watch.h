#pragma once

#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace tarvik::bench {

using BenchClock = std::chrono::steady_clock;

// The program's trace, read as it is written: the moment each frame was written, by its command
// byte. Hand trace() to the program.
class TraceWatch {
 public:
  TraceWatch() {
    int fds[2];
    if (pipe(fds) != 0) std::abort();
    read_fd_ = fds[0];
    trace_ = fdopen(fds[1], "w");
    reader_ = std::jthread([this] { Read(); });
  }
  ~TraceWatch() {
    std::fclose(trace_);  // ends the reader
    reader_.join();
    close(read_fd_);
  }
  TraceWatch(const TraceWatch&) = delete;
  TraceWatch& operator=(const TraceWatch&) = delete;

  std::FILE* trace() const { return trace_; }

  // The moment of the first frame with `command_byte` written at or after `since`.
  std::optional<BenchClock::time_point> Written(std::uint8_t command_byte,
                                                BenchClock::time_point since) {
    std::lock_guard lock(mutex_);
    for (const auto& [byte, at] : writes_) {
      if (byte == command_byte && at >= since) return at;
    }
    return std::nullopt;
  }

 private:
  void Read() {
    std::string line;
    char buffer[4096];
    for (;;) {
      const ssize_t n = read(read_fd_, buffer, sizeof buffer);
      if (n <= 0) return;
      const auto now = BenchClock::now();
      for (ssize_t i = 0; i < n; ++i) {
        if (buffer[i] != '\n') {
          line += buffer[i];
          continue;
        }
        // "hh:mm:ss-mmm -> 7a 01 0b ..."
        const std::size_t arrow = line.find(" -> ");
        if (arrow != std::string::npos && line.size() >= arrow + 13) {
          const auto byte =
              static_cast<std::uint8_t>(std::stoi(line.substr(arrow + 10, 2), nullptr, 16));
          std::lock_guard lock(mutex_);
          writes_.emplace_back(byte, now);
        }
        line.clear();
      }
    }
  }

  int read_fd_ = -1;
  std::FILE* trace_ = nullptr;
  std::mutex mutex_;
  std::vector<std::pair<std::uint8_t, BenchClock::time_point>> writes_;
  std::jthread reader_;
};

}  // namespace tarvik::bench
