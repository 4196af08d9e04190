/*
 * Sets up one dialog on the stack from the request, blocks in its nested event loop, and returns
 * the choice or nothing.
 */
#include "platform/qt/file_chooser.h"

#include <QFileDialog>

namespace tarvik {

std::optional<std::filesystem::path> ChooseFileWithQt(QWidget& parent, const FileRequest& request) {
  QFileDialog chooser(&parent, QString::fromStdString(request.caption));
  chooser.setOption(QFileDialog::DontUseNativeDialog);
  chooser.setNameFilter(QString::fromStdString(request.filter));
  chooser.setAcceptMode(request.save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  // AnyFile lets a save name a file that does not exist yet; ExistingFile accepts only one that
  // does.
  chooser.setFileMode(request.save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
  if (!request.suffix.empty()) chooser.setDefaultSuffix(QString::fromStdString(request.suffix));
  if (chooser.exec() != QDialog::Accepted || chooser.selectedFiles().isEmpty()) return std::nullopt;
  return std::filesystem::path(chooser.selectedFiles().front().toStdString());
}

}  // namespace tarvik
