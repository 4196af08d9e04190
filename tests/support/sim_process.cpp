/*
 * Runs a program as a child process with its standard output and error on two pipes, and reads
 * them under time limits so that a silent child cannot hang a test. Start comes first; FirstLine
 * then takes the opening line, Stdout and Stderr gather what follows, and ExitStatus collects the
 * child. The reads all go through ReadUpTo, which does the waiting.
 */
#include "tests/support/sim_process.h"

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <thread>

extern char** environ;

namespace tarvik::testing {
namespace {

using std::chrono::milliseconds;
using SteadyClock = std::chrono::steady_clock;

constexpr int kStartWaitMs = 3000;
constexpr int kQuietSpellMs = 200;
constexpr int kDrainLongestMs = 1000;

int RemainingMs(SteadyClock::time_point deadline) {
  // Rounded up, so a last 0.4 ms still waits 1 ms. A passed deadline gives 0, because poll takes a
  // negative time-out as endless.
  const auto left = std::chrono::ceil<milliseconds>(deadline - SteadyClock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

}  // namespace

// Gives fewer bytes than asked when time runs out, the pipe ends or a read fails; the caller
// cannot tell these apart.
std::vector<std::uint8_t> ReadUpTo(int fd, std::size_t count, int wait_ms) {
  const auto deadline = SteadyClock::now() + milliseconds(wait_ms);
  std::vector<std::uint8_t> bytes;
  while (bytes.size() < count) {
    pollfd watched{fd, POLLIN, 0};
    // A pipe whose writer is gone can report a hang-up without POLLIN, which ends the loop; bytes
    // still in it set POLLIN and are read first.
    if (poll(&watched, 1, RemainingMs(deadline)) <= 0 || !(watched.revents & POLLIN)) break;
    std::array<std::uint8_t, 64> buffer{};
    // Asks for no more than is still missing, so later bytes stay in the pipe for the next call.
    const ssize_t got = read(fd, buffer.data(), std::min(buffer.size(), count - bytes.size()));
    if (got <= 0) break;
    bytes.insert(bytes.end(), buffer.begin(), buffer.begin() + got);
  }
  return bytes;
}

SimProcess::SimProcess(std::string program, std::vector<std::string> args)
    : program_(std::move(program)), args_(std::move(args)) {}

SimProcess::~SimProcess() {
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    // SIGKILL cannot be caught, so this wait ends, and it keeps the child from staying behind as a
    // zombie.
    waitpid(pid_, nullptr, 0);
  }
  if (out_ >= 0) close(out_);
  if (err_ >= 0) close(err_);
}

bool SimProcess::Start() {
  int out[2];
  int err[2];
  if (pipe(out) != 0) return false;
  if (pipe(err) != 0) {
    close(out[0]);
    close(out[1]);
    return false;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, err[1], STDERR_FILENO);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  posix_spawn_file_actions_addclose(&actions, err[0]);
  // The pointers lead into program_ and args_, which must stay unchanged until the spawn returns.
  // The program's path doubles as argv[0], and a null pointer closes the list.
  std::vector<char*> argv{program_.data()};
  for (std::string& arg : args_)
    argv.push_back(arg.data());
  argv.push_back(nullptr);
  const int spawned = posix_spawn(&pid_, program_.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // While this process kept the write ends open, the pipes would never report their end after the
  // child is gone.
  close(out[1]);
  close(err[1]);
  out_ = out[0];
  err_ = err[0];
  // A failed spawn leaves the pid unspecified; -1 keeps Signal and the destructor from acting on
  // it.
  if (spawned != 0) pid_ = -1;
  return spawned == 0;
}

std::optional<std::string> SimProcess::FirstLine() {
  const auto deadline = SteadyClock::now() + milliseconds(kStartWaitMs);
  std::string line;
  while (RemainingMs(deadline) > 0) {
    // Reading byte by byte leaves everything after the newline in the pipe for Stdout.
    const auto byte = ReadUpTo(out_, 1, RemainingMs(deadline));
    if (byte.empty()) return std::nullopt;
    if (byte[0] == '\n') return line;
    line.push_back(static_cast<char>(byte[0]));
  }
  return std::nullopt;
}

// Gathers pieces of up to 4096 bytes and stops at the first empty one, so a silent pipe that is
// still open costs one quiet spell of 200 ms.
std::string SimProcess::Drain(int fd) {
  // A program that writes all the time (a trace on a fast clock) has no quiet spell: what came
  // within a second is what is left for now.
  const auto deadline = SteadyClock::now() + milliseconds(kDrainLongestMs);
  std::string text;
  for (std::vector<std::uint8_t> piece;
       RemainingMs(deadline) > 0 && !(piece = ReadUpTo(fd, 4096, kQuietSpellMs)).empty();) {
    text.append(piece.begin(), piece.end());
  }
  return text;
}

std::string SimProcess::Stdout() {
  return Drain(out_);
}
std::string SimProcess::Stderr() {
  return Drain(err_);
}

void SimProcess::Signal(int signal) {
  if (pid_ > 0) kill(pid_, signal);
}

std::optional<int> SimProcess::ExitStatus(int wait_ms) {
  const auto deadline = SteadyClock::now() + milliseconds(wait_ms);
  do {
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      // The system may reuse a collected pid, so it is forgotten before Signal or the destructor
      // can hit another process.
      pid_ = -1;
      // Death by a signal is told as shells do: SIGKILL, number 9, gives 137.
      return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    std::this_thread::sleep_for(milliseconds(5));
  } while (RemainingMs(deadline) > 0);
  return std::nullopt;
}

std::string StartSimulator(SimProcess& sim) {
  if (!sim.Start()) return {};
  // An empty result stands for a failed start, no full line in time, or a blank first line.
  return sim.FirstLine().value_or("");
}

bool ToldWithin(SimProcess& program, const std::string& text, int wait_ms, std::string& err,
                std::string& out) {
  const auto end = SteadyClock::now() + milliseconds(wait_ms);
  // Both pipes are drained each round, so neither fills up and blocks the program. The search
  // covers all of `err`, so text split between rounds is found, as is text the caller passed in.
  // The last round may run past `wait_ms`.
  do {
    err += program.Stderr();
    out += program.Stdout();
    if (err.find(text) != std::string::npos) return true;
  } while (SteadyClock::now() < end);
  return false;
}

}  // namespace tarvik::testing
