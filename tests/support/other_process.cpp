/*
 * Forks child processes for tests that need a second process or one without root's rights.
 * RunAsNobody waits for its child and passes on the exit status, while HoldingProcess keeps its
 * child running. Two pipes steer that child: a byte on the first reports the result of hold, and
 * closing the second lets it end.
 */
#include "tests/support/other_process.h"

#include <grp.h>
#include <pwd.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

namespace tarvik::testing {
namespace {

// The child's exit status when it could not become nobody.
constexpr int kNotNobody = 125;

int ExitStatusOf(pid_t pid) {
  int status = 0;
  // A child ended by a signal has no exit status and gives -1, as a failed wait does.
  if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

}  // namespace

bool BecomeNobody() {
  const passwd* nobody = ::getpwnam("nobody");
  if (::geteuid() != 0 || nobody == nullptr) return false;
  // The uid goes last: once root is given up, the process may no longer change its groups.
  return ::setgroups(0, nullptr) == 0 && ::setgid(nobody->pw_gid) == 0 &&
         ::setuid(nobody->pw_uid) == 0;
}

std::optional<int> RunAsNobody(const std::function<int()>& work) {
  if (::geteuid() != 0 || ::getpwnam("nobody") == nullptr) return std::nullopt;
  const pid_t pid = ::fork();
  if (pid < 0) return std::nullopt;
  if (pid == 0) {
    if (!BecomeNobody()) ::_exit(kNotNobody);
    ::_exit(work());
  }
  const int status = ExitStatusOf(pid);
  if (status == kNotNobody) return std::nullopt;
  return status;
}

HoldingProcess::HoldingProcess(const std::function<bool()>& hold) {
  int ready[2];
  int release[2];
  if (::pipe(ready) != 0) return;
  if (::pipe(release) != 0) {
    ::close(ready[0]);
    ::close(ready[1]);
    return;
  }
  pid_ = ::fork();
  if (pid_ < 0) {
    for (int fd : {ready[0], ready[1], release[0], release[1]})
      ::close(fd);
    return;
  }
  // The child must close its own copy of the release pipe's write end, or its read below would
  // never see the end of the pipe.
  if (pid_ == 0) {
    ::close(ready[0]);
    ::close(release[1]);
    const char held = hold() ? 1 : 0;
    if (::write(ready[1], &held, 1) != 1) ::_exit(1);
    char ignored;
    while (::read(release[0], &ignored, 1) > 0) {
    }
    ::_exit(0);
  }
  ::close(ready[1]);
  ::close(release[0]);
  release_ = release[1];
  char held = 0;
  holding_ = ::read(ready[0], &held, 1) == 1 && held == 1;
  ::close(ready[0]);
}

void HoldingProcess::Kill() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGKILL);
  ExitStatusOf(pid_);
  pid_ = -1;
}

HoldingProcess::~HoldingProcess() {
  // Close before waiting: the child sits in its read until then, and the wait would hang.
  if (release_ >= 0) ::close(release_);
  if (pid_ > 0) ExitStatusOf(pid_);
}

}  // namespace tarvik::testing
