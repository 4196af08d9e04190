/*
 * Checks, table by table, which Host headers the server's rule takes for a given listening
 * address, when an Origin matches the Host, and how deeply a JSON text may nest before it is
 * turned away.
 */
#include "remote/host_rule.h"

#include <gtest/gtest.h>

#include <string>

#include "remote/json_depth.h"

namespace tarvik::remote {
namespace {

TEST(HostRuleTest, OnlyTheNamesTheProgramListensAsAreTaken) {
  // The extra name is given in mixed case and matched by a lower-case row, so case does not count.
  const HostRule loopback("127.0.0.1", {"Stage-PC.venue"});
  const HostRule everywhere("0.0.0.0", {});
  struct Case {
    const char* host;
    bool on_loopback;
    bool on_every_address;
  };
  // Look-alikes such as 127.0.0.1.evil.example show that the whole name must match, not its
  // beginning.
  const Case cases[] = {
      {"127.0.0.1:9600", true, true},
      {"127.0.0.1", true, true},
      {"localhost:9600", true, true},
      {"LocalHost", true, true},
      {"stage-pc.venue:9600", true, false},
      {"192.168.1.20:9600", false, true},
      {"[::1]:9600", false, true},
      {"evil.example", false, false},
      {"127.0.0.1.evil.example", false, false},
      {"localhost.evil.example:9600", false, false},
      {"", false, false},
      {":9600", false, false},
      {"[::1", false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(loopback.Allows(c.host), c.on_loopback) << c.host;
    EXPECT_EQ(everywhere.Allows(c.host), c.on_every_address) << c.host;
  }
}

TEST(HostRuleTest, TheOriginIsThePagesOwn) {
  // Scheme, host and port must all agree, with case ignored: port 9601 against 9600 fails, and so
  // does https.
  EXPECT_TRUE(HostRule::SameOrigin("http://127.0.0.1:9600", "127.0.0.1:9600"));
  EXPECT_TRUE(HostRule::SameOrigin("HTTP://LocalHost:9600", "localhost:9600"));
  EXPECT_FALSE(HostRule::SameOrigin("http://127.0.0.1:9601", "127.0.0.1:9600"));
  EXPECT_FALSE(HostRule::SameOrigin("https://127.0.0.1:9600", "127.0.0.1:9600"));
  EXPECT_FALSE(HostRule::SameOrigin("null", "127.0.0.1:9600"));
  EXPECT_FALSE(HostRule::SameOrigin("http://evil.example", "127.0.0.1:9600"));
}

TEST(JsonDepthTest, BracketsCountOutsideStringsOnly) {
  const std::string deep = std::string(33, '[') + std::string(33, ']');
  const std::string limit = std::string(32, '[') + std::string(32, ']');
  struct Case {
    std::string text;
    bool within;
  };
  // With a limit of 32, 33 brackets fail. An escaped quote keeps the string open, so its brackets
  // are not counted; an escaped backslash lets the next quote close it, so the 40 braces count.
  const Case cases[] = {
      {R"({"source":"HDMI"})", true},
      {limit, true},
      {deep, false},
      {std::string(65000, '['), false},
      {"{\"a\":\"" + std::string(100, '[') + "\"}", true},
      {R"({"a":"\"[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[["})", true},
      {R"({"a":"\\"})" + std::string(40, '{'), false},
      {"not json", true},
      {"", true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(JsonNestsWithin(c.text, kMostJsonDepth), c.within) << c.text.substr(0, 60);
}

}  // namespace
}  // namespace tarvik::remote
