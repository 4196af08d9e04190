// tarvik-control takes one optional port name and nothing else.

#include <gtest/gtest.h>

#include "tests/support/sim_process.h"

namespace tarvik {
namespace {

TEST(CommandLineTest, AnythingButOnePortNameIsAUsageError) {
  const std::vector<std::vector<std::string>> wrong = {
      {"--help"}, {"-platform"}, {"/dev/ttyS0", "COM2"}, {""}};
  for (const auto& args : wrong) {
    testing::SimProcess program(TARVIK_CONTROL_PATH, args);
    ASSERT_TRUE(program.Start());
    EXPECT_EQ(program.ExitStatus(5000), 2) << args[0];
    EXPECT_EQ(program.Stderr(), "usage: tarvik-control [PORT]\n") << args[0];
  }
}

}  // namespace
}  // namespace tarvik
