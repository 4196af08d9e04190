#include "link/linux/terminal_users.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "link/linux/port_identity.h"
#include "tests/support/fake_proc.h"
#include "tests/support/other_process.h"

namespace tarvik {
namespace {

class TerminalUsersTest : public ::testing::Test {
 protected:
  void SetUp() override {
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    ASSERT_GE(master_, 0);
    ASSERT_EQ(grantpt(master_), 0);
    ASSERT_EQ(unlockpt(master_), 0);
    slave_ = ptsname(master_);
    ASSERT_EQ(stat(slave_.c_str(), &node_), 0);
    ASSERT_TRUE(IsPseudoTerminal(node_.st_rdev));
  }
  void TearDown() override {
    if (master_ >= 0) close(master_);
  }

  int master_ = -1;
  std::string slave_;
  struct stat node_ {};
  testing::FakeProc proc_;
};

std::vector<pid_t> Pids(const std::vector<TerminalUser>& users) {
  std::vector<pid_t> pids;
  for (const TerminalUser& user : users)
    pids.push_back(user.pid);
  return pids;
}

constexpr uid_t kNobody = 65534;

// What a busy pseudo-terminal's open is told, by who has the terminal open.
TEST_F(TerminalUsersTest, WhoHoldsAPseudoTerminal) {
  const std::string busy = "Device or resource busy: ";
  struct Case {
    const char* what;
    bool open_to_others;  // the node's mode lets every user read and write it
    void (*set_up)(testing::FakeProc& proc, const std::string& slave, const struct stat& node,
                   unsigned index);
    std::vector<pid_t> users;
    std::vector<pid_t> device_side;
    bool left;           // by a program that ended
    std::string reason;  // after "<busy>"; <slave> stands for the terminal's path
  };
  const Case cases[] = {
      {"another user's live program",
       false,
       [](testing::FakeProc& proc, const std::string& slave, const struct stat&, unsigned) {
         proc.Process(100, kNobody, "minicom");
         proc.Descriptor(100, 3, slave);
       },
       {100},
       {},
       false,
       "<slave> is held by minicom (pid 100, user nobody)"},
      {"its other end alone, which keeps a descriptor of the slave too",
       false,
       [](testing::FakeProc& proc, const std::string& slave, const struct stat&, unsigned index) {
         proc.Process(200, 0, "socat");
         proc.Master(200, 5, index);
         proc.Descriptor(200, 6, slave);
         proc.Process(201, 0, "bash");
         proc.Descriptor(201, 0, "/dev/null");
       },
       {},
       {200},
       true,
       "a program that ended left its exclusive mode on <slave>, which only root can clear; "
       "socat (pid 200, user root) keeps its other end: restarting it frees it"},
      {"the other end and a program of its own on the slave",
       false,
       [](testing::FakeProc& proc, const std::string& slave, const struct stat&, unsigned index) {
         proc.Process(200, 0, "socat");
         proc.Master(200, 5, index);
         proc.Process(300, 0, "picocom");
         proc.Descriptor(300, 3, slave);
       },
       {300},
       {200},
       false,
       "<slave> is held by picocom (pid 300, user root)"},
      {"the master of another pseudo-terminal",
       false,
       [](testing::FakeProc& proc, const std::string& slave, const struct stat&, unsigned index) {
         proc.Process(200, 0, "socat");
         proc.Master(200, 5, index + 1);
         proc.Descriptor(200, 6, slave);
       },
       {200},
       {},
       false,
       "<slave> is held by socat (pid 200, user root)"},
      {"a lock held by a process whose descriptors are hidden",
       false,
       [](testing::FakeProc& proc, const std::string&, const struct stat& node, unsigned) {
         proc.Process(400, kNobody, "tarvik-control", false);
         proc.Lock(400, node);
       },
       {400},
       {},
       false,
       "<slave> is held by tarvik-control (pid 400, user nobody)"},
      {"a hidden process whose user may open the terminal",
       true,
       [](testing::FakeProc& proc, const std::string&, const struct stat&, unsigned) {
         proc.Process(500, kNobody, "sleeper", false);
       },
       {},
       {},
       false,
       "<slave> is held by a program this user cannot look into, perhaps sleeper (pid 500, user "
       "nobody)"},
      {"a hidden process whose user may not open the terminal",
       false,
       [](testing::FakeProc& proc, const std::string&, const struct stat&, unsigned) {
         proc.Process(500, kNobody, "sleeper", false);
       },
       {},
       {},
       true,
       "a program that ended left its exclusive mode on <slave>, which only root can clear; "
       "restarting the program at its other end frees it"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testing::FakeProc proc;
    ASSERT_EQ(chmod(slave_.c_str(), c.open_to_others ? 0666 : 0620), 0);
    struct stat node {};
    ASSERT_EQ(stat(slave_.c_str(), &node), 0);
    c.set_up(proc, slave_, node, PseudoTerminalNumber(node.st_rdev));
    const TerminalUsers users = FindTerminalUsers(node, -1, proc.path());
    EXPECT_EQ(Pids(users.users), c.users);
    EXPECT_EQ(Pids(users.device_side), c.device_side);
    EXPECT_EQ(LeftByAProgramThatEnded(users, true), c.left);
    std::string reason = c.reason;
    reason.replace(reason.find("<slave>"), 7, slave_);
    EXPECT_EQ(WhyBusy(slave_, users, true), busy + reason);
  }
}

// In the service's sandbox the system shows the service its own processes alone, and no lock: a
// terminal nobody seems to use may be another user's, so the mode is not called left behind.
TEST_F(TerminalUsersTest, WhereOtherUsersAreHiddenNothingIsCalledLeftBehind) {
  proc_.HideOtherUsers();
  const std::string expected =
      "Device or resource busy: " + slave_ +
      " is held by a program this user cannot look into, or was left in exclusive mode by a "
      "program that ended: then restarting the program at its other end frees it";
  // Root is shown every process: the service's user is not.
  const auto as_the_service = [&] {
    const TerminalUsers users = FindTerminalUsers(node_, -1, proc_.path());
    return users.others_hidden && !LeftByAProgramThatEnded(users, true) &&
                   WhyBusy(slave_, users, true) == expected
               ? 0
               : 1;
  };
  if (geteuid() != 0) {
    EXPECT_EQ(as_the_service(), 0);
    return;
  }
  EXPECT_FALSE(FindTerminalUsers(node_, -1, proc_.path()).others_hidden);
  std::filesystem::permissions(
      proc_.path(), std::filesystem::perms::others_read | std::filesystem::perms::others_exec,
      std::filesystem::perm_options::add);
  const std::optional<int> status = testing::RunAsNobody(as_the_service);
  if (!status) GTEST_SKIP() << "cannot run a process as nobody here";
  EXPECT_EQ(*status, 0);
}

// Each container has a /dev/pts of its own, numbered from 0: a descriptor on the same number in
// another instance is another terminal.
TEST_F(TerminalUsersTest, ATerminalOfTheSameNumberInAnotherInstanceIsAnother) {
  proc_.Process(100, 0, "minicom");
  proc_.Descriptor(100, 3, slave_);
  struct stat elsewhere = node_;
  elsewhere.st_dev = makedev(0, minor(node_.st_dev) + 1);
  EXPECT_TRUE(FindTerminalUsers(elsewhere, -1, proc_.path()).users.empty());
  EXPECT_EQ(Pids(FindTerminalUsers(node_, -1, proc_.path()).users), std::vector<pid_t>{100});
}

// The port's own descriptor and lock, while it looks whether a mode it found is stale, are no
// other program's.
TEST_F(TerminalUsersTest, ThePortsOwnDescriptorAndLockAreNotAUser) {
  const pid_t self = getpid();
  proc_.Process(self, 0, "tarvik-control");
  proc_.Descriptor(self, 7, slave_);
  proc_.Lock(self, node_);
  EXPECT_TRUE(FindTerminalUsers(node_, 7, proc_.path()).users.empty());
  // Without a descriptor of its own (the open was refused), the lock is another port's.
  EXPECT_EQ(Pids(FindTerminalUsers(node_, -1, proc_.path()).users), std::vector<pid_t>{self});
}

// A serial port's exclusive mode ends with its last descriptor: one found set always has a live
// holder, even where none can be seen.
TEST_F(TerminalUsersTest, ASerialPortsModeIsNeverLeftByAProgramThatEnded) {
  struct stat port {};
  ASSERT_EQ(stat("/dev/null", &port), 0);  // a character device that is no pseudo-terminal
  const TerminalUsers users = FindTerminalUsers(port, -1, proc_.path());
  EXPECT_FALSE(LeftByAProgramThatEnded(users, false));
  EXPECT_EQ(WhyBusy("/dev/ttyUSB0", users, false),
            "Device or resource busy: /dev/ttyUSB0 is held by a program this user cannot look "
            "into");
  proc_.Process(100, 0, "minicom");
  proc_.Descriptor(100, 3, "/dev/null");
  EXPECT_EQ(WhyBusy("/dev/ttyUSB0", FindTerminalUsers(port, -1, proc_.path()), false),
            "Device or resource busy: /dev/ttyUSB0 is held by minicom (pid 100, user root)");
}

}  // namespace
}  // namespace tarvik
