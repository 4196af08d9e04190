/*
 * Pins down how profile text is parsed, looked up, changed and written back, first in memory and
 * then on disk. The ProfileDocument tests of changes go from Parse through a change to Serialize
 * and compare the whole text, so one stray byte fails them. The PrivateProfileFile tests make such
 * changes through PrivateProfile on a file in a temporary folder, and use its bytes, inode number,
 * permissions and neighbours to tell a replaced file from an untouched one. ProfileBatch serves
 * both layers: ApplyTo changes a document, Apply a file. In the tables of changes a document is
 * parsed anew for each case.
 */
#include "platform/private_profile.h"
#include "tests/support/temp_folder.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace tarvik {
namespace {

namespace fs = std::filesystem;

// As an operator brings it from Windows: CRLF, a comment, names in any case,
// blank lines between sections, a hand edit with blanks around '='.
const std::string kWindowsFile =
    "; Tarvik Control settings\r\n"
    "[CONNECT]\r\n"
    "ConnectFlag=1\r\n"
    "StartTimerFlag = 0\r\n"
    "\r\n"
    "[plancount]\r\n"
    "daytimecount=2\r\n"
    "\r\n"
    "[DAYTIME]\r\n"
    "Time0= 8: 5: 0,1,3\r\n"
    "Time1=12:30: 0,2,10\r\n"
    "\r\n"
    "[Mode0]\r\n"
    "In1=128,128,0,0\r\n"
    "Out1 =\t1024,768,0,0 \r\n";

// Replaces the first occurrence of `from`, so a pattern must be long enough to hit the intended
// line. A pattern that is not found fails the test and returns the text unchanged. It is EXPECT
// and not ASSERT because ASSERT returns without a value, which a function returning a string
// cannot do.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
  const std::size_t at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

TEST(ProfileDocument, ReadsAWindowsFile) {
  const ProfileDocument document = ProfileDocument::Parse(kWindowsFile);
  struct Case {
    const char* section;
    const char* key;
    const char* expected;
  };
  // Section and key names match in any case, and blanks and tabs around a value are dropped: the
  // line "Time0= 8: 5: 0,1,3" reads as "8: 5: 0,1,3", with its inner blanks kept. The last two
  // cases get the default for two different reasons, a missing key in a present section and a
  // missing section.
  const Case cases[] = {
      {"CONNECT", "ConnectFlag", "1"},       {"connect", "STARTTIMERFLAG", "0"},
      {"PLANCOUNT", "DayTimeCount", "2"},    {"DAYTIME", "Time0", "8: 5: 0,1,3"},
      {"DAYTIME", "Time1", "12:30: 0,2,10"}, {"MODE0", "out1", "1024,768,0,0"},
      {"CONNECT", "DeviceID", "(default)"},  {"ONCETIME", "Time0", "(default)"},
  };
  for (const Case& c : cases) {
    // 259 is longer than the values and the default here, so nothing is cut;
    // ReadStringCutsToMaxChars covers the cutting.
    EXPECT_EQ(document.ReadString(c.section, c.key, "(default)", 259), c.expected)
        << c.section << "/" << c.key;
  }
}

TEST(ProfileDocument, WritingOneKeyLeavesEveryOtherByte) {
  struct Case {
    const char* section;
    const char* key;
    const char* value;
    std::string expected;
  };
  // A changed key keeps the file's spelling, not the caller's, but loses the blanks around '=':
  // "StartTimerFlag = 0" set to 1 becomes "StartTimerFlag=1". A new key goes after the last key of
  // its section, before the blank line that parts it from the next one. A key of an unknown
  // section brings a new header at the end of the file.
  const Case cases[] = {
      {"connect", "connectflag", "0",
       Replaced(kWindowsFile, "ConnectFlag=1\r\n", "ConnectFlag=0\r\n")},
      {"CONNECT", "StartTimerFlag", "1",
       Replaced(kWindowsFile, "StartTimerFlag = 0\r\n", "StartTimerFlag=1\r\n")},
      {"CONNECT", "DeviceID", "3",
       Replaced(kWindowsFile, "StartTimerFlag = 0\r\n", "StartTimerFlag = 0\r\nDeviceID=3\r\n")},
      {"ONCETIME", "Time0", "2015-7-23,10: 0: 0,0,5",
       kWindowsFile + "[ONCETIME]\r\nTime0=2015-7-23,10: 0: 0,0,5\r\n"},
  };
  for (const Case& c : cases) {
    ProfileDocument document = ProfileDocument::Parse(kWindowsFile);
    ASSERT_TRUE(document.Set(c.section, c.key, c.value));
    EXPECT_EQ(document.Serialize(), c.expected) << c.section << "/" << c.key;
    // Parsing the output again shows that the written line is also found by a reader, not just
    // that its bytes look right.
    EXPECT_EQ(ProfileDocument::Parse(document.Serialize()).Get(c.section, c.key), c.value);
  }
}

TEST(ProfileDocument, ReadsOddFilesAndKeepsTheirBytes) {
  struct Case {
    const char* name;
    std::string text;
    const char* section;
    const char* key;
    // Absent and empty are different answers: "x=" gives an empty string, while a key that cannot
    // be found gives nullopt.
    std::optional<std::string> expected;
  };
  // A line that opens with '[' but lacks ']' is no header, so in "[A]\n[B\nx=1\n" the key x still
  // belongs to A. CR alone ends a line when the text has no LF; once there is an LF, a lone CR is
  // ordinary text, so "x=1\ry=2" is one value. In "x=1\r" after CRLF lines the last CR is dropped
  // from the value yet still serialized.
  const Case cases[] = {
      {"LF breaks", "[A]\nx=1\n", "A", "x", "1"},
      {"tabs and blanks trimmed", " \t[ A ]\t\n\t x \t=\t 1 2 \t\n", "A", "x", "1 2"},
      {"text after the header's bracket", "[A] ; note\nx=1\n", "A", "x", "1"},
      {"empty value", "[A]\nx=\n", "A", "x", ""},
      {"first key wins", "[A]\nx=1\nX=2\n", "A", "x", "1"},
      {"first section wins", "[A]\nx=1\n[a]\nx=2\n", "a", "x", "1"},
      {"later duplicate section unseen", "[A]\ny=1\n[A]\nx=2\n", "A", "x", std::nullopt},
      {"comment is not a key", "[A]\n;x=1\n  ; x=2\n", "A", "x", std::nullopt},
      {"key before any section", "x=1\n[A]\n", "A", "x", std::nullopt},
      {"no header without its bracket", "[A]\n[B\nx=1\n", "A", "x", "1"},
      {"value keeps inner '='", "[A]\nx=a=b\n", "A", "x", "a=b"},
      {"last line without break", "[A]\r\nx=1", "A", "x", "1"},
      {"cut between CR and LF", "[A]\r\nx=1\r", "A", "x", "1"},
      {"byte-order mark", "\xEF\xBB\xBF[A]\r\nx=1\r\n", "A", "x", "1"},
      {"line without '='", "[A]\nx\n", "A", "x", std::nullopt},
      {"empty file", "", "A", "x", std::nullopt},
      {"CR-only breaks", "[B]\ry=2\r[A]\rx=1\r", "A", "x", "1"},
      {"CR-only without a last break", "[A]\rx=1", "A", "x", "1"},
      {"a lone CR in an LF file stays in its line", "[A]\nx=1\ry=2\n", "A", "x", "1\ry=2"},
  };
  for (const Case& c : cases) {
    const ProfileDocument document = ProfileDocument::Parse(c.text);
    EXPECT_EQ(document.Get(c.section, c.key), c.expected) << c.name;
    // Lines the parser cannot use, such as keys before a section, the byte-order mark or a line
    // without '=', must come back too, or saving one key would damage the rest of the file.
    EXPECT_EQ(document.Serialize(), c.text) << c.name;
  }
}

// As Windows' profile functions do: a key given the value it already has, as it reads, keeps
// its line byte for byte; any other value rewrites it in the key's spelling.
TEST(ProfileDocument, WritingTheValueAKeyHasLeavesItsLine) {
  // The new value is compared after trimming, and then exactly. " 1\t" equals a stored 1 and
  // leaves the line alone, while "01" against "1", "A" against "a" and one inner blank against two
  // count as different and rewrite the line. A rewritten line has no blanks around '='.
  const struct {
    std::string line;
    std::string value;
    std::string expected;
  } cases[] = {
      {"ConnectFlag \t= \t1", "1", "ConnectFlag \t= \t1"},
      {"  connectflag=1 \t", "1", "  connectflag=1 \t"},
      {"ConnectFlag=1", " 1\t", "ConnectFlag=1"},
      {"Port = /dev/ttyUSB0 ", "/dev/ttyUSB0", "Port = /dev/ttyUSB0 "},
      {"Name=a  b", "a  b", "Name=a  b"},
      {"Empty =", "", "Empty ="},
      {"ConnectFlag \t= \t1", "0", "ConnectFlag=0"},
      {"ConnectFlag=01", "1", "ConnectFlag=1"},
      {"Name=A", "a", "Name=a"},
      {"Name=a b", "a  b", "Name=a  b"},
      {"Empty=", "0", "Empty=0"},
  };
  for (const auto& c : cases) {
    // The key is cut from the line untrimmed, for example "ConnectFlag \t" or "  connectflag", so
    // Set also has to trim the names it is given.
    const std::string key = c.line.substr(0, c.line.find('='));
    // The section [X] behind the line shows that a rewrite does not spill into what follows.
    ProfileDocument document = ProfileDocument::Parse("[CONNECT]\r\n" + c.line + "\r\n[X]\r\n");
    ASSERT_TRUE(document.Set("CONNECT", key, c.value)) << c.line;
    EXPECT_EQ(document.Serialize(), "[CONNECT]\r\n" + c.expected + "\r\n[X]\r\n") << c.line;
  }
}

// Covers where changed lines land, which line break they get and what deletion takes with it.
// Changes of a batch are applied in the order they were added.
TEST(ProfileDocument, ChangesPlaceLinesAsWindowsDoes) {
  struct Case {
    const char* name;
    std::string before;
    ProfileBatch changes;
    std::string after;
  };
  // A new line takes the style of the file's first line break, whatever its neighbours use: after
  // "[A]\r\nx=1\ny=1\n" the added z=2 ends in CRLF. With no break in the text at all the style is
  // CRLF, so "[A]" becomes "[A]\r\nz=2\r\n", the header getting its missing break first. In the
  // page save, deleting DAYTIME and writing it again makes a new section, which therefore ends up
  // behind CONNECT; ReplaceSection is the call that keeps the place.
  const Case cases[] = {
      {"in place keeps the key's spelling", "[A]\nKey = 1\nz=2\n",
       ProfileBatch().Write("a", "KEY", "5"), "[A]\nKey=5\nz=2\n"},
      {"in place on a last line without break", "[A]\nx=1", ProfileBatch().Write("A", "x", "2"),
       "[A]\nx=2"},
      {"after the section's last key, before its blank lines", "[A]\nx=1\n\n\n[B]\ny=1\n",
       ProfileBatch().Write("A", "z", "2"), "[A]\nx=1\nz=2\n\n\n[B]\ny=1\n"},
      {"after the last key, before a comment", "[A]\nx=1\n; about B\n[B]\n",
       ProfileBatch().Write("A", "z", "2"), "[A]\nx=1\nz=2\n; about B\n[B]\n"},
      {"section without keys", "[A]\n\n[B]\n", ProfileBatch().Write("A", "z", "2"),
       "[A]\nz=2\n\n[B]\n"},
      {"header on a last line without break", "[A]", ProfileBatch().Write("A", "z", "2"),
       "[A]\r\nz=2\r\n"},
      {"new section after a last line without break", "[A]\nx=1",
       ProfileBatch().Write("B", "y", "2"), "[A]\nx=1\n[B]\ny=2\n"},
      {"new section in a CRLF file", "[A]\r\nx=1\r\n", ProfileBatch().Write("B", "y", "2"),
       "[A]\r\nx=1\r\n[B]\r\ny=2\r\n"},
      {"style of the first line break", "[A]\r\nx=1\ny=1\n", ProfileBatch().Write("A", "z", "2"),
       "[A]\r\nx=1\ny=1\nz=2\r\n"},
      {"empty file gets CRLF", "", ProfileBatch().Write("S", "k", "v"), "[S]\r\nk=v\r\n"},
      {"CR-only file keeps CR", "[A]\rx=1\r",
       ProfileBatch().Write("A", "y", "2").Write("B", "z", "3"), "[A]\rx=1\ry=2\r[B]\rz=3\r"},
      {"first of duplicate sections", "[A]\nx=1\n[a]\nx=2\n", ProfileBatch().Write("A", "x", "3"),
       "[A]\nx=3\n[a]\nx=2\n"},
      {"key of a later duplicate goes to the first", "[A]\n[A]\nx=2\n",
       ProfileBatch().Write("A", "x", "3"), "[A]\nx=3\n[A]\nx=2\n"},
      {"names trimmed", "[A]\n", ProfileBatch().Write(" A\t", " x ", "v"), "[A]\nx=v\n"},
      {"delete key keeps the rest", "[A]\r\nx=1\r\ny=2\r\n[B]\r\nx=3\r\n",
       ProfileBatch().DeleteKey("a", "X"), "[A]\r\ny=2\r\n[B]\r\nx=3\r\n"},
      {"delete key takes every copy", "[A]\nx=1\n;c\nX=2\n", ProfileBatch().DeleteKey("A", "x"),
       "[A]\n;c\n"},
      {"delete section takes its lines and its duplicates",
       "; top\n[A]\nx=1\n\n[B]\ny=2\n[a]\nz=3\n", ProfileBatch().DeleteSection("A"),
       "; top\n[B]\ny=2\n"},
      {"delete missing key", "[A]\nx=1\n", ProfileBatch().DeleteKey("A", "y"), "[A]\nx=1\n"},
      {"delete missing section", "[A]\nx=1\n", ProfileBatch().DeleteSection("B"), "[A]\nx=1\n"},
      {"page save: section rewritten, count elsewhere",
       "[PLANCOUNT]\r\ndaytimecount=2\r\n[DAYTIME]\r\nTime0=a\r\nTime1=b\r\n[CONNECT]\r\nDeviceID="
       "1\r\n",
       ProfileBatch()
           .DeleteSection("DAYTIME")
           .Write("DAYTIME", "Time0", "c")
           .Write("PLANCOUNT", "daytimecount", "1"),
       "[PLANCOUNT]\r\ndaytimecount=1\r\n[CONNECT]\r\nDeviceID=1\r\n[DAYTIME]\r\nTime0=c\r\n"},
  };
  for (const Case& c : cases) {
    ProfileDocument document = ProfileDocument::Parse(c.before);
    // Deleting a key or section that is not there also counts as success and leaves the text as it
    // was.
    EXPECT_TRUE(c.changes.ApplyTo(document)) << c.name;
    EXPECT_EQ(document.Serialize(), c.after) << c.name;
  }
}

// Keys and sections appear twice here because lookups take the first match. If a deletion removed
// the first copy alone, the second would surface and the deleted value would seem to change
// instead of vanish.
TEST(ProfileDocument, DeletedKeysAndSectionsReadAsAbsent) {
  ProfileDocument document = ProfileDocument::Parse("[A]\nx=1\nx=2\n[B]\ny=1\n[b]\ny=2\n");
  ASSERT_TRUE(document.DeleteKey("A", "x"));
  ASSERT_TRUE(document.DeleteSection("B"));
  EXPECT_EQ(document.Get("A", "x"), std::nullopt);
  EXPECT_EQ(document.Get("B", "y"), std::nullopt);
}

TEST(ProfileDocument, RefusesNamesAndValuesThatWouldBreakLines) {
  struct Case {
    std::string section;
    std::string key;
    std::string value;
  };
  // Each of these would read back as something else. A ']' ends the header early, '=' in a key
  // moves the split, a leading ';' makes the line a comment, a leading '[' makes it look like a
  // header, and a CR or LF starts a new line: the value "1\r\n[B]" would open a section. Names
  // that are empty after trimming are refused, and so is a NUL in a value, which needs the
  // explicit length 3 to get past the string constructor.
  const Case cases[] = {
      {"A]B", "x", "1"},  {"", "x", "1"},     {" \t", "x", "1"},
      {"A\r", "x", "1"},  {"A\nB", "x", "1"}, {"A", "", "1"},
      {"A", " ", "1"},    {"A", "a=b", "1"},  {"A", ";x", "1"},
      {"A", "[x]", "1"},  {"A", "a\nb", "1"}, {"A", "x", "1\r\n[B]"},
      {"A", "x", "a\nb"}, {"A", "x", "a\rb"}, {"A", "x", std::string("a\0b", 3)},
  };
  const std::string text = "[A]\nx=0\n";
  for (const Case& c : cases) {
    ProfileDocument document = ProfileDocument::Parse(text);
    EXPECT_FALSE(document.Set(c.section, c.key, c.value)) << c.section << "/" << c.key;
    // A refusal must come before the first edit, so the text is compared even though Set already
    // reported false.
    EXPECT_EQ(document.Serialize(), text);
  }
  ProfileDocument document = ProfileDocument::Parse(text);
  // Deletions check names by the same rules; "x=0" is the text of an existing line but not a
  // possible key.
  EXPECT_FALSE(document.DeleteKey("A", "x=0"));
  EXPECT_FALSE(document.DeleteSection("A]"));
  EXPECT_EQ(document.Serialize(), text);
}

// Rewriting a section in one pass must give exactly what deleting it and writing each key does.
// A section rewritten stays where it stands and keeps what it already says, so that a file
// whose plans did not change is not written, whatever the order of its sections.
TEST(ProfileDocument, ReplaceSectionKeepsItsPlaceAndWhatItAlreadyHolds) {
  using Entries = std::vector<std::pair<std::string, std::string>>;
  // The cases below hold references to these lists, so the lists must be declared first and
  // outlive the table.
  const Entries none;
  // The first value starts with a blank. It is written as given, "Time0= 8: 5: 0,0,5", but
  // compared without it, so a line with more or fewer blanks there still counts as equal.
  const Entries times{{"Time0", " 8: 5: 0,0,5"}, {"Time1", "10: 0: 0,2,12"}};
  // A key given twice keeps its first spelling and the last value.
  const Entries twice{{" k ", "1"}, {"K", "2"}, {"j", "3"}};
  // Sections are compared entry by entry, in order. If keys, values and their order already match,
  // the section stays untouched, including blank lines in between and a key spelled "time1".
  // Otherwise lines that read as wanted are kept and the rest rewritten: " Time0 \t=  8: 5: 0,0,5"
  // stays, while old=1 gives way to Time1. Comments inside the section go, and so do later
  // sections of the same name, even when their last line has no break.
  const struct {
    const char* what;
    std::string text;
    const Entries& entries;
    std::string expected;
  } cases[] = {
      {"no section, no entries", "", none, ""},
      {"no section", "", times, "[B]\r\nTime0= 8: 5: 0,0,5\r\nTime1=10: 0: 0,2,12\r\n"},
      {"no section, a last line without a break", "[A]\nx=1", times,
       "[A]\nx=1\n[B]\nTime0= 8: 5: 0,0,5\nTime1=10: 0: 0,2,12\n"},
      {"in its place", "[B]\r\ny=1\r\n[A]\r\nx=1\r\n", times,
       "[B]\r\nTime0= 8: 5: 0,0,5\r\nTime1=10: 0: 0,2,12\r\n[A]\r\nx=1\r\n"},
      {"no entries remove it", "[A]\r\nx=1\r\n[B]\r\ny=1\r\n[C]\r\n", none,
       "[A]\r\nx=1\r\n[C]\r\n"},
      {"later sections of the name go", "; top\n[b]\ny=0\n[A]\nx=1\n\n[B]\ny=2\nz=3", twice,
       "; top\n[b]\nk=2\nj=3\n[A]\nx=1\n\n"},
      {"lines that read as their values stay, the blank line before the next section too",
       "[B]\r\n Time0 \t=  8: 5: 0,0,5\r\nold=1\r\n\r\n[C]\r\nc=1\r\n", times,
       "[B]\r\n Time0 \t=  8: 5: 0,0,5\r\nTime1=10: 0: 0,2,12\r\n\r\n[C]\r\nc=1\r\n"},
      {"what it already holds, blank lines between aside",
       "[B]\nTime0= 8: 5: 0,0,5\n\n  \ntime1=10: 0: 0,2,12", times,
       "[B]\nTime0= 8: 5: 0,0,5\n\n  \ntime1=10: 0: 0,2,12"},
      {"another order", "[B]\nTime1=10: 0: 0,2,12\nTime0= 8: 5: 0,0,5\n[C]\n", times,
       "[B]\nTime0= 8: 5: 0,0,5\nTime1=10: 0: 0,2,12\n[C]\n"},
      {"a comment goes", "[B]\n; note\nTime0= 8: 5: 0,0,5\nTime1=10: 0: 0,2,12\n", times,
       "[B]\nTime0= 8: 5: 0,0,5\nTime1=10: 0: 0,2,12\n"},
      {"another value", "[B]\nTime0= 8: 5: 0,0,5\nTime1=10: 0: 0,2,13\n", times,
       "[B]\nTime0= 8: 5: 0,0,5\nTime1=10: 0: 0,2,12\n"},
  };
  for (const auto& c : cases) {
    ProfileDocument document = ProfileDocument::Parse(c.text);
    // The padded name is trimmed: it finds [B] and [b], and a section made anew is headed "[B]"
    // without blanks.
    ASSERT_TRUE(document.ReplaceSection(" B ", c.entries)) << c.what;
    EXPECT_EQ(document.Serialize(), c.expected) << c.what;
  }
  // One bad entry refuses the whole change.
  ProfileDocument document = ProfileDocument::Parse("[B]\nx=1\n");
  // The good entry y=2 stands before the bad one, so an implementation that wrote as it checked
  // would leave it behind; the text compared at the end would show that.
  EXPECT_FALSE(document.ReplaceSection("B", Entries{{"y", "2"}, {"a=b", "3"}}));
  EXPECT_FALSE(document.ReplaceSection("B", Entries{{"y", "2\n[C]"}}));
  EXPECT_EQ(document.Serialize(), "[B]\nx=1\n");
}

TEST(ProfileDocument, KeysOfListsTheFirstMatchingSectionInFileOrder) {
  const ProfileDocument document = ProfileDocument::Parse(
      "[DAYTIME]\r\nTime1=a\r\n; Time9=commented\r\n  time0 = b\r\nnot a key\r\nTime1=c\r\n"
      "[Other]\r\nTime5=d\r\n[daytime]\r\nTime7=e\r\n");
  // Keys come in the file's own spelling and order, with duplicates kept, so Time1 is listed
  // twice. Time9 is left out because its line is a comment, "not a key" because it has no '=', and
  // Time7 because it stands in a later section of the same name.
  EXPECT_EQ(document.KeysOf(" daytime "), (std::vector<std::string>{"Time1", "time0", "Time1"}));
  EXPECT_EQ(document.KeysOf("OTHER"), std::vector<std::string>{"Time5"});
  EXPECT_TRUE(document.KeysOf("ONCETIME").empty());
  EXPECT_TRUE(document.KeysOf("").empty());
}

// DeleteSection removes every section of the name, so this listing must cover the later duplicates
// too, unlike KeysOf. A caller can then see what a deletion would lose, comments included.
TEST(ProfileDocument, LinesOfGivesWhatDeleteSectionRemoves) {
  const ProfileDocument document = ProfileDocument::Parse(
      "[DAYTIME]\r\nTime0=a\r\n; note\r\n\r\n Time1 = b \r\n[Other]\r\nTime5=d\r\n"
      "[daytime]\r\nTime0=e\r\n");
  // Holds copies of one listed line, so that the whole listing can be compared at once with the
  // expected one.
  struct Line {
    std::string text, key, value;
    bool is_key, in_first_section;
    bool operator==(const Line&) const = default;
  };
  std::vector<Line> lines;
  for (const auto& line : document.LinesOf(" DayTime ")) {
    lines.push_back({std::string(line.text), std::string(line.key), std::string(line.value),
                     line.is_key, line.in_first_section});
  }
  // Headers are not listed, and the text comes without its line break but with its blanks: " Time1
  // = b " next to the trimmed key and value. Comments and blank lines have is_key false and an
  // empty key and value. The Time0=e line belongs to the second section, which in_first_section
  // tells apart.
  const std::vector<Line> expected{
      {"Time0=a", "Time0", "a", true, true},
      {"; note", "", "", false, true},
      {"", "", "", false, true},
      {" Time1 = b ", "Time1", "b", true, true},
      {"Time0=e", "Time0", "e", true, false},
  };
  EXPECT_TRUE(lines == expected);
  EXPECT_TRUE(document.LinesOf("ONCETIME").empty());
}

TEST(ProfileDocument, ReadStringCutsToMaxChars) {
  const ProfileDocument document = ProfileDocument::Parse("[A]\nx=abcdef\n");
  struct Case {
    const char* key;
    std::size_t max_chars;
    const char* expected;
  };
  // The limit counts characters and applies to the default as well: "128,128,0,0" cut to 5 gives
  // "128,1". A value of exactly the limit, 6 for "abcdef", is whole, and a limit of 0 gives an
  // empty string.
  const Case cases[] = {
      {"x", 259, "abcdef"}, {"x", 6, "abcdef"}, {"x", 3, "abc"},
      {"x", 0, ""},         {"y", 5, "128,1"},  {"y", 259, "128,128,0,0"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(document.ReadString("A", c.key, "128,128,0,0", c.max_chars), c.expected)
        << c.key << " " << c.max_chars;
  }
}

// A fresh folder per test, removed afterwards.
class PrivateProfileFile : public ::testing::Test {
 protected:
  void WriteBytes(const fs::path& path, const std::string& bytes) {
    // Binary mode keeps CR and LF as they are. The unnamed stream is closed at the end of the
    // statement, so the bytes are in the file before the code under test opens it.
    std::ofstream(path, std::ios::binary) << bytes;
  }
  static std::string Bytes(const fs::path& path) { return testing::ReadFileBytes(path); }
  // Follows symbolic links, so it describes the file at their end. The word struct is needed
  // because the function stat hides the type of the same name. On failure the test is marked
  // failed and a zeroed structure comes back.
  static struct stat Stat(const fs::path& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return info;
  }
  // Files in the folder, to catch a temporary file left behind.
  std::size_t FileCount() const {
    // Counts folders and names starting with a dot as well, so a hidden temporary file shows up in
    // the number.
    return static_cast<std::size_t>(
        std::distance(fs::directory_iterator(folder_), fs::directory_iterator()));
  }

  // Members are initialised in the order they are declared, so temp_ has to come before folder_,
  // and folder_ before path_.
  testing::TempFolder temp_{"tarvik_ini"};
  const fs::path folder_ = temp_.path();
  const fs::path path_ = folder_ / "Planinfo.ini";
};

TEST_F(PrivateProfileFile, MissingFileReadsAsEmptyAndWriteCreatesIt) {
  const PrivateProfile profile(path_);
  EXPECT_EQ(profile.ReadString("CONNECT", "DeviceID", "00", 259), "00");
  // Deleting from a missing file succeeds and must not create an empty one.
  EXPECT_TRUE(profile.DeleteKey("CONNECT", "DeviceID"));
  EXPECT_TRUE(profile.DeleteSection("CONNECT"));
  EXPECT_FALSE(fs::exists(path_));

  // With a umask of 027 a new file should get 0666 less 027, that is 0640, as if it had been
  // created directly; a temporary file made by mkstemp starts as 0600. The mask belongs to the
  // whole process, so it is put back before an assertion can leave the test.
  const mode_t old_mask = ::umask(027);
  const ProfileResult written = profile.WriteString("CONNECT", "ConnectFlag", "1");
  ::umask(old_mask);
  ASSERT_TRUE(written);
  EXPECT_EQ(Bytes(path_), "[CONNECT]\r\nConnectFlag=1\r\n");
  EXPECT_EQ(Stat(path_).st_mode & 0777, 0640u);
  EXPECT_EQ(profile.ReadString("connect", "connectflag", "", 259), "1");
  EXPECT_EQ(FileCount(), 1u);
}

TEST_F(PrivateProfileFile, WriteReplacesTheFileAndKeepsItsPermissions) {
  WriteBytes(path_, kWindowsFile);
  // 0604 is a mode that neither mkstemp nor a usual umask would produce, so finding it afterwards
  // means it was carried over from the old file.
  ASSERT_EQ(::chmod(path_.c_str(), 0604), 0);
  const ino_t old_inode = Stat(path_).st_ino;

  ASSERT_TRUE(PrivateProfile(path_).WriteString("CONNECT", "DeviceID", "3"));
  EXPECT_EQ(Bytes(path_), Replaced(kWindowsFile, "StartTimerFlag = 0\r\n",
                                   "StartTimerFlag = 0\r\nDeviceID=3\r\n"));
  // A new inode number means that a second file took the name, rather than the old one being
  // overwritten in place. The two exist side by side until the swap, so their numbers cannot
  // coincide.
  EXPECT_NE(Stat(path_).st_ino, old_inode);
  EXPECT_EQ(Stat(path_).st_mode & 07777, 0604u);
  EXPECT_EQ(FileCount(), 1u);
}

TEST_F(PrivateProfileFile, ChangeThatAltersNothingDoesNotRewrite) {
  WriteBytes(path_, kWindowsFile);
  const ino_t inode = Stat(path_).st_ino;
  const PrivateProfile profile(path_);
  // The key and the section are absent, and ConnectFlag is already 1. With the document unchanged,
  // the inode number must stay the same, as rewriting equal bytes through a new file would change
  // it.
  EXPECT_TRUE(profile.DeleteKey("CONNECT", "DeviceID"));
  EXPECT_TRUE(profile.DeleteSection("MODE1"));
  EXPECT_TRUE(profile.WriteString("CONNECT", "ConnectFlag", "1"));
  EXPECT_EQ(Stat(path_).st_ino, inode);
  EXPECT_EQ(Bytes(path_), kWindowsFile);
}

TEST_F(PrivateProfileFile, BatchIsOneReplacementOfAllItsChanges) {
  const fs::path single_steps = folder_ / "single.ini";
  WriteBytes(path_, kWindowsFile);
  WriteBytes(single_steps, kWindowsFile);
  const ino_t old_inode = Stat(path_).st_ino;

  ProfileBatch batch;
  // The order matters: the deletion comes first, and the write then makes DAYTIME anew. The other
  // way round the new Time0 would be deleted with the section.
  batch.DeleteSection("DAYTIME")
      .Write("DAYTIME", "Time0", " 7: 0: 0,0,5")
      .DeleteKey("MODE0", "In1")
      .Write("PLANCOUNT", "daytimecount", "1");
  ASSERT_TRUE(PrivateProfile(path_).Apply(batch));

  // The same four changes, one file replacement each, give the reference result for the batch.
  const PrivateProfile steps(single_steps);
  ASSERT_TRUE(steps.DeleteSection("DAYTIME"));
  ASSERT_TRUE(steps.WriteString("DAYTIME", "Time0", " 7: 0: 0,0,5"));
  ASSERT_TRUE(steps.DeleteKey("MODE0", "In1"));
  ASSERT_TRUE(steps.WriteString("PLANCOUNT", "daytimecount", "1"));

  EXPECT_EQ(Bytes(path_), Bytes(single_steps));
  EXPECT_NE(Bytes(path_), kWindowsFile);
  EXPECT_NE(Stat(path_).st_ino, old_inode);
  // The two files are the batch's and the single steps'; a third would be a leftover temporary
  // file.
  EXPECT_EQ(FileCount(), 2u);
}

TEST_F(PrivateProfileFile, BatchWithARefusedChangeChangesNothing) {
  WriteBytes(path_, kWindowsFile);
  const ino_t inode = Stat(path_).st_ino;
  ProfileBatch batch;
  // The third change is bad because of the '=' in its key, after two that would succeed. The batch
  // has to fail as a whole, so nothing may reach the disk until the last change has been accepted.
  batch.DeleteSection("DAYTIME").Write("DAYTIME", "Time0", "a").Write("DAYTIME", "Ti=me1", "b");
  EXPECT_EQ(PrivateProfile(path_).Apply(batch).fault(), ProfileFault::kRefused);
  EXPECT_EQ(Bytes(path_), kWindowsFile);
  EXPECT_EQ(Stat(path_).st_ino, inode);
}

TEST_F(PrivateProfileFile, FailedWriteReportsFalseAndLeavesTheOldFile) {
  // The missing parent folder is reported and not created.
  EXPECT_EQ(PrivateProfile(folder_ / "absent" / "Planinfo.ini").WriteString("A", "x", "1").fault(),
            ProfileFault::kNotWritten);
  EXPECT_FALSE(fs::exists(folder_ / "absent"));

  // A folder where the file should be cannot be read, so it must not be replaced.
  fs::create_directory(path_);
  EXPECT_EQ(PrivateProfile(path_).WriteString("A", "x", "1").fault(),
            ProfileFault::kNotRegularFile);
  EXPECT_TRUE(fs::is_directory(path_));
  fs::remove(path_);

  // A file-size limit makes the temporary file's write fail half-way, even for root.
  WriteBytes(path_, kWindowsFile);
  rlimit old_limit{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old_limit), 0);
  // Going over the file-size limit raises SIGXFSZ, which ends the process by default. With the
  // signal ignored, the write fails with an error the code can handle.
  const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = old_limit;
  // Just the soft limit is lowered, so the old value can be restored without privileges. 16 bytes
  // is less than the file to be written, and the old content was put on disk before this point.
  small.rlim_cur = 16;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  // The result is kept and checked after the limit and the signal handler are restored, because
  // both hold for the whole process and would affect the files of later tests.
  const ProfileResult written = PrivateProfile(path_).WriteString("CONNECT", "DeviceID", "3");
  ::setrlimit(RLIMIT_FSIZE, &old_limit);
  std::signal(SIGXFSZ, old_handler);

  EXPECT_EQ(written.fault(), ProfileFault::kNotWritten);
  EXPECT_EQ(Bytes(path_), kWindowsFile);
  EXPECT_EQ(FileCount(), 1u);
}

// As an editor saves through a link: the file at its end is replaced, or made there when it is
// missing, with the temporary file beside it, and every link stays the link it was.
TEST_F(PrivateProfileFile, WritesThroughSymbolicLinksAndKeepsThem) {
  const fs::path other = folder_ / "other";
  struct Case {
    const char* what;
    std::vector<std::pair<fs::path, std::string>> links;  // each link and the target it names
    fs::path end;                                         // the file the links lead to
    bool end_exists;
  };
  // A relative target counts from the folder of its own link. In the last case path_ leads to
  // other/middle.ini, whose target "real.ini" therefore means other/real.ini and not a file beside
  // path_. Resolving it from the starting folder would create the file in the wrong place.
  const Case cases[] = {
      {"a link to a file", {{path_, "real.ini"}}, folder_ / "real.ini", true},
      {"a dangling link", {{path_, "real.ini"}}, folder_ / "real.ini", false},
      {"a dangling link into another folder",
       {{path_, "other/real.ini"}},
       other / "real.ini",
       false},
      {"a chain of links to a file",
       {{path_, "middle.ini"}, {folder_ / "middle.ini", (other / "real.ini").string()}},
       other / "real.ini",
       true},
      {"a dangling chain of links",
       {{path_, "other/middle.ini"}, {other / "middle.ini", "real.ini"}},
       other / "real.ini",
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const auto& entry : fs::directory_iterator(folder_))
      fs::remove_all(entry.path());
    fs::create_directory(other);
    for (const auto& [link, target] : c.links)
      fs::create_symlink(target, link);
    if (c.end_exists) WriteBytes(c.end, "[A]\nx=1\n");

    const mode_t old_mask = ::umask(027);
    const ProfileResult written = PrivateProfile(path_).WriteString("A", "x", "2");
    ::umask(old_mask);

    ASSERT_TRUE(written);
    for (const auto& [link, target] : c.links) {
      EXPECT_TRUE(fs::is_symlink(link)) << link;
      EXPECT_EQ(fs::read_symlink(link), target) << link;
    }
    // An existing file keeps its LF breaks, while a file made at the end of a dangling link starts
    // empty and so gets CRLF.
    EXPECT_EQ(Bytes(c.end), c.end_exists ? "[A]\nx=2\n" : "[A]\r\nx=2\r\n");
    // The mode is checked for new files alone: an existing one keeps the permissions it had, and
    // those do not come from the mask set here.
    if (!c.end_exists) {
      EXPECT_EQ(Stat(c.end).st_mode & 0777, 0640u);
    }
    // No temporary file is left in either folder.
    for (const fs::path& folder : {folder_, other}) {
      // Temporary names begin with a dot, and the folder in question is the one at the end of the
      // links, which may be either of the two.
      for (const auto& entry : fs::directory_iterator(folder))
        EXPECT_FALSE(entry.path().filename().string().starts_with(".")) << entry.path();
    }
  }
}

// The bytes of `text` in UTF-16 with its byte-order mark, low byte first or high byte first.
std::string Utf16(std::u16string_view text, bool little) {
  std::string bytes;
  // The mark is put in front as an ordinary unit and split like the others, so it comes out as FF
  // FE with the low byte first and FE FF with the high byte first. In the same way '[' (0x005B)
  // becomes 5B 00 or 00 5B.
  for (const char16_t unit : std::u16string(u"\uFEFF") + std::u16string(text)) {
    const char high = static_cast<char>(unit >> 8);
    const char low = static_cast<char>(unit & 0xFF);
    bytes += little ? std::string{low, high} : std::string{high, low};
  }
  return bytes;
}

TEST_F(PrivateProfileFile, Utf16FilesAreReadAsTextAndWrittenBackInUtf16) {
  // A comment in Chinese, a character beyond the first plane and a surrogate without its pair
  // must all come back unit for unit.
  const std::u16string before =
      u"; \u8BA1\u5212 \U0001F600 \xD800!\r\n[CONNECT]\r\nConnectFlag=1\r\n";
  // The '!' after \xD800 also ends the hexadecimal escape, which would otherwise swallow following
  // hex digits. The unpaired surrogate has no valid UTF-8 form, so a strict conversion there and
  // back would lose it.
  const std::u16string after =
      u"; \u8BA1\u5212 \U0001F600 \xD800!\r\n[CONNECT]\r\nConnectFlag=1\r\nDeviceID=3\r\n";
  for (const bool little : {true, false}) {
    SCOPED_TRACE(little ? "low byte first" : "high byte first");
    WriteBytes(path_, Utf16(before, little));
    const PrivateProfile profile(path_);
    EXPECT_EQ(profile.ReadString("connect", "connectflag", "", 259), "1");

    ASSERT_TRUE(profile.WriteString("CONNECT", "DeviceID", "3"));
    EXPECT_EQ(Bytes(path_), Utf16(after, little));
    // A value the encoding cannot carry is refused, not half written.
    EXPECT_EQ(profile.WriteString("CONNECT", "DeviceID", "\xFF").fault(), ProfileFault::kRefused);
    // The refused value was the single byte 0xFF, which cannot occur in UTF-8. The file still
    // holds the DeviceID=3 written before.
    EXPECT_EQ(Bytes(path_), Utf16(after, little));
  }
  // The mark stays when the first line goes, and a last byte without its pair stays last.
  WriteBytes(path_, Utf16(u"[A]\r\nx=1\r\n[B]\r\ny=2\r\n", true) + "Z");
  // Section A begins right after the mark, so a mark kept as part of the first line would be
  // deleted with it. The extra "Z" leaves an odd number of bytes, the last of which forms no unit.
  ASSERT_TRUE(PrivateProfile(path_).DeleteSection("A"));
  EXPECT_EQ(Bytes(path_), Utf16(u"[B]\r\ny=2\r\n", true) + "Z");
}

TEST_F(PrivateProfileFile, CrOnlyFileIsReadAndKeepsItsLineEnds) {
  WriteBytes(path_, "[CONNECT]\rConnectFlag=1\rDeviceID=2\r");
  const PrivateProfile profile(path_);
  EXPECT_EQ(profile.ReadString("CONNECT", "DeviceID", "", 259), "2");
  ASSERT_TRUE(profile.WriteString("CONNECT", "StartTimerFlag", "1"));
  // The added line ends in CR like the others. Bringing in an LF would turn the CRs into ordinary
  // text at the next read and join the lines.
  EXPECT_EQ(Bytes(path_), "[CONNECT]\rConnectFlag=1\rDeviceID=2\rStartTimerFlag=1\r");
}

// What is not a regular file is never opened: a FIFO would block, a device would never end.
TEST_F(PrivateProfileFile, ReadsOnlyARegularFileOfAtMostTheLimit) {
  struct Case {
    const char* name;
    std::function<void(const fs::path&)> make;
    ProfileFault fault;
  };
  // Returns a function that makes a file of the given size. resize_file fills up with NUL bytes
  // after "x=1\n", so at the limit x still reads as 1.
  const auto sized = [](std::uintmax_t size) {
    return [size](const fs::path& path) {
      std::ofstream(path, std::ios::binary) << "[A]\nx=1\n";
      fs::resize_file(path, size);
    };
  };
  const Case cases[] = {
      {"FIFO", [](const fs::path& path) { ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0); },
       ProfileFault::kNotRegularFile},
      {"link to /dev/zero", [](const fs::path& path) { fs::create_symlink("/dev/zero", path); },
       ProfileFault::kNotRegularFile},
      {"folder", [](const fs::path& path) { fs::create_directory(path); },
       ProfileFault::kNotRegularFile},
      {"one byte over the limit", sized(kMaxProfileBytes + 1), ProfileFault::kTooLarge},
      {"at the limit", sized(kMaxProfileBytes), ProfileFault::kNone},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(path_);
    c.make(path_);
    // Looks at the name itself without following a link, so the link to /dev/zero is recorded as a
    // link and a replacement by a regular file would be noticed.
    const fs::file_status before = fs::symlink_status(path_);
    const PrivateProfile profile(path_);

    const ProfileRead read = profile.Load();
    EXPECT_EQ(read.result.fault(), c.fault);
    EXPECT_EQ(profile.ReadString("A", "x", "(none)", 259),
              c.fault == ProfileFault::kNone ? "1" : "(none)");
    // A write has to read the old content first, so it reports the same fault as Load. Going on as
    // if the file were empty would replace whatever stands there.
    const ProfileResult written = profile.WriteString("A", "y", "2");
    EXPECT_EQ(written.fault(), c.fault);
    if (c.fault != ProfileFault::kNone) {
      EXPECT_EQ(fs::symlink_status(path_).type(), before.type());
      EXPECT_EQ(FileCount(), 1u);
    }
  }
}

