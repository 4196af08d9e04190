// Remote control's wall-layout verbs that need no line, on a settings folder of their own.

#include "programs/layout_verbs.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "layouts/layout_file.h"
#include "tests/support/temp_folder.h"

namespace tarvik {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using remote::Reply;

// A Tarvik-A's layout with one channel in one mode: not complete.
constexpr const char* kLayoutFile =
    "[LAYOUT]\r\nModel=1\r\nResolution=1920X1080\r\nTime=2027-01-03 10:00:00\r\n"
    "[MODE0]\r\nIn1=1920,1080,0,0\r\nOut1=960,540,0,0\r\n";

// The verbs are given the path of a settings file and work in the "layouts" folder beside it,
// while the tests reach the same files through PathOf, so the two have to agree on that folder and
// on the ".ini" ending. A test sets the folder up with Keep or Upload, calls a verb, then checks
// both the reply and what is left on disk.
class LayoutVerbsTest : public ::testing::Test {
 protected:
  // The ending is appended to the name as text, so a dot within a name stays part of it and "../"
  // is not filtered out.
  fs::path PathOf(const std::string& name) const {
    return folder_.path() / "layouts" / (name + ".ini");
  }
  // Writes past the upload's checks, which lets a test store a broken layout. The folder is made
  // first because a stream does not create one. Binary mode keeps "\r\n" as given, and the
  // temporary stream closes at the end of its statement, so the file is complete on return.
  void Keep(const std::string& name, const std::string& text) const {
    fs::create_directories(folder_.path() / "layouts");
    std::ofstream(PathOf(name), std::ios::binary) << text;
  }
  // Makes no folder of its own: a test that starts with an upload relies on the verb to create
  // "layouts".
  Reply Upload(const std::string& name, json fields) const {
    return UploadLayout(settings_, name, fields);
  }

