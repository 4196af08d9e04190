#include "platform/private_profile.h"
#include "tests/support/temp_folder.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <filesystem>
#include <fstream>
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
  const Case cases[] = {
      {"CONNECT", "ConnectFlag", "1"},       {"connect", "STARTTIMERFLAG", "0"},
      {"PLANCOUNT", "DayTimeCount", "2"},    {"DAYTIME", "Time0", "8: 5: 0,1,3"},
      {"DAYTIME", "Time1", "12:30: 0,2,10"}, {"MODE0", "out1", "1024,768,0,0"},
      {"CONNECT", "DeviceID", "(default)"},  {"ONCETIME", "Time0", "(default)"},
  };
  for (const Case& c : cases) {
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
    EXPECT_EQ(ProfileDocument::Parse(document.Serialize()).Get(c.section, c.key), c.value);
  }
}

TEST(ProfileDocument, ReadsOddFilesAndKeepsTheirBytes) {
  struct Case {
    const char* name;
    std::string text;
    const char* section;
    const char* key;
    std::optional<std::string> expected;
  };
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
  };
  for (const Case& c : cases) {
    const ProfileDocument document = ProfileDocument::Parse(c.text);
    EXPECT_EQ(document.Get(c.section, c.key), c.expected) << c.name;
    EXPECT_EQ(document.Serialize(), c.text) << c.name;
  }
}

TEST(ProfileDocument, ChangesPlaceLinesAsWindowsDoes) {
  struct Case {
    const char* name;
    std::string before;
    ProfileBatch changes;
    std::string after;
  };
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
    EXPECT_TRUE(c.changes.ApplyTo(document)) << c.name;
    EXPECT_EQ(document.Serialize(), c.after) << c.name;
  }
}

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
    EXPECT_EQ(document.Serialize(), text);
  }
  ProfileDocument document = ProfileDocument::Parse(text);
  EXPECT_FALSE(document.DeleteKey("A", "x=0"));
  EXPECT_FALSE(document.DeleteSection("A]"));
  EXPECT_EQ(document.Serialize(), text);
}

// Rewriting a section in one pass must give exactly what deleting it and writing each key does.
TEST(ProfileDocument, ReplaceSectionIsDeleteThenEachWrite) {
  using Entries = std::vector<std::pair<std::string, std::string>>;
  const std::string documents[] = {
      "",
      "[A]\r\nx=1\r\n[B]\r\ny=1\r\n",
      "; top\n[b]\ny=0\n[A]\nx=1\n\n[B]\ny=2\nz=3",
      "[A]\nx=1",
  };
  const Entries entry_lists[] = {
      {},
      {{"Time0", " 8: 5: 0,0,5"}, {"Time1", "10: 0: 0,2,12"}},
      {{" k ", "1"}, {"K", "2"}, {"j", "3"}},  // a key given twice keeps its first spelling
  };
  for (const std::string& text : documents) {
    for (const Entries& entries : entry_lists) {
      ProfileDocument expected = ProfileDocument::Parse(text);
      ASSERT_TRUE(expected.DeleteSection("B"));
      for (const auto& [key, value] : entries)
        ASSERT_TRUE(expected.Set("B", key, value));
      ProfileDocument replaced = ProfileDocument::Parse(text);
      ASSERT_TRUE(replaced.ReplaceSection(" B ", entries));
      EXPECT_EQ(replaced.Serialize(), expected.Serialize()) << text << " / " << entries.size();
    }
  }
  // One bad entry refuses the whole change.
  ProfileDocument document = ProfileDocument::Parse("[B]\nx=1\n");
  EXPECT_FALSE(document.ReplaceSection("B", Entries{{"y", "2"}, {"a=b", "3"}}));
  EXPECT_FALSE(document.ReplaceSection("B", Entries{{"y", "2\n[C]"}}));
  EXPECT_EQ(document.Serialize(), "[B]\nx=1\n");
}

TEST(ProfileDocument, KeysOfListsTheFirstMatchingSectionInFileOrder) {
  const ProfileDocument document = ProfileDocument::Parse(
      "[DAYTIME]\r\nTime1=a\r\n; Time9=commented\r\n  time0 = b\r\nnot a key\r\nTime1=c\r\n"
      "[Other]\r\nTime5=d\r\n[daytime]\r\nTime7=e\r\n");
  EXPECT_EQ(document.KeysOf(" daytime "), (std::vector<std::string>{"Time1", "time0", "Time1"}));
  EXPECT_EQ(document.KeysOf("OTHER"), std::vector<std::string>{"Time5"});
  EXPECT_TRUE(document.KeysOf("ONCETIME").empty());
  EXPECT_TRUE(document.KeysOf("").empty());
}

