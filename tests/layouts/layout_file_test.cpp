// A layout in the settings file's own form: written into a Windows file that keeps everything
// else, read back the same, read by the settings layer, and the entries that make a file no
// layout.

#include "layouts/layout_file.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "mosaic/geometry_settings.h"
#include "tests/support/temp_folder.h"

namespace tarvik {
namespace {

// Twelve channels in Mode0 and Mode2; Mode1 without channel 3, which did not answer.
WallLayout SomeLayout() {
  WallLayout layout;
  layout.model_code = 3;
  layout.resolution_index = 2;
  layout.read_at = "2024-05-31 18:04:09";
  for (const int mode : {0, 1, 2}) {
    for (int channel = 1; channel <= 12; ++channel) {
      if (mode == 1 && channel == 3) continue;
      layout.At({mode, channel}) = ChannelGeometry{{800 + channel, 600 + mode, 10 * channel, mode},
                                                   {1600, 1200, channel - 33, -8}};
    }
  }
  return layout;
}

TEST(LayoutFile, WrittenIntoAWindowsFileKeepsItsOtherLinesAndReadsBackTheSame) {
  const testing::TempFolder folder("tarvik-layout-file");
  const std::filesystem::path path = folder.path() / "Planinfo.ini";
  const std::string connect = "[CONNECT]\r\nConnectFlag=1\r\nDeviceID=3\r\n\r\n";
  const std::string plans = "; the plans\r\n[PLANCOUNT]\r\nDayCount=0\r\n";
  // A channel Mode1 no longer has in the layout, and a mode section of Mosaic Setup's.
  std::ofstream(path, std::ios::binary)
      << connect << "[MODE1]\r\nIn3=1,2,3,4\r\nOut3=5,6,7,8\r\nIn1=9,9,9,9\r\n"
      << plans;

  ASSERT_TRUE(SaveLayoutFile(path, SomeLayout(), PrivateProfile::MissingFolders::kFail));

  const std::string bytes = testing::ReadFileBytes(path);
  EXPECT_EQ(bytes.rfind(connect + "[MODE1]\r\n", 0), 0u) << bytes;
  EXPECT_NE(bytes.find(plans), std::string::npos) << bytes;
  // Every line of the file ends as a Windows line does.
  for (std::size_t at = bytes.find('\n'); at != std::string::npos; at = bytes.find('\n', at + 1))
    EXPECT_EQ(bytes[at - 1], '\r') << at;
  EXPECT_NE(
      bytes.find("[LAYOUT]\r\nModel=3\r\nResolution=1600X1200\r\nTime=2024-05-31 18:04:09\r\n"),
      std::string::npos)
      << bytes;
  EXPECT_NE(bytes.find("[OUTFORMAT]\r\nOutFormat=2\r\n"), std::string::npos) << bytes;
  // Mode1's channel 3, which the layout has not got, has left the file.
  const std::size_t mode1 = bytes.find("[MODE1]");
  const std::string mode1_lines = bytes.substr(mode1, bytes.find('[', mode1 + 1) - mode1);
  EXPECT_EQ(mode1_lines.find("In3="), std::string::npos) << mode1_lines;
  EXPECT_EQ(mode1_lines.find("Out3="), std::string::npos) << mode1_lines;
  EXPECT_NE(mode1_lines.find("In1=801,601,10,1\r\n"), std::string::npos) << mode1_lines;

  const LayoutLoad load = LoadLayoutFile(path);
  ASSERT_EQ(load.fault, LayoutLoadFault::kNone);
  EXPECT_EQ(load.layout, SomeLayout());

  // The settings layer reads the same windows, and the same resolution.
  const PrivateProfile profile(path);
  EXPECT_EQ(SavedResolutionIndex(profile), 2);
  const ChannelTexts texts = LoadChannelTexts(profile, 2, 12);
  EXPECT_EQ(texts.input, (WindowTexts{"812", "602", "120", "2"}));
  EXPECT_EQ(texts.output, (WindowTexts{"1600", "1200", "-21", "-8"}));
}

TEST(LayoutFile, APlaninfoIniOpensAsTheLayoutOfTheChannelsItHolds) {
  const ProfileDocument document = ProfileDocument::Parse(
      "[CONNECT]\nDeviceID=1\n[OUTFORMAT]\nOutFormat=1\n[mode0]\nin2 = 1280,1024,0,0 \nOUT2=640,"
      "512,-32,-8\n");
  const LayoutDocumentRead read = ReadLayoutDocument(document);
  ASSERT_EQ(read.fault.problem, LayoutFileProblem::kNone);
  EXPECT_EQ(read.layout.model_code, 0);
  EXPECT_EQ(read.layout.resolution_index, 1);
  EXPECT_EQ(read.layout.Places(), std::vector<WallPlace>{(WallPlace{0, 2})});
  EXPECT_EQ(read.layout.At({0, 2}), (ChannelGeometry{{1280, 1024, 0, 0}, {640, 512, -32, -8}}));
}

TEST(LayoutFile, AnEntryThatIsNoPartOfALayoutIsNamed) {
  const struct {
    const char* name;
    const char* file;
    LayoutFileProblem problem;
    const char* section;
    const char* key;
  } cases[] = {
      {"an empty file", "", LayoutFileProblem::kNoLayout, "", ""},
      {"another program's file", "[Settings]\nColour=red\n", LayoutFileProblem::kNoLayout, "", ""},
      {"three numbers", "[MODE0]\nIn1=1,2,3\nOut1=1,2,3,4\n", LayoutFileProblem::kNotAWindow,
       "MODE0", "In1"},
      {"five numbers", "[MODE2]\nIn4=1,2,3,4\nOut4=1,2,3,4,5\n", LayoutFileProblem::kNotAWindow,
       "MODE2", "Out4"},
      {"a number with more", "[MODE0]\nIn1=12px,2,3,4\nOut1=1,2,3,4\n",
       LayoutFileProblem::kNotAWindow, "MODE0", "In1"},
      {"an empty piece", "[MODE0]\nIn1=1,,3,4\nOut1=1,2,3,4\n", LayoutFileProblem::kNotAWindow,
       "MODE0", "In1"},
      {"an input window alone", "[MODE1]\nIn7=1,2,3,4\n", LayoutFileProblem::kHalfAChannel, "MODE1",
       "Out7"},
      {"a model that is no code", "[LAYOUT]\nModel=B\n", LayoutFileProblem::kBadModel, "LAYOUT",
       "Model"},
      {"a model beyond a byte", "[LAYOUT]\nModel=256\n", LayoutFileProblem::kBadModel, "LAYOUT",
       "Model"},
      {"an unknown resolution", "[LAYOUT]\nResolution=800X600\n", LayoutFileProblem::kBadResolution,
       "LAYOUT", "Resolution"},
      {"a resolution index that is no number",
       "[OUTFORMAT]\nOutFormat=one\n[MODE0]\nIn1=1,2,3,"
       "4\nOut1=1,2,3,4\n",
       LayoutFileProblem::kBadResolution, "OUTFORMAT", "OutFormat"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const LayoutDocumentRead read = ReadLayoutDocument(ProfileDocument::Parse(c.file));
    EXPECT_EQ(read.fault.problem, c.problem);
    EXPECT_EQ(read.fault.section, c.section);
    EXPECT_EQ(read.fault.key, c.key);
  }
  // Lower-case x and blanks around the numbers are a layout's too.
  const LayoutDocumentRead read = ReadLayoutDocument(ProfileDocument::Parse(
      "[LAYOUT]\nResolution=1920x1080\n[MODE0]\nIn1= 1 , -2 ,3,4\nOut1=1,2,3,4\n"));
  EXPECT_EQ(read.fault.problem, LayoutFileProblem::kNone);
  EXPECT_EQ(read.layout.resolution_index, 3);
  EXPECT_EQ(read.layout.At({0, 1})->input, (WindowGeometry{1, -2, 3, 4}));
}

}  // namespace
}  // namespace tarvik
