#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace tarvik::bench {

using BenchClock = std::chrono::steady_clock;

// The program's trace, read as it is written: every whole frame with its direction and the
// moment its line appeared. Hand trace() to the program.
class TraceWatch {
 public:
  TraceWatch() {
    int fds[2];
    // Close-on-exec: a simulator started later must not hold the write end open.
    if (pipe2(fds, O_CLOEXEC) != 0) std::abort();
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
    return Find(true, command_byte, since);
  }

  // The moment of the first frame written (`sent`) or read whose command byte is `kind`, traced
  // at or after `since`; waits up to `wait` for it.
  std::optional<BenchClock::time_point> Find(bool sent, std::uint8_t kind,
                                             BenchClock::time_point since,
                                             BenchClock::duration wait = {}) {
    std::unique_lock lock(mutex_);
    std::optional<BenchClock::time_point> found;
    traced_.wait_for(lock, wait, [&] {
      for (const Frame& frame : frames_) {
        if (frame.sent == sent && frame.kind == kind && frame.at >= since) {
          found = frame.at;
          return true;
        }
      }
      return false;
    });
    return found;
  }

 private:
  struct Frame {
    bool sent;
    std::uint8_t kind;  // byte 2
    BenchClock::time_point at;
  };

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
        Take(line, now);
        line.clear();
      }
    }
  }

  // "hh:mm:ss-mmm -> 7a 01 0b ..." or "... <- ...". A reply traced in pieces is no whole frame;
  // the simulator without faults sends it whole.
  void Take(const std::string& line, BenchClock::time_point at) {
    constexpr std::size_t kArrow = 13;
    constexpr std::size_t kWholeFrame = kArrow + 2 + 13 * 3;
    if (line.size() != kWholeFrame) return;
    const std::string_view arrow = std::string_view(line).substr(kArrow, 2);
    if (arrow != "->" && arrow != "<-") return;
    const auto kind =
        static_cast<std::uint8_t>(std::strtoul(line.substr(kArrow + 9, 2).c_str(), nullptr, 16));
    {
      std::lock_guard lock(mutex_);
      frames_.push_back({arrow == "->", kind, at});
    }
    traced_.notify_all();
  }

  int read_fd_ = -1;
  std::FILE* trace_ = nullptr;
  std::mutex mutex_;
  std::condition_variable traced_;
  std::vector<Frame> frames_;  // guarded by mutex_
  std::jthread reader_;
};

}  // namespace tarvik::bench