TEST(ProfileDocument, ReadStringCutsToMaxChars) {
  const ProfileDocument document = ProfileDocument::Parse("[A]\nx=abcdef\n");
  struct Case {
    const char* key;
    std::size_t max_chars;
    const char* expected;
  };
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
    std::ofstream(path, std::ios::binary) << bytes;
  }
  static std::string Bytes(const fs::path& path) { return testing::ReadFileBytes(path); }
  static struct stat Stat(const fs::path& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    return info;
  }
  // Files in the folder, to catch a temporary file left behind.
  std::size_t FileCount() const {
    return static_cast<std::size_t>(
        std::distance(fs::directory_iterator(folder_), fs::directory_iterator()));
  }

  testing::TempFolder temp_{"tarvik_ini"};
  const fs::path folder_ = temp_.path();
  const fs::path path_ = folder_ / "Planinfo.ini";
};

TEST_F(PrivateProfileFile, MissingFileReadsAsEmptyAndWriteCreatesIt) {
  const PrivateProfile profile(path_);
  EXPECT_EQ(profile.ReadString("CONNECT", "DeviceID", "00", 259), "00");
  EXPECT_TRUE(profile.DeleteKey("CONNECT", "DeviceID"));
  EXPECT_TRUE(profile.DeleteSection("CONNECT"));
  EXPECT_FALSE(fs::exists(path_));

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
  ASSERT_EQ(::chmod(path_.c_str(), 0604), 0);
  const ino_t old_inode = Stat(path_).st_ino;

  ASSERT_TRUE(PrivateProfile(path_).WriteString("CONNECT", "DeviceID", "3"));
  EXPECT_EQ(Bytes(path_), Replaced(kWindowsFile, "StartTimerFlag = 0\r\n",
                                   "StartTimerFlag = 0\r\nDeviceID=3\r\n"));
  EXPECT_NE(Stat(path_).st_ino, old_inode);
  EXPECT_EQ(Stat(path_).st_mode & 07777, 0604u);
  EXPECT_EQ(FileCount(), 1u);
}

TEST_F(PrivateProfileFile, ChangeThatAltersNothingDoesNotRewrite) {
  WriteBytes(path_, kWindowsFile);
  const ino_t inode = Stat(path_).st_ino;
  const PrivateProfile profile(path_);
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
  batch.DeleteSection("DAYTIME")
      .Write("DAYTIME", "Time0", " 7: 0: 0,0,5")
      .DeleteKey("MODE0", "In1")
      .Write("PLANCOUNT", "daytimecount", "1");
  ASSERT_TRUE(PrivateProfile(path_).Apply(batch));

  const PrivateProfile steps(single_steps);
  ASSERT_TRUE(steps.DeleteSection("DAYTIME"));
  ASSERT_TRUE(steps.WriteString("DAYTIME", "Time0", " 7: 0: 0,0,5"));
  ASSERT_TRUE(steps.DeleteKey("MODE0", "In1"));
  ASSERT_TRUE(steps.WriteString("PLANCOUNT", "daytimecount", "1"));

  EXPECT_EQ(Bytes(path_), Bytes(single_steps));
  EXPECT_NE(Bytes(path_), kWindowsFile);
  EXPECT_NE(Stat(path_).st_ino, old_inode);
  EXPECT_EQ(FileCount(), 2u);
}

TEST_F(PrivateProfileFile, BatchWithARefusedChangeChangesNothing) {
  WriteBytes(path_, kWindowsFile);
  const ino_t inode = Stat(path_).st_ino;
  ProfileBatch batch;
  batch.DeleteSection("DAYTIME").Write("DAYTIME", "Time0", "a").Write("DAYTIME", "Ti=me1", "b");
  EXPECT_EQ(PrivateProfile(path_).Apply(batch).fault(), ProfileFault::kRefused);
  EXPECT_EQ(Bytes(path_), kWindowsFile);
  EXPECT_EQ(Stat(path_).st_ino, inode);
}

TEST_F(PrivateProfileFile, FailedWriteReportsFalseAndLeavesTheOldFile) {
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
  const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = old_limit;
  small.rlim_cur = 16;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  const ProfileResult written = PrivateProfile(path_).WriteString("CONNECT", "DeviceID", "3");
  ::setrlimit(RLIMIT_FSIZE, &old_limit);
  std::signal(SIGXFSZ, old_handler);

  EXPECT_EQ(written.fault(), ProfileFault::kNotWritten);
  EXPECT_EQ(Bytes(path_), kWindowsFile);
  EXPECT_EQ(FileCount(), 1u);
}

TEST_F(PrivateProfileFile, WriteThroughASymbolicLinkKeepsTheLink) {
  const fs::path real = folder_ / "real.ini";
  WriteBytes(real, "[A]\nx=1\n");
  fs::create_symlink("real.ini", path_);
  ASSERT_TRUE(PrivateProfile(path_).WriteString("A", "x", "2"));
  EXPECT_TRUE(fs::is_symlink(path_));
  EXPECT_EQ(Bytes(real), "[A]\nx=2\n");
}

}  // namespace
}  // namespace tarvik
