/*
 * Builds a message box per call and blocks in its own event loop until the operator answers.
 */
#include "platform/qt/message_box.h"

#include <QMessageBox>

namespace tarvik {

namespace {

QMessageBox::StandardButton Run(QWidget* parent, std::string_view text, std::string_view caption,
                                QMessageBox::StandardButtons buttons,
                                QMessageBox::StandardButton default_button) {
  // Windows message boxes without an icon flag show none.
  QMessageBox box(QMessageBox::NoIcon, QString::fromUtf8(caption), QString::fromUtf8(text), buttons,
                  parent);
  // Qt would otherwise guess the format and render a text that looks like HTML as markup.
  box.setTextFormat(Qt::PlainText);
  box.setDefaultButton(default_button);
  return static_cast<QMessageBox::StandardButton>(box.exec());
}

}  // namespace

bool AskYesNo(QWidget* parent, std::string_view text, std::string_view caption) {
  // Escape or closing the box counts as No, so only the Yes button gives true.
  return Run(parent, text, caption, QMessageBox::Yes | QMessageBox::No, QMessageBox::Yes) ==
         QMessageBox::Yes;
}

void ShowInformation(QWidget* parent, std::string_view text, std::string_view caption) {
  Run(parent, text, caption, QMessageBox::Ok, QMessageBox::Ok);
}

}  // namespace tarvik