TEST_F(PrivateProfileFile, AFileWithoutWritePermissionIsNotRewritten) {
  for (const mode_t mode : {0444u, 0400u}) {
    SCOPED_TRACE(mode);
    WriteBytes(path_, kWindowsFile);
    ASSERT_EQ(::chmod(path_.c_str(), mode), 0);
    const ino_t inode = Stat(path_).st_ino;
    const PrivateProfile profile(path_);

    // Replacing a file by renaming needs write permission on the folder, not on the file, so the
    // system itself would let this through. The refusal depends on the code looking at the file's
    // mode.
    EXPECT_EQ(profile.WriteString("CONNECT", "DeviceID", "3").fault(), ProfileFault::kReadOnly);
    EXPECT_EQ(Bytes(path_), kWindowsFile);
    EXPECT_EQ(Stat(path_).st_ino, inode);
    EXPECT_EQ(Stat(path_).st_mode & 07777, mode);
    // Nothing to change, nothing refused.
    EXPECT_TRUE(profile.WriteString("CONNECT", "ConnectFlag", "1"));
    EXPECT_EQ(FileCount(), 1u);
    // Write permission is given back so that WriteBytes can open the file again in the next round.
    ASSERT_EQ(::chmod(path_.c_str(), 0644), 0);
  }
}

