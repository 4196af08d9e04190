// What the Windows program's icon reads of the service, and remote control off and on from it.

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <thread>

#include "platform/system_clock.h"
#include "programs/headless/headless_service.h"
#include "tests/support/free_port.h"
#include "tests/support/temp_folder.h"

namespace tarvik {
namespace {

// The verbs thread's turn comes within milliseconds; this bounds a fault, not a pace.
bool Within2s(const std::function<bool()>& done) {
  for (int i = 0; i < 200 && !done(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return done();
}

TEST(ServiceOutlookTest, TheIconSeesWhereRemoteControlListensAndTurnsItOffAndOnAgain) {
  testing::TempFolder folder;
  const int port = testing::FreePort(testing::PortKind::Tcp);
  const int osc_port = testing::FreePort(testing::PortKind::Udp);
  ASSERT_NE(port, 0);
  ASSERT_NE(osc_port, 0);
  const std::filesystem::path settings = folder.path() / "Planinfo.ini";
  std::ofstream(settings) << "[REMOTE]\nAddress=127.0.0.1\nHttpPort=" << port
                          << "\nOscPort=" << osc_port << "\n";
  std::FILE* quiet = std::tmpfile();
  SystemClock clock;
  // A port that cannot open: the link stays down and wanted, the service trying again.
  HeadlessService service(
      {(folder.path() / "no-such-port").string(), settings, false, quiet, quiet}, clock);
  ASSERT_EQ(service.Start(), "");

  HeadlessService::Outlook look = service.Look();
  EXPECT_FALSE(look.link_up);
  EXPECT_TRUE(look.link_wanted);
  EXPECT_EQ(look.listen_address, "127.0.0.1");
  EXPECT_EQ(look.http_port, port);

  service.SetRemote(false);
  EXPECT_TRUE(Within2s([&] { return service.Look().http_port == 0; }));
  EXPECT_FALSE(service.remote_service().Listening());
  service.SetRemote(true);
  EXPECT_TRUE(Within2s([&] { return service.Look().http_port == port; }));
  EXPECT_TRUE(service.remote_service().Listening());

  service.Stop();
  EXPECT_EQ(service.Look().http_port, 0);
  std::fclose(quiet);
}

}  // namespace
}  // namespace tarvik
