/*
 * Checks that window geometry and the output resolution survive the trip through an INI file,
 * using real files in a temporary folder. The fixture's profile and the raw reads and writes meet
 * at one path, so a test can plant exact bytes before a load and compare exact bytes after a save.
 * Loading gives back text pieces, not numbers, with defaults for absent keys; saving takes numbers
 * and writes the resolution index along with the channel.
 */
#include "mosaic/geometry_settings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/temp_folder.h"

namespace tarvik {
namespace {

namespace fs = std::filesystem;

class GeometrySettingsFile : public ::testing::Test {
 protected:
  // Binary mode keeps CRLF and LF as the test gave them. The unnamed stream closes at the end of
  // the statement, so the bytes are in the file before the next read.
  void WriteFile(const std::string& bytes) const {
    std::ofstream(path_, std::ios::binary) << bytes;
  }
  std::string FileBytes() const { return testing::ReadFileBytes(path_); }

  // Members initialise in this order, and path_ and profile_ build on the one before them, so the
  // order must stay.
  testing::TempFolder temp_{"tarvik_geometry"};
  const fs::path path_ = temp_.path() / "Planinfo.ini";
  const PrivateProfile profile_{path_};
};

// The value is trimmed as a whole before the split, the pieces are not: "  10 , x,,7 " becomes "10
// ", " x", an empty text and "7". Missing pieces become empty, and pieces after the fourth are
// dropped.
TEST_F(GeometrySettingsFile, LoadSplitsAtCommasAndKeepsThePiecesAsText) {
  const struct {
    const char* name;
    const char* file;
    int mode, channel;
    WindowTexts input, output;
  } cases[] = {
      {"no file: the defaults", nullptr, 0, 3, {"128", "128", "0", "0"}, {"1024", "768", "0", "0"}},
      {"the channel's own keys, CRLF",
       "[MODE1]\r\nIn3=1280,1024,0,0\r\nOut3=640,512,-32,-8\r\nIn4=1,2,3,4\r\n",
       1,
       3,
       {"1280", "1024", "0", "0"},
       {"640", "512", "-32", "-8"}},
      {"names in any case",
       "[mode2]\r\nin12=1,2,3,4\r\nOUT12=5,6,7,8\r\n",
       2,
       12,
       {"1", "2", "3", "4"},
       {"5", "6", "7", "8"}},
      {"another mode's section is not this one",
       "[MODE0]\nIn3=1,2,3,4\n",
       1,
       3,
       {"128", "128", "0", "0"},
       {"1024", "768", "0", "0"}},
      {"two pieces: two empty texts",
       "[MODE0]\nIn3=1024,768\n",
       0,
       3,
       {"1024", "768", "", ""},
       {"1024", "768", "0", "0"}},
      {"inner spaces and empty pieces stay",
       "[MODE0]\nIn1=  10 , x,,7 \nOut1=1,2,3,4,5,6\n",
       0,
       1,
       {"10 ", " x", "", "7"},
       {"1", "2", "3", "4"}},
      {"an empty value is empty, not the default",
       "[MODE0]\nIn1=\n",
       0,
       1,
       {"", "", "", ""},
       {"1024", "768", "0", "0"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Removing first lets a row with a null file meet a truly missing one, wherever it stands in
    // the table.
    fs::remove(path_);
    if (c.file != nullptr) WriteFile(c.file);
    const ChannelTexts texts = LoadChannelTexts(profile_, c.mode, c.channel);
    EXPECT_EQ(texts.input, c.input);
    EXPECT_EQ(texts.output, c.output);
  }
}

TEST_F(GeometrySettingsFile, LoadReadsAtMost259Characters) {
  const std::string long_value = "1,2,3," + std::string(300, '9');
  WriteFile("[MODE0]\r\nIn1=" + long_value + "\r\n");
  // The prefix 1,2,3, takes 6 of the 259 characters, which leaves room for 253 of the 300 nines.
  EXPECT_EQ(LoadChannelTexts(profile_, 0, 1).input[3].size(), 259u - 6u);
}

// The default 1 applies when section or key is absent; an empty value reads as 0, and -1 comes
// back without a range check.
TEST_F(GeometrySettingsFile, SavedResolutionIndexDefaultsTo1AndReadsAsAtoi) {
  EXPECT_EQ(SavedResolutionIndex(profile_), 1);
  const struct {
    const char* file;
    int index;
  } cases[] = {
      {"[OUTFORMAT]\r\nOutFormat=3\r\n", 3},   {"[outformat]\r\noutformat= 0\r\n", 0},
      {"[OUTFORMAT]\r\nOutFormat=2x\r\n", 2},  {"[OUTFORMAT]\r\nOutFormat=\r\n", 0},
      {"[OUTFORMAT]\r\nOutFormat=-1\r\n", -1}, {"[OTHER]\r\nOutFormat=3\r\n", 1},
  };
  for (const auto& c : cases) {
    WriteFile(c.file);
    EXPECT_EQ(SavedResolutionIndex(profile_), c.index) << c.file;
  }
}

TEST_F(GeometrySettingsFile, SaveWritesTheResolutionThenTheChannelInOrder) {
  // The arguments after the profile are mode, channel and resolution index, then the input and
  // output windows.
  ASSERT_TRUE(SaveChannel(profile_, 2, 12, 3, {{1920, 1080, 0, 0}, {1056, 776, -32, -8}}));
  EXPECT_EQ(FileBytes(),
            "[OUTFORMAT]\r\nOutFormat=3\r\n"
            "[MODE2]\r\nIn12=1920,1080,0,0\r\nOut12=1056,776,-32,-8\r\n");
  EXPECT_EQ(SavedResolutionIndex(profile_), 3);
  const ChannelTexts texts = LoadChannelTexts(profile_, 2, 12);
  EXPECT_EQ(texts.output, (WindowTexts{"1056", "776", "-32", "-8"}));
}

TEST_F(GeometrySettingsFile, SaveRewritesInPlaceAndKeepsTheRestOfAWindowsFile) {
  WriteFile(
      "; written on Windows\r\n"
      "[CONNECT]\r\nConnectFlag=1\r\n"
      "[MODE0]\r\nin1 = 1,2,3,4\r\nOut1=5,6,7,8\r\nIn2=9,9,9,9\r\n"
      "[OutFormat]\r\noutformat=1\r\n");
  // The key keeps its spelling in1 but loses the blanks around '=', and [OutFormat] is matched
  // without regard to case rather than added a second time.
  ASSERT_TRUE(SaveChannel(profile_, 0, 1, 0, {{1024, 768, 10, 20}, {512, 384, 0, 0}}));
  EXPECT_EQ(FileBytes(),
            "; written on Windows\r\n"
            "[CONNECT]\r\nConnectFlag=1\r\n"
            "[MODE0]\r\nin1=1024,768,10,20\r\nOut1=512,384,0,0\r\nIn2=9,9,9,9\r\n"
            "[OutFormat]\r\noutformat=0\r\n");
  // A channel of a mode without a section gets one at the end.
  ASSERT_TRUE(SaveChannel(profile_, 1, 5, 2, {{128, 128, 0, 0}, {128, 128, 0, 0}}));
  EXPECT_EQ(FileBytes(),
            "; written on Windows\r\n"
            "[CONNECT]\r\nConnectFlag=1\r\n"
            "[MODE0]\r\nin1=1024,768,10,20\r\nOut1=512,384,0,0\r\nIn2=9,9,9,9\r\n"
            "[OutFormat]\r\noutformat=2\r\n"
            "[MODE1]\r\nIn5=128,128,0,0\r\nOut5=128,128,0,0\r\n");
}

TEST_F(GeometrySettingsFile, FailedSaveSaysSoAndChangesNothing) {
  const PrivateProfile nowhere(temp_.path() / "missing-folder" / "Planinfo.ini");
  // A save may create the file but not the folder it belongs in.
  EXPECT_FALSE(SaveChannel(nowhere, 0, 1, 0, {}));
  EXPECT_FALSE(fs::exists(temp_.path() / "missing-folder"));
}

}  // namespace
}  // namespace tarvik
