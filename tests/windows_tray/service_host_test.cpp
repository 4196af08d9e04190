// The service as the Windows program's icon runs it: on a thread of its own, ended by the icon.

#include "programs/windows_tray/service_host.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <functional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/system_clock.h"
#include "tests/support/free_port.h"
#include "tests/support/temp_folder.h"

namespace tarvik::tray {
namespace {

// The service's thread answers within milliseconds; this bounds a fault, not a pace.
bool Within5s(const std::function<bool()>& done) {
  // 500 rounds of 10 ms make the 5 s; the loop stops as soon as the condition holds.
  for (int i = 0; i < 500 && !done(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  // Asked once more, for a condition that came true during the last sleep.
  return done();
}

class ServiceHostTest : public ::testing::Test {
 protected:
  ServiceHostTest() {
    // The stream is a temporary, so the file is closed and complete at the end of this statement,
    // before a test starts a host that reads it.
    std::ofstream(settings_) << "[REMOTE]\nAddress=127.0.0.1\nHttpPort=" << http_port_
                             << "\nOscPort=" << testing::FreePort(testing::PortKind::Udp) << "\n";
  }

  testing::TempFolder folder_;
  const std::filesystem::path settings_ = folder_.path() / "Planinfo.ini";
  // Kept as members because the arguments are string views: the text they point to has to outlive
  // the host.
  const std::string settings_text_ = settings_.string();
  // Nothing exists at this path, so the link is wanted but cannot come up.
  const std::string port_text_ = (folder_.path() / "no-such-port").string();
  const int http_port_ = testing::FreePort(testing::PortKind::Tcp);
  SystemClock clock_;
};

TEST_F(ServiceHostTest, TheIconSeesTheServiceListenTurnsRemoteControlOffAndEndsIt) {
  const std::vector<std::string_view> arguments = {"--settings", settings_text_, port_text_};
  ServiceHost host(arguments, "test", settings_, clock_);
  // The port is 0 until the server listens, and 0 again while remote control is off.
  ASSERT_TRUE(Within5s([&] { return host.CurrentStatus().http_port != 0; }));
  TrayHost::Status status = host.CurrentStatus();
  EXPECT_EQ(status.http_port, http_port_);
  EXPECT_EQ(status.listen_address, "127.0.0.1");
  EXPECT_FALSE(status.link_up);
  EXPECT_TRUE(status.link_wanted);
  EXPECT_FALSE(status.ended);
  EXPECT_EQ(host.Token().size(), 32u);

  host.SetRemote(false);
  EXPECT_TRUE(Within5s([&] { return host.CurrentStatus().http_port == 0; }));
  host.SetRemote(true);
  EXPECT_TRUE(Within5s([&] { return host.CurrentStatus().http_port == http_port_; }));

  host.End();
  // No wait is needed here: End() returns only once the service has ended.
  EXPECT_TRUE(host.CurrentStatus().ended);
  EXPECT_EQ(host.ExitStatus(), 0);
  host.End();  // a second time, as the program's end after the session's: nothing more
}

TEST_F(ServiceHostTest, AServiceThatEndsByItselfTellsTheIconWithItsStatus) {
  struct Case {
    std::vector<std::string_view> arguments;
    int status;
  } const cases[] = {
      {{"--version"}, 0},
      {{"--no-such-option"}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.arguments.front()));
    ServiceHost host(c.arguments, "test", settings_, clock_);
    EXPECT_TRUE(Within5s([&] { return host.CurrentStatus().ended; }));
    // Called even though the service has already ended by itself; its own status, such as 2 for an
    // unknown option, is kept.
    host.End();
    EXPECT_EQ(host.ExitStatus(), c.status);
  }
}

}  // namespace
}  // namespace tarvik::tray
