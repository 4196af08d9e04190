#pragma once

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tarvik::testing {

// Reads from fd until `count` bytes came or `wait_ms` passed; never more than `count`.
std::vector<std::uint8_t> ReadUpTo(int fd, std::size_t count, int wait_ms);

// A running tarvik-sim (or any program) with its standard output and error on pipes.
// Killed when destroyed.
class SimProcess {
 public:
  SimProcess(std::string program, std::vector<std::string> args);
  ~SimProcess();
  SimProcess(const SimProcess&) = delete;
  SimProcess& operator=(const SimProcess&) = delete;

  bool Start();
  // The first line of standard output without its line break (the simulator's
  // terminal path), or nullopt when none came within a few seconds.
  std::optional<std::string> FirstLine();
  // What is left on standard output or error, read until a short quiet spell or for a second
  // at most.
  std::string Stdout();
  std::string Stderr();
  void Signal(int signal);
  // The exit status once the program has ended (128 + signal when killed), or
  // nullopt after wait_ms.
  std::optional<int> ExitStatus(int wait_ms);

 private:
  std::string Drain(int fd);

  std::string program_;
  std::vector<std::string> args_;
  pid_t pid_ = -1;
  int out_ = -1;
  int err_ = -1;
};

// Starts tarvik-sim with the options; its terminal path, or empty when it did not start.
std::string StartSimulator(SimProcess& sim);

// Waits up to `wait_ms` for `text` on the program's standard error; what came on it is added to
// `err`, and what came on standard output meanwhile (a service's trace) to `out`.
bool ToldWithin(SimProcess& program, const std::string& text, int wait_ms, std::string& err,
                std::string& out);

}  // namespace tarvik::testing