// Only ".Planinfo.ini." and mkstemp's six letters or digits, a regular file of ours, unlocked.
TEST_F(PrivateProfileFile, AChangeRemovesTheTemporaryFilesAKilledProgramLeft) {
  WriteBytes(path_, kWindowsFile);
  struct Case {
    const char* name;
    bool removed;
  };
  // The part after the prefix must be exactly six letters or digits. "bak123" fits and goes;
  // "aB3xY" has five, "aB3xY9z" and "removed" have seven, and "a-3xY9" contains a dash. The last
  // rule also keeps the side file's kind of ending out of reach.
  const Case files[] = {
      {".Planinfo.ini.aB3xY9", true},   {".Planinfo.ini.000000", true},
      {".Planinfo.ini.aB3xY", false},   {".Planinfo.ini.aB3xY9z", false},
      {".Planinfo.ini.bak123", true},   {".Planinfo.ini.a-3xY9", false},
      {".Other.ini.aB3xY9", false},     {"Planinfo.ini.aB3xY9", false},
      {".Planinfo.ini.removed", false},
  };
  // These files are not empty, so they are removed without having to be old; age decides for the
  // empty ones made further down.
  for (const Case& c : files)
    WriteBytes(folder_ / c.name, "[A]\nhalf a file");
  // A writer at work holds its file locked.
  WriteBytes(folder_ / ".Planinfo.ini.LoCkEd", "[A]\nbeing written");
  // A flock lock belongs to the open file and not to the process, so a lock held here also stops a
  // second open of the same file within this process. The descriptor stays open until the checks
  // are done.
  const int held = ::open((folder_ / ".Planinfo.ini.LoCkEd").c_str(), O_RDONLY);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);
  // One that a writer has only just made, empty and not yet locked; and one made long ago.
  WriteBytes(folder_ / ".Planinfo.ini.FrEsH0", "");
  WriteBytes(folder_ / ".Planinfo.ini.oLd000", "");
  const timespec long_ago[2] = {{1'000'000'000, 0}, {1'000'000'000, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, (folder_ / ".Planinfo.ini.oLd000").c_str(), long_ago, 0), 0);
  // Not files: left alone.
  fs::create_directory(folder_ / ".Planinfo.ini.DiR000");
  // The link points to the profile itself, so a cleanup that followed links would take it for a
  // regular file.
  fs::create_symlink("Planinfo.ini", folder_ / ".Planinfo.ini.LiNk00");

  ASSERT_TRUE(PrivateProfile(path_).WriteString("CONNECT", "DeviceID", "3"));

  for (const Case& c : files)
    EXPECT_NE(fs::exists(folder_ / c.name), c.removed) << c.name;
  for (const char* kept : {".Planinfo.ini.LoCkEd", ".Planinfo.ini.FrEsH0", ".Planinfo.ini.DiR000",
                           ".Planinfo.ini.LiNk00"}) {
    // Asks about the name and not its target, so the link is checked as a link.
    EXPECT_TRUE(fs::exists(fs::symlink_status(folder_ / kept))) << kept;
  }
  EXPECT_FALSE(fs::exists(folder_ / ".Planinfo.ini.oLd000"));
  ::close(held);
}

