#pragma once

#include <QWidget>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace tarvik {

// What a dialog asks the operator for: a file to open, or a name to save under. Texts are UTF-8.
struct FileRequest {
  bool save = false;
  std::string caption;
  std::string filter;  // as "Layout files (*.ini)"
  std::string suffix;  // put after a name typed without one, when saving
};

// Asks for a file over `parent`; none when the operator cancels. A dialog takes it as it takes
// its link, so a test hands it the answer and never waits on a real file dialog.
using FileChooser =
    std::function<std::optional<std::filesystem::path>(QWidget& parent, const FileRequest&)>;

// Qt's own file dialog, modal: the same on every desktop.
std::optional<std::filesystem::path> ChooseFileWithQt(QWidget& parent, const FileRequest& request);

}  // namespace tarvik
