// The main of every offscreen window test: a QApplication in the Fusion style, which the
// program uses too, on the offscreen platform unless QT_QPA_PLATFORM names another.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <QApplication>
#include <filesystem>
#include <string>
#include <system_error>

namespace {

// Qt wants a runtime folder and warns on every start without one (a CI runner, a container, a
// build under sudo). A private one for this run, as a login session would give, and gone after.
class RuntimeFolder {
 public:
  RuntimeFolder() {
    if (!qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) return;
    std::error_code error;
    std::string pattern =
        (std::filesystem::temp_directory_path(error) / "tarvik-ui-test-XXXXXX").string();
    if (error) pattern = "/tmp/tarvik-ui-test-XXXXXX";
    // mkdtemp makes it with mode 0700, as Qt requires of a runtime folder.
    if (mkdtemp(pattern.data()) == nullptr) return;
    path_ = pattern;
    setenv("XDG_RUNTIME_DIR", path_.c_str(), 1);
  }
  ~RuntimeFolder() {
    if (path_.empty()) return;
    unsetenv("XDG_RUNTIME_DIR");
    std::error_code error;
    std::filesystem::remove_all(path_, error);
  }
  RuntimeFolder(const RuntimeFolder&) = delete;
  RuntimeFolder& operator=(const RuntimeFolder&) = delete;

 private:
  std::string path_;
};

}  // namespace

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  const RuntimeFolder runtime_folder;
  int status = 0;
  {
    QApplication app(argc, argv);
    QApplication::setStyle("Fusion");
    status = RUN_ALL_TESTS();
  }
  return status;
}
