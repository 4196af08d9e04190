/*
 * Checks in tables the two steps that a change of the connect flags goes through.
 * ParseConnectFlags turns a JSON body into a ConnectFlagsChange or a refusing Reply, and
 * FlagsAfter applies a change to the present flags or refuses it with a Reply. A body that cannot
 * be read as a change is a 400 with a code and the field's name in its message; a readable change
 * that does not fit the present flags is a 422.
 */
#include "remote/connect_flags.h"

#include <gtest/gtest.h>

#include <string>
#include <variant>

namespace tarvik::remote {
namespace {

TEST(ConnectFlagsTest, ABodyNamesOnlyTheFlagsAsTrueOrFalse) {
  struct Case {
    const char* body;
    const char* code;   // "": taken
    const char* named;  // what the message names
  };
  // One flag is enough, but an empty object is refused, and its message names auto_connect. Types
  // are strict: 1, "true" and null are not taken for a boolean. Names are matched with their case.
  const Case cases[] = {
      {R"({"auto_connect":true})", "", ""},
      {R"({"start_timer":false,"auto_connect":true})", "", ""},
      {R"({})", "bad-value", "auto_connect"},
      {R"({"auto_connect":1})", "bad-value", "auto_connect"},
      {R"({"start_timer":"true"})", "bad-value", "start_timer"},
      {R"({"start_timer":null})", "bad-value", "start_timer"},
      {R"({"AutoConnect":true})", "unknown-field", "AutoConnect"},
      {R"({"auto_connect":true,"port":"COM1"})", "unknown-field", "port"},
  };
  for (const Case& c : cases) {
    const auto parsed = ParseConnectFlags(nlohmann::json::parse(c.body));
    if (std::string(c.code).empty()) {
      EXPECT_TRUE(std::holds_alternative<ConnectFlagsChange>(parsed)) << c.body;
      continue;
    }
    const Reply* reply = std::get_if<Reply>(&parsed);
    ASSERT_NE(reply, nullptr) << c.body;
    EXPECT_EQ(reply->status, 400) << c.body;
    EXPECT_EQ(reply->code, c.code) << c.body;
    EXPECT_NE(reply->message.find(c.named), std::string::npos) << c.body << ": " << reply->message;
  }
}

// The window greys StartTimer while AutoConnect is not ticked; unticking AutoConnect leaves
// StartTimer as it was.
TEST(ConnectFlagsTest, StartTimerChangesOnlyWithAutoConnect) {
  struct Case {
    ConnectFlags now;
    ConnectFlagsChange change;
    std::optional<ConnectFlags> after;  // none: refused
  };
  // StartTimer is judged by AutoConnect as the change leaves it: from {false, false}, setting both
  // true is taken, while from {true, true}, setting both false is refused. The last row is taken
  // with AutoConnect off because StartTimer is already true, so nothing changes.
  const Case cases[] = {
      {{false, false}, {true, std::nullopt}, ConnectFlags{true, false}},
      {{true, false}, {std::nullopt, true}, ConnectFlags{true, true}},
      {{true, true}, {false, std::nullopt}, ConnectFlags{false, true}},
      {{false, false}, {true, true}, ConnectFlags{true, true}},
      {{false, false}, {std::nullopt, true}, std::nullopt},
      {{true, true}, {false, false}, std::nullopt},
      {{false, true}, {std::nullopt, true}, ConnectFlags{false, true}},
  };
  for (const Case& c : cases) {
    const auto after = FlagsAfter(c.now, c.change);
    const std::string what = std::to_string(c.now.auto_connect) +
                             std::to_string(c.now.start_timer) + " changed by " +
                             std::to_string(c.change.auto_connect.value_or(2)) +
                             std::to_string(c.change.start_timer.value_or(2));
    if (c.after) {
      ASSERT_TRUE(std::holds_alternative<ConnectFlags>(after)) << what;
      EXPECT_EQ(std::get<ConnectFlags>(after), *c.after) << what;
    } else {
      ASSERT_TRUE(std::holds_alternative<Reply>(after)) << what;
      EXPECT_EQ(std::get<Reply>(after).status, 422) << what;
    }
  }
}

}  // namespace
}  // namespace tarvik::remote
