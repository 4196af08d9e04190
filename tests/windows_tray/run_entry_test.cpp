/*
 * Checks how a program and its settings path become one quoted command line, and how such a line
 * is recognised as starting a given program. Everything passes as plain strings. The commands
 * RunEntryCommand builds are also given to RunEntryStarts, so the two must agree on the quoting.
 */
#include "programs/windows_tray/run_entry.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace tarvik::tray {
namespace {

TEST(RunEntryTest, TheCommandQuotesEachPartAsTheSystemSplitsItBack) {
  struct Case {
    std::string program;
    std::optional<std::string> settings;
    std::string command;
  } const cases[] = {
      {R"(C:\Users\Ann Lee\AppData\Local\Programs\Tarvik Control\tarvik-control.exe)", std::nullopt,
       R"("C:\Users\Ann Lee\AppData\Local\Programs\Tarvik Control\tarvik-control.exe")"},
      {R"(C:\T\tarvik-control.exe)", R"(D:\show settings\Planinfo.ini)",
       R"("C:\T\tarvik-control.exe" --settings "D:\show settings\Planinfo.ini")"},
      // A backslash before the closing quote would escape it.
      {R"(C:\T\tarvik-control.exe)", R"(\\server\share\)",
       R"("C:\T\tarvik-control.exe" --settings "\\server\share\\")"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    EXPECT_EQ(RunEntryCommand(c.program, c.settings), c.command);
  }
}

TEST(RunEntryTest, QuotesInsideAnArgumentAreEscapedWithTheirBackslashes) {
  EXPECT_EQ(QuotedArgument(R"(a"b)"), R"("a\"b")");
  // The backslash before the quote is doubled and one more escapes the quote, which makes three.
  // Away from a quote a backslash stays single, and an empty argument still needs its pair of
  // quotes to count as one.
  EXPECT_EQ(QuotedArgument(R"(a\"b)"), R"("a\\\"b")");
  EXPECT_EQ(QuotedArgument(R"(a\b)"), R"("a\b")");
  EXPECT_EQ(QuotedArgument(""), R"("")");
}

TEST(RunEntryTest, TheEntryIsThisCopysOnlyWhenItStartsThisProgram) {
  const std::string program = R"(C:\Programs\Tarvik Control\tarvik-control.exe)";
  // Letter case does not matter, but the whole path must match: a longer name such as .exe.old is
  // another program.
  struct Case {
    std::string value;
    bool ours;
  } const cases[] = {
      {RunEntryCommand(program, std::nullopt), true},
      {RunEntryCommand(program, R"(D:\Planinfo.ini)"), true},
      {R"("c:\programs\tarvik control\TARVIK-CONTROL.EXE")", true},
      {R"(C:\Programs\Tarvik\tarvik-control.exe --settings x)", false},
      {R"("D:\Other\tarvik-control.exe")", false},
      {R"("C:\Programs\Tarvik Control\tarvik-control.exe.old")", false},
      {"", false},
      {R"(")", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(RunEntryStarts(c.value, program), c.ours);
  }
  // Without quotes the program ends at the first space.
  EXPECT_TRUE(RunEntryStarts(R"(C:\T\tray.exe --console)", R"(C:\T\tray.exe)"));
}

}  // namespace
}  // namespace tarvik::tray
