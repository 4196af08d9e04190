// The layouts by name and by path, as the dialog and remote control use them, against a processor
// on a scripted port in virtual time and a temporary settings folder.

#include "layouts/wall_layouts.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/layouts/scripted_wall.h"
#include "tests/support/temp_folder.h"

namespace tarvik {
namespace {

namespace fs = std::filesystem;
using F = GeometryField;

// A fresh folder and a fresh processor for each test. folder_ stands first because layouts_ takes
// its path while being built, and because the folder must outlast what uses it.
class WallLayoutsTest : public ::testing::Test {
 protected:
  testing::TempFolder folder_{"tarvik-layouts"};
  const WallLayouts layouts_{folder_.path() / "Planinfo.ini"};
  testing::ScriptedWall wall_;
};

// One layout goes the whole way round: read from the device, saved by name, copied to a path,
// compared, and put back. Each step uses what the one before left on disk or in the device.
TEST_F(WallLayoutsTest, AWallSavedByNameIsListedComparedAndPutBackByPathToo) {
  const SavedWall saved =
      layouts_.ReadAndSave(wall_.link(), LayoutAddress::Named("Stage A"), {}, {});
  // The rest of the test has nothing to work on without this file, so a failure ends it here.
  ASSERT_TRUE(saved.outcome);
  EXPECT_EQ(saved.outcome.path, folder_.path() / "layouts" / "Stage A.ini");
  EXPECT_TRUE(layouts_.Exists(LayoutAddress::Named("Stage A")));

  const std::vector<LayoutListing> listed = layouts_.List();
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_EQ(listed[0].name, "Stage A");
  EXPECT_TRUE(listed[0].outcome);
  EXPECT_EQ(listed[0].layout, saved.read.layout);

  // A copy at a path of the operator's, the same layout.
  const LayoutAddress copy = LayoutAddress::AtPath(folder_.path() / "stage-a.ini");
  // The copy lies beside the layouts folder, not in it, and is reached by its path alone.
  ASSERT_TRUE(layouts_.Save(copy, layouts_.Load(LayoutAddress::Named("Stage A")).layout));
  EXPECT_TRUE(layouts_.Compare(LayoutAddress::Named("Stage A"), copy).comparison.Same());

  // Changes one value on the device only, so the file still says 1080 while the device holds 540.
  wall_.Set({1, 4}, F::OutputHeight, 540);
  const ComparedWithDevice compared = layouts_.Compare(wall_.link(), copy, {}, {});
  ASSERT_TRUE(compared.outcome);
  // The layout's value comes first and the device's second: 1080, then 540.
  EXPECT_EQ(compared.report.comparison.differences,
            (std::vector<ValueDifference>{{{1, 4}, F::OutputHeight, 1080, 540}}));

  const RecalledLayout recalled = layouts_.Recall(wall_.link(), copy, {}, {});
  ASSERT_TRUE(recalled.outcome);
  EXPECT_TRUE(recalled.report.HoldsLayout());
  // One value differed, so one is sent; those the device already holds are not sent again.
  EXPECT_EQ(recalled.report.sent.size(), 1u);
}

// The name is checked before anything else happens, both when saving and when loading.
TEST_F(WallLayoutsTest, ARefusedNameReachesNeitherTheLineNorTheDisk) {
  for (const char* name : {"", "../Planinfo", "a/b", ".layouts", "x "}) {
    SCOPED_TRACE(name);
    const SavedWall saved = layouts_.ReadAndSave(wall_.link(), LayoutAddress::Named(name), {}, {});
    EXPECT_EQ(saved.outcome.failure, LayoutFailure::kNameRefused);
    EXPECT_FALSE(saved.outcome.name);
    EXPECT_EQ(layouts_.Load(LayoutAddress::Named(name)).outcome.failure,
              LayoutFailure::kNameRefused);
  }
  // Besides the silent line, the disk must be untouched: even the layouts folder, which a good
  // name's save makes, is not there.
  EXPECT_TRUE(wall_.Requests().empty());
  EXPECT_FALSE(fs::exists(folder_.path() / "layouts"));
  EXPECT_FALSE(fs::exists(folder_.path() / "Planinfo.ini"));
}

// Said at once: the wall is not read for half a minute to end in a file that cannot be written.
TEST_F(WallLayoutsTest, AFileThatCannotBeWrittenIsSaidBeforeTheWallIsRead) {
  const fs::path read_only = folder_.path() / "read-only.ini";
  std::ofstream(read_only) << "[LAYOUT]\nModel=2\n";
  fs::permissions(read_only, fs::perms::owner_read | fs::perms::group_read);
  // A file where the folder would be: no folder can be made (root too is refused).
  const fs::path not_a_folder = folder_.path() / "plain-file";
  // The temporary stream is closed at the end of the statement, which leaves an empty file on disk
  // before the cases run.
  std::ofstream(not_a_folder) << "";
  const struct {
    const char* name;
    LayoutAddress address;
    ProfileFault fault;
  } cases[] = {
      {"a read-only file", LayoutAddress::AtPath(read_only), ProfileFault::kReadOnly},
      {"a missing folder", LayoutAddress::AtPath(folder_.path() / "no" / "such.ini"),
       ProfileFault::kNotWritten},
      {"a file for a folder", LayoutAddress::AtPath(not_a_folder / "x.ini"),
       ProfileFault::kNotWritten},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const SavedWall saved = layouts_.ReadAndSave(wall_.link(), c.address, {}, {});
    // The failure is the same for the three cases; the profile's fault tells a read-only file from
    // one that could not be made.
    EXPECT_EQ(saved.outcome.failure, LayoutFailure::kNotWritten);
    EXPECT_EQ(saved.outcome.profile.fault(), c.fault);
  }
  EXPECT_TRUE(wall_.Requests().empty());
  // The two entries are read-only.ini and plain-file: the failed saves left no folder and no
  // temporary file behind.
  EXPECT_EQ(std::distance(fs::directory_iterator(folder_.path()), fs::directory_iterator()), 2);
}

TEST_F(WallLayoutsTest, WhatCannotBeReadOrWrittenIsSaid) {
  std::stop_source stop;
  // Stop is requested before the call, so the save is cancelled from the outset and must leave no
  // file under the name.
  stop.request_stop();
  EXPECT_EQ(layouts_.ReadAndSave(wall_.link(), LayoutAddress::Named("late"), stop.get_token(), {})
                .outcome.failure,
            LayoutFailure::kCancelled);
  EXPECT_FALSE(layouts_.Exists(LayoutAddress::Named("late")));

  // This save also makes the layouts folder that the files below are put into; an ofstream does
  // not make folders.
  const WallLayout layout =
      layouts_.ReadAndSave(wall_.link(), LayoutAddress::Named("ok"), {}, {}).read.layout;
  // A missing folder on a path is a failure, unlike the layouts folder, which is made when a
  // layout is saved by name.
  EXPECT_EQ(
      layouts_.Save(LayoutAddress::AtPath(folder_.path() / "no" / "such.ini"), layout).failure,
      LayoutFailure::kNotWritten);
  EXPECT_EQ(layouts_.Load(LayoutAddress::Named("missing")).outcome.failure,
            LayoutFailure::kNotFound);

  // Files of the folder: one that is no layout, and names that are not the store's.
  const fs::path store = folder_.path() / "layouts";
  // In1 has three numbers where a window takes four, so the load names In1 as the faulty key.
  std::ofstream(store / "broken.ini") << "[MODE0]\nIn1=1,2,3\nOut1=1,2,3,4\n";
  std::ofstream(store / ".ok.ini.Ab12Cd") << "";
  std::ofstream(store / "notes.txt") << "";
  // The ending is right but the colon is not allowed in a name, so the file is passed over in the
  // list, as are the two above.
  std::ofstream(store / "a:b.ini") << "";
  const LoadedLayout broken = layouts_.Load(LayoutAddress::Named("broken"));
  EXPECT_EQ(broken.outcome.failure, LayoutFailure::kMalformed);
  EXPECT_EQ(broken.outcome.file.key, "In1");
  const std::vector<LayoutListing> listed = layouts_.List();
  // A broken layout is still listed, with its failure, so that one bad file neither hides itself
  // nor stops the others from showing.
  ASSERT_EQ(listed.size(), 2u);
  // "ok" was saved first, yet "broken" leads: the list does not follow the order of saving.
  EXPECT_EQ(listed[0].name, "broken");
  EXPECT_EQ(listed[0].outcome.failure, LayoutFailure::kMalformed);
  EXPECT_EQ(listed[1].name, "ok");
}

}  // namespace
}  // namespace tarvik
