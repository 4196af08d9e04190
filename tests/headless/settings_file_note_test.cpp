#include "programs/headless/settings_file_note.h"

#include <gtest/gtest.h>

#include <fstream>

#include "tests/support/temp_folder.h"

namespace tarvik {
namespace {

namespace fs = std::filesystem;

// The cases a test can make whoever runs it (root writes past any mode bits): a file there, one
// to come, and paths the service can never write.
TEST(SettingsFileNoteTest, NamesTheFileAndWhetherItsChangesAreKept) {
  testing::TempFolder folder;
  const fs::path file = folder.path() / "Planinfo.ini";
  std::ofstream(file) << "[CONNECT]\n";
  fs::create_directory(folder.path() / "folder.ini");
  struct Case {
    fs::path path;
    std::string note;
  };
  const Case cases[] = {
      {file, "settings file " + file.string() + ": writable"},
      {folder.path() / "new.ini", "settings file " + (folder.path() / "new.ini").string() +
                                      " (not there yet): the first change makes it"},
      {folder.path() / "folder.ini",
       "settings file " + (folder.path() / "folder.ini").string() +
           ": not writable (Is a directory): changes will not be kept"},
      {file / "Planinfo.ini", "settings file " + (file / "Planinfo.ini").string() +
                                  " (not there yet): not writable (" + file.string() +
                                  ": Not a directory): changes will not be kept"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(SettingsFileNote(c.path), c.note);
  }
}

}  // namespace
}  // namespace tarvik
