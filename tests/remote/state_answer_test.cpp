// The state's answer text: made once for a state, shared until the state changes.

#include "remote/state_answer.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

namespace tarvik::remote {
namespace {

State Linked(const std::string& port) {
  State state;
  state.link_up = true;
  state.connected = true;
  state.port = port;
  return state;
}

TEST(StateAnswerTest, OneTextForAStateAndANewOneForAChange) {
  StateAnswer answer;
  const auto first = answer.TextOf(Linked("COM1"));
  EXPECT_EQ(answer.TextOf(Linked("COM1")), first) << "the same state shares its text";

  const auto changed = answer.TextOf(Linked("COM2"));
  ASSERT_NE(changed, first);
  EXPECT_EQ(nlohmann::json::parse(*first)["port"], "COM1");
  const nlohmann::json body = nlohmann::json::parse(*changed);
  EXPECT_EQ(body["port"], "COM2");
  EXPECT_EQ(body["status"], "ok");
  EXPECT_TRUE(changed->ends_with("}\n"));
}

}  // namespace
}  // namespace tarvik::remote
