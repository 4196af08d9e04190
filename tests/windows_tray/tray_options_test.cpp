/*
 * Checks the small text rules around starting the tray program: which arguments it keeps for
 * itself, where its log goes, and how a listening address becomes a label and a URL for the panel.
 */
#include "programs/windows_tray/tray_options.h"

#include <gtest/gtest.h>

#include <string_view>
#include <vector>

#include "programs/windows_tray/panel_address.h"

namespace tarvik::tray {
namespace {

using Arguments = std::vector<std::string_view>;

// --console is removed wherever it stands before "--". After that mark it is passed on as an
// ordinary argument, and the mark itself is passed on too.
TEST(TrayOptionsTest, ConsoleIsTakenBeforeTheEndOfTheOptionsAndTheRestGoesOnInOrder) {
  struct Case {
    Arguments given;
    bool console;
    Arguments rest;
  } const cases[] = {
      {{}, false, {}},
      {{"--console"}, true, {}},
      {{"--settings", "x.ini", "--console", "COM5"}, true, {"--settings", "x.ini", "COM5"}},
      {{"--", "--console"}, false, {"--", "--console"}},
      {{"--console", "--", "--console"}, true, {"--", "--console"}},
  };
  for (const Case& c : cases) {
    const TrayOptions options = ParseTrayOptions(c.given);
    EXPECT_EQ(options.console, c.console);
    EXPECT_EQ(options.service_arguments, c.rest);
  }
}

TEST(TrayOptionsTest, TheLogLiesBesideTheSettingsFile) {
  EXPECT_EQ(LogFileBeside("/home/ann/.config/tarvik-control/Planinfo.ini"),
            "/home/ann/.config/tarvik-control/tarvik-control.log");
}

TEST(PanelAddressTest, ThePanelIsReachedHereOnLoopbackWhenTheServerListensEverywhere) {
  struct Case {
    std::string_view address;
    int port;
    std::string_view token;
    std::string_view listening, url;
  } const cases[] = {
      {"127.0.0.1", 9600, "0123abcd", "127.0.0.1:9600", "http://127.0.0.1:9600/#token=0123abcd"},
      {"0.0.0.0", 8080, "ff", "0.0.0.0:8080", "http://127.0.0.1:8080/#token=ff"},
      {"192.168.1.20", 9600, "", "192.168.1.20:9600", "http://192.168.1.20:9600/"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    EXPECT_EQ(ListeningOn(c.address, c.port), c.listening);
    EXPECT_EQ(PanelUrl(c.address, c.port, c.token), c.url);
  }
  EXPECT_EQ(ListeningOn("127.0.0.1", 0), "");
}

}  // namespace
}  // namespace tarvik::tray
