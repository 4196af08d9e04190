/*
 * Checks the file calls beneath the profile classes: reading a whole file, replacing its content,
 * appending to it and asking whether it may be written. Each test works in its own temporary
 * folder and compares bytes or states afterwards. The calls report through return values, and the
 * tests hold apart a missing file, an unreadable one and one that is too large.
 */
#include "platform/profile_file.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/temp_folder.h"

namespace tarvik {
namespace {

namespace fs = std::filesystem;

// The settings file's own calls on each system: the same cases hold on Linux and, under Wine,
// on Windows.
class ProfileFileTest : public ::testing::Test {
 protected:
  void Put(const fs::path& path, const std::string& bytes) {
    // Binary mode matters on Windows, where text mode would turn each LF into CRLF.
    std::ofstream(path, std::ios::binary) << bytes;
  }
  // Declared before file_, whose path is built from it.
  testing::TempFolder folder_;
  const fs::path file_ = folder_.path() / "Planinfo.ini";
};

TEST_F(ProfileFileTest, ReadsWhatIsThereAndTellsMissingFromUnreadable) {
  EXPECT_EQ(ReadWholeFile(file_).status, ReadStatus::kMissing);
  // The explicit length of 24 covers the two lines, 11 and 12 bytes, and the NUL after them, so
  // reading must not stop at a NUL.
  Put(file_, std::string("[CONNECT]\r\nDeviceID=1\r\n\0x", 24));
  const FileText read = ReadWholeFile(file_);
  EXPECT_EQ(read.status, ReadStatus::kRead);
  EXPECT_EQ(read.bytes, std::string("[CONNECT]\r\nDeviceID=1\r\n\0x", 24));

  // A folder exists but cannot be read as a file, so it is a failure and not kMissing; a caller
  // may treat a missing file as empty, but not this one.
  const FileText folder = ReadWholeFile(folder_.path());
  EXPECT_EQ(folder.status, ReadStatus::kFailed);
  EXPECT_EQ(folder.fault, ProfileFault::kNotRegularFile);
  Put(file_, std::string(kMaxProfileBytes + 1, 'x'));
  EXPECT_EQ(ReadWholeFile(file_).fault, ProfileFault::kTooLarge);
}

TEST_F(ProfileFileTest, AReplacementIsWholeAndLeavesNothingBeside) {
  ASSERT_TRUE(ReplaceFileContent(file_, "first"));
  ASSERT_TRUE(ReplaceFileContent(file_, "second, longer"));
  EXPECT_EQ(testing::ReadFileBytes(file_), "second, longer");
  // A new file a killed writer left a while ago is cleared by the next one.
  const fs::path leftover = folder_.path() / ".Planinfo.ini.a1B2c3";
  Put(leftover, "half a fi");
  // Sets the leftover five minutes back, so that it cannot pass for the file of a writer still at
  // work.
  fs::last_write_time(leftover, fs::file_time_type::clock::now() - std::chrono::minutes(5));
  ASSERT_TRUE(ReplaceFileContent(file_, "third"));
  EXPECT_EQ(testing::ReadFileBytes(file_), "third");
  int entries = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder_.path()))
    ++entries;
  // The one entry is Planinfo.ini itself: both the leftover and the temporary files of the three
  // replacements are gone.
  EXPECT_EQ(entries, 1);
  EXPECT_FALSE(ReplaceFileContent(folder_.path() / "missing" / "Planinfo.ini", "x"));
}

TEST_F(ProfileFileTest, AppendsAndMakesTheFileAndSeesTheReadOnlyMark) {
  const fs::path aside = folder_.path() / "Planinfo.ini.removed";
  ASSERT_TRUE(AppendToFile(aside, "[PLAN1]\r\n"));
  ASSERT_TRUE(AppendToFile(aside, "Start=1\r\n"));
  EXPECT_EQ(testing::ReadFileBytes(aside), "[PLAN1]\r\nStart=1\r\n");
  // A folder cannot be opened for appending.
  EXPECT_FALSE(AppendToFile(folder_.path(), "x"));

  EXPECT_TRUE(Writable(file_));  // not there yet
  Put(file_, "x");
  EXPECT_TRUE(Writable(file_));
  fs::permissions(file_, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
  EXPECT_FALSE(Writable(file_));
  // Windows may refuse to delete a read-only file, so the mark is lifted before the folder is
  // cleared.
  fs::permissions(file_, fs::perms::owner_write, fs::perm_options::add);
}

}  // namespace
}  // namespace tarvik