TEST_F(PrivateProfileFile, LinesSetAsideGoToTheSideFileFirst) {
  WriteBytes(path_, "[A]\r\nx=1\r\n; kept\r\n[B]\r\ny=2\r\n");
  const PrivateProfile profile(path_);
  EXPECT_EQ(profile.AsidePath(), folder_ / "Planinfo.ini.removed");
  ProfileBatch batch;
  // The second line is the seven characters of Time1=0 and a control byte, to show that set-aside
  // lines are copied byte for byte. ReplaceSection then drops the comment and changes x, which
  // makes the batch an actual change.
  batch.SetAside("A", {"; kept", std::string("Time1=0\x01\0", 8)})
      .ReplaceSection("A", {{"x", "2"}});
  ASSERT_TRUE(profile.Apply(batch));
  ASSERT_TRUE(profile.Apply(batch));
  EXPECT_EQ(Bytes(path_), "[A]\r\nx=2\r\n[B]\r\ny=2\r\n");
  // The second batch changed nothing in the file, so it set nothing aside either.
  EXPECT_EQ(Bytes(profile.AsidePath()),
            "[A]\r\n; kept\r\n" + std::string("Time1=0\x01\0", 8) + "\r\n");

  // When the side file cannot take them, the file keeps them.
  fs::remove(profile.AsidePath());
  // A folder under the side file's name makes appending fail. Because the side file is written
  // first, the profile is still whole at that point and the comment is not lost.
  fs::create_directory(profile.AsidePath());
  WriteBytes(path_, "[A]\r\nx=1\r\n; kept\r\n");
  EXPECT_EQ(profile.Apply(batch).fault(), ProfileFault::kAsideNotWritten);
  EXPECT_EQ(Bytes(path_), "[A]\r\nx=1\r\n; kept\r\n");
}

}  // namespace
}  // namespace tarvik