  testing::TempFolder folder_{"tarvik-layout-verbs"};
  // Built from folder_, so it must stay declared after it: members are initialised in the order of
  // their declaration. The path is only a name until a test writes the file.
  const fs::path settings_ = folder_.path() / "Planinfo.ini";
};

TEST_F(LayoutVerbsTest, TheListSaysWhatTheDialogListsWithItsWordsInBothLanguages) {
  Keep("Stage A", kLayoutFile);
  Keep("Broken", "[MODE0]\r\nIn1=1,2,3,4\r\n");
  const Reply reply = ListLayouts(settings_);
  ASSERT_EQ(reply.status, 200);
  const json& layouts = reply.detail["layouts"];
  // A file that cannot be read as a layout is still listed, with its problem. Broken comes first
  // although it was kept second, and the indexes below rely on that order.
  ASSERT_EQ(layouts.size(), 2u) << layouts.dump();
  EXPECT_EQ(layouts[0]["name"], "Broken");
  EXPECT_EQ(layouts[0]["problem"]["en"], "In “Broken”, [MODE0] lacks Out1");
  EXPECT_EQ(layouts[0]["problem"]["zh"], "“Broken”的[MODE0]中缺少Out1");
  const json& stage = layouts[1];
  EXPECT_EQ(stage["model"], "Tarvik-A");
  EXPECT_EQ(stage["resolution"], "1920X1080");
  EXPECT_EQ(stage["read_at"], "2027-01-03 10:00:00");
  EXPECT_EQ(stage["complete"], false);
  // Channel 1 counts as missing too, although [MODE0] has its In1 and Out1: one mode alone does
  // not complete a channel.
  EXPECT_EQ(stage["missing_channels"], json({1, 2, 3, 4}));
  EXPECT_EQ(stage["note"]["en"], "Not complete: without Out1, Out2, Out3, Out4");
  EXPECT_EQ(stage["questions"]["delete"]["en"], "Delete the layout “Stage A”?");
  EXPECT_EQ(stage["questions"]["put_back"]["zh"], "将“Stage A”中与设备不同的值发送到设备？");

  const json& words = reply.detail["texts"];
  EXPECT_EQ(words["read_save"], json({{"zh", "读取并保存"}, {"en", "Read wall and save"}}));
  EXPECT_EQ(words["put_back"]["en"], "Put back");
  EXPECT_EQ(words["list_columns"].size(), 5u);
  EXPECT_EQ(words["difference_columns"][5]["en"], "Device");
}

TEST_F(LayoutVerbsTest, AnUploadIsReadAsOpenFileReadsAFileAndKeptUnderItsName) {
  const Reply uploaded = Upload("Stage A", {{"file", kLayoutFile}});
  ASSERT_EQ(uploaded.status, 200) << uploaded.Body().dump();
  EXPECT_EQ(uploaded.detail["info"]["en"], "Opened “Stage A”");
  ASSERT_EQ(uploaded.detail["layouts"].size(), 1u);
  const LayoutLoad kept = LoadLayoutFile(PathOf("Stage A"));
  ASSERT_EQ(kept.fault, LayoutLoadFault::kNone);
  EXPECT_EQ(kept.layout.model_code, 1);
  // The key is the mode, from 0, then the channel, from 1. So {0, 1} is In1 and Out1 of [MODE0],
  // and the 960 is the first number of Out1=960,540,0,0.
  EXPECT_EQ(kept.layout.At({0, 1})->output.width, 960);

  // A second upload under the name replaces it only when asked to.
  const std::string other = "[MODE1]\nIn2=1,1,0,0\nOut2=1,1,0,0\n";
  const Reply refused = Upload("Stage A", {{"file", other}});
  EXPECT_EQ(refused.status, 409);
  EXPECT_EQ(refused.code, "exists");
  EXPECT_EQ(refused.detail["info"]["en"], "A layout named “Stage A” exists. Replace it?");
  // The refused text has no [MODE0], so finding {0, 1} here shows that the first upload is still
  // in place.
  EXPECT_TRUE(LoadLayoutFile(PathOf("Stage A")).layout.At({0, 1}));
  ASSERT_EQ(Upload("Stage A", {{"file", other}, {"replace", true}}).status, 200);
  const LayoutLoad replaced = LoadLayoutFile(PathOf("Stage A"));
  // Replacing is no merge: the old {0, 1} is gone and just the new text's {1, 2}, from In2 and
  // Out2 of [MODE1], is there.
  EXPECT_FALSE(replaced.layout.At({0, 1}));
  EXPECT_TRUE(replaced.layout.At({1, 2}));
}

TEST_F(LayoutVerbsTest, AnUploadThatIsNoLayoutOrNoBodyOfOneIsRefusedAndKeepsNothing) {
  // The cases share one folder, which starts without "layouts", so a file kept by any of them
  // would show in the checks after the loop. The size case is one byte over the cap, the smallest
  // text that must be refused for its length.
  const struct {
    const char* what;
    std::string name;
    json fields;
    int status;
    const char* code;
    const char* info;  // the dialog's text, English; null: none
  } cases[] = {
      {"half a channel",
       "B",
       {{"file", "[MODE0]\nIn1=1,2,3,4\n"}},
       422,
       "not-a-layout",
       "In “B”, [MODE0] lacks Out1"},
      {"no window",
       "B",
       {{"file", "[MODE2]\nIn3=1,2,3\nOut3=1,2,3,4\n"}},
       422,
       "not-a-layout",
       "In “B”, [MODE2] In3=“1,2,3” is not four whole numbers"},
      {"no layout at all", "B", {{"file", "hello\n"}}, 422, "not-a-layout", "“B” holds no layout"},
      {"empty", "B", {{"file", ""}}, 422, "not-a-layout", "“B” holds no layout"},
      {"over 64 KiB",
       "B",
       {{"file", std::string(kLayoutUploadMaxBytes + 1, ';')}},
       413,
       "too-large",
       nullptr},
      {"no file", "B", json::object(), 400, "bad-value", nullptr},
      {"file not a text", "B", {{"file", 12}}, 400, "bad-value", nullptr},
      {"replace not a flag",
       "B",
       {{"file", kLayoutFile}, {"replace", "yes"}},
       400,
       "bad-value",
       nullptr},
      {"unknown field", "B", {{"file", kLayoutFile}, {"name", "C"}}, 400, "unknown-field", nullptr},
      {"a path for a name", "../B", {{"file", kLayoutFile}}, 400, "bad-name", nullptr},
      {"a device name", "aux", {{"file", kLayoutFile}}, 400, "bad-name", nullptr},
  };
  for (const auto& c : cases) {
    const Reply reply = Upload(c.name, c.fields);
    EXPECT_EQ(reply.status, c.status) << c.what << ": " << reply.Body().dump();
    EXPECT_EQ(reply.code, c.code) << c.what;
    EXPECT_FALSE(reply.message.empty()) << c.what;
    // The texts that fail as layouts carry a dialog text; the refusals for size, fields or name
    // have none listed, so nothing is checked for them.
    if (c.info != nullptr) {
      EXPECT_EQ(reply.detail["info"]["en"], c.info) << c.what;
      EXPECT_FALSE(reply.detail["info"]["zh"].get<std::string>().empty()) << c.what;
    }
  }
  // Stronger than finding no file: a refusal has to come before the folder itself is made.
  EXPECT_FALSE(fs::exists(folder_.path() / "layouts")) << "a refused upload kept something";
  // This is where "../B" would land, one level above "layouts".
  EXPECT_FALSE(fs::exists(folder_.path() / "B.ini"));
}

TEST_F(LayoutVerbsTest, ADownloadIsTheFileSaveToFileWritesAndReadsBackAsTheLayout) {
  // Beside the layout, entries of the operator's own that a copy does not carry.
  Keep("Stage A", std::string(kLayoutFile) + "[NOTES]\r\nWho=me\r\n");
  const Reply reply = DownloadLayout(settings_, "Stage A");
  ASSERT_EQ(reply.status, 200) << reply.Body().dump();
  EXPECT_EQ(reply.detail["file_name"], "Stage A.ini");
  const fs::path copy = folder_.path() / "copy.ini";
  ASSERT_TRUE(SaveLayoutFile(copy, LoadLayoutFile(PathOf("Stage A")).layout,
                             PrivateProfile::MissingFolders::kFail));
  // Compared byte for byte with a fresh save of the loaded layout, not with the stored file, which
  // still has its [NOTES] section.
  EXPECT_EQ(reply.detail["file"], testing::ReadFileBytes(copy));
  // Uploaded again, it is the same layout.
  ASSERT_EQ(Upload("Again", {{"file", reply.detail["file"]}}).status, 200);
  EXPECT_EQ(LoadLayoutFile(PathOf("Again")).layout, LoadLayoutFile(PathOf("Stage A")).layout);

  // Out1 without its In1: the file exists but is no layout, which sets its 422 apart from the 404
  // of a name with no file.
  Keep("Broken", "[MODE0]\r\nOut1=1,2,3,4\r\n");
  const struct {
    std::string name;
    int status;
    const char* code;
  } refusals[] = {
      {"Nothing", 404, "no-such-layout"},
      {"Broken", 422, "not-a-layout"},
      {".hidden", 400, "bad-name"},
      {"a\\b", 400, "bad-name"},
  };
  for (const auto& c : refusals) {
    const Reply refused = DownloadLayout(settings_, c.name);
    EXPECT_EQ(refused.status, c.status) << c.name;
    EXPECT_EQ(refused.code, c.code) << c.name;
    EXPECT_FALSE(refused.detail.contains("file")) << c.name;
  }
}

TEST_F(LayoutVerbsTest, ADeleteRemovesTheOneFileAndRefusesWhatIsNoLayoutOfTheStore) {
  Keep("Stage A", kLayoutFile);
  Keep("Stage B", kLayoutFile);
  // Gives "../Planinfo" a real target: from "layouts" it leads to this very file, so the check
  // after the loop would notice if the name were followed.
  std::ofstream(settings_) << "[CONNECT]\n";
  const struct {
    std::string name;
    int status;
    const char* code;
  } refusals[] = {
      {"Stage C", 404, "no-such-layout"},
      {"../Planinfo", 400, "bad-name"},
      {"", 400, "bad-name"},
      {"Stage A.", 400, "bad-name"},
  };
  for (const auto& c : refusals) {
    const Reply refused = DeleteLayout(settings_, c.name);
    EXPECT_EQ(refused.status, c.status) << c.name;
    EXPECT_EQ(refused.code, c.code) << c.name;
  }
  EXPECT_TRUE(fs::exists(settings_));

  const Reply deleted = DeleteLayout(settings_, "Stage A");
  ASSERT_EQ(deleted.status, 200) << deleted.Body().dump();
  EXPECT_EQ(deleted.detail["info"]["en"], "Deleted “Stage A”");
  EXPECT_EQ(deleted.detail["info"]["zh"], "已删除“Stage A”");
  EXPECT_FALSE(fs::exists(PathOf("Stage A")));
  EXPECT_TRUE(fs::exists(PathOf("Stage B")));
  // The answer to a delete carries the list as it stands afterwards, so a client need not ask for
  // it again.
  ASSERT_EQ(deleted.detail["layouts"].size(), 1u);
  EXPECT_EQ(deleted.detail["layouts"][0]["name"], "Stage B");
  // Deleting twice is not a quiet success: the second call finds no file.
  EXPECT_EQ(DeleteLayout(settings_, "Stage A").status, 404);
}

TEST_F(LayoutVerbsTest, TwoLayoutsComparedGiveTheDialogsTable) {
  Keep("A", kLayoutFile);
  Keep("B",
       "[MODE0]\r\nIn1=1920,1080,0,0\r\nOut1=960,540,8,0\r\n[MODE1]\r\nIn2=1,1,0,0\r\nOut2=1,1,0,"
       "0\r\n");
  const Reply compared = CompareTwoLayouts(settings_, "A", "B");
  ASSERT_EQ(compared.status, 200) << compared.Body().dump();
  EXPECT_EQ(compared.detail["same"], false);
  EXPECT_EQ(compared.detail["sides"], json({"A", "B"}));
  // Out1 of [MODE0] differs in its third number alone, 0 against 8, which is the 1 value. In2 and
  // Out2 of [MODE1] are together the 1 place. B has no [LAYOUT] section, and that is not counted.
  EXPECT_EQ(compared.detail["info"]["en"],
            "“A” and “B” differ in 1 value; 1 place is in one of them only");
  // The place found on one side comes before the differing value, with its value cells blank and
  // the last cell naming the side. Each inner list has seven items, so the JSON is an array of
  // rows and not an object.
  EXPECT_EQ(compared.detail["rows"]["en"],
            json({{"Out2", "Mode1", "", "", "", "", "only in “B”"},
                  {"Out1", "Mode0", "Output", "Horizontal start", "0", "8", ""}}));
  EXPECT_EQ(compared.detail["rows"]["zh"].size(), 2u);
  EXPECT_EQ(CompareTwoLayouts(settings_, "A", "A").detail["same"], true);

  // The second name is held to the same rules as the first: an absent layout is named in the
  // message, and a name with a slash is refused as such.
  const Reply missing = CompareTwoLayouts(settings_, "A", "C");
  EXPECT_EQ(missing.status, 404);
  EXPECT_NE(missing.message.find("“C”"), std::string::npos) << missing.message;
  EXPECT_EQ(CompareTwoLayouts(settings_, "A", "C/D").code, "bad-name");
}

TEST(LayoutCompareBody, NamesTheOtherLayoutOrNone) {
  const auto with = [](const json& body) { return CompareWith(body); };
  // The result holds either the optional name or a Reply with the refusal. std::get throws on the
  // wrong one, so an unexpected refusal fails the test here. A body without "with" gives no name,
  // whereas an explicit null is refused below.
  EXPECT_EQ(std::get<std::optional<std::string>>(with(json::object())), std::nullopt);
  EXPECT_EQ(std::get<std::optional<std::string>>(with({{"with", "B"}})), "B");
  const struct {
    json body;
    const char* code;
  } refusals[] = {
      {{{"with", 3}}, "bad-value"},
      {{{"with", nullptr}}, "bad-value"},
      {{{"against", "B"}}, "unknown-field"},
      {{{"with", "B"}, {"device", true}}, "unknown-field"},
  };
  for (const auto& c : refusals) {
    const auto parsed = with(c.body);
    // Has to stop the test on failure, since the std::get after it would throw.
    ASSERT_TRUE(std::holds_alternative<Reply>(parsed)) << c.body.dump();
    EXPECT_EQ(std::get<Reply>(parsed).code, c.code) << c.body.dump();
  }
}

}  // namespace
}  // namespace tarvik
