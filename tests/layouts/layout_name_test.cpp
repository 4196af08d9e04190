/*
 * Runs a table of names through CheckLayoutName and compares both the problem found and the
 * character blamed for it. The rows pair names that pass with near neighbours that fail, so that a
 * rule made too wide or too narrow shows up. Several names break more than one rule, and their
 * rows fix which problem is reported.
 */
#include "layouts/layout_name.h"

#include <gtest/gtest.h>

#include <string>

namespace tarvik {
namespace {

// Where two rules are broken, "../Planinfo" is refused for its slash and not its leading dot, ".."
// for its leading dot and not its trailing one, and "x. " for the outer space.
TEST(CheckLayoutName, APlainNameOfAnyScriptAndNeverAPath) {
  using P = NameProblem;
  // The limit counts bytes, not characters: the 21 Chinese characters below make 63 bytes and
  // pass, 22 make 66 and do not.
  const std::string longest(kLayoutNameMaxBytes, 'a');
  const struct {
    // A std::string, since the row with a NUL in it needs its length of 8 given; a plain C string
    // would end at "nul" and test another name.
    std::string name;
    NameProblem problem;
    // The whole UTF-8 sequence of the refused character, so three bytes for the full-width comma;
    // empty for the problems that blame no single character.
    std::string character;
  } cases[] = {
      {"Stage A", P::kNone, ""},
      {"show-2024_v1.2", P::kNone, ""},
      {"演出 第1场", P::kNone, ""},
      {"Café Ωmega", P::kNone, ""},
      {"ａｂｃ１２３", P::kNone, ""},  // full-width letters and digits are letters and digits
      {longest, P::kNone, ""},
      {longest + "a", P::kTooLong, ""},
      // A Chinese character is three bytes: 21 fit, 22 do not.
      {"一二三四五六七八九十一二三四五六七八九十一", P::kNone, ""},
      {"一二三四五六七八九十一二三四五六七八九十一二", P::kTooLong, ""},
      {"", P::kEmpty, ""},
      {"..", P::kLeadingDot, ""},
      {"../Planinfo", P::kCharacter, "/"},
      {".hidden", P::kLeadingDot, ""},
      {"a/b", P::kCharacter, "/"},
      {"a\\b", P::kCharacter, "\\"},
      {"/etc/passwd", P::kCharacter, "/"},
      {"tab\there", P::kCharacter, "\t"},
      {"new\nline", P::kCharacter, "\n"},
      {std::string("nul\0byte", 8), P::kCharacter, std::string(1, '\0')},
      {"colon:", P::kCharacter, ":"},
      {"star*", P::kCharacter, "*"},
      {"演出，第一场", P::kCharacter, "，"},
      {"no\u00a0break", P::kCharacter, "\u00a0"},
      {"right\u202eleft", P::kCharacter, "\u202e"},
      {"zero\u200bwidth", P::kCharacter, "\u200b"},
      {" lead", P::kOuterSpace, ""},
      {"trail ", P::kOuterSpace, ""},
      {"bad \xff byte", P::kNotUtf8, ""},
      {"overlong \xc0\xaf", P::kNotUtf8, ""},
      {"surrogate \xed\xa0\x80", P::kNotUtf8, ""},
      {"cut \xe4\xb8", P::kNotUtf8, ""},
      // What Windows drops or opens as a device: a layout file moves between the two systems.
      {"x.", P::kTrailingDot, ""},
      {"Stage A..", P::kTrailingDot, ""},
      {"x. ", P::kOuterSpace, ""},
      {"CON", P::kReserved, ""},
      {"nul", P::kReserved, ""},
      {"Prn", P::kReserved, ""},
      {"aux.ini", P::kReserved, ""},
      {"AUX .txt", P::kReserved, ""},
      {"COM1", P::kReserved, ""},
      {"com9.tar.gz", P::kReserved, ""},
      {"LPT5", P::kReserved, ""},
      {"lpt1.x", P::kReserved, ""},
      {"COM0", P::kNone, ""},
      {"COM10", P::kNone, ""},
      {"LPT", P::kNone, ""},
      {"CONSOLE", P::kNone, ""},
      {"my CON", P::kNone, ""},
      {"con-1", P::kNone, ""},
      {"x.CON", P::kNone, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const NameCheck check = CheckLayoutName(c.name);
    EXPECT_EQ(check.problem, c.problem);
    EXPECT_EQ(check.character, c.character);
  }
}

}  // namespace
}  // namespace tarvik
