/*
 * These helpers let offscreen window tests act on a modal dialog, check control texts for glyphs
 * and save pictures. A dialog run with exec() holds up the test's own code, so the answer has to
 * be armed before the click that opens it; a repeating timer then finds the dialog from inside its
 * event loop. Both screenshot functions grab widgets into a pixmap and end in the same save step,
 * which writes a PNG to the temporary folder.
 */
#include "tests/ui/ui_checks.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QTabWidget>
#include <QTimer>
#include <QTreeWidget>
#include <filesystem>

namespace tarvik::testing {

void WhenModalWidget(std::function<bool(QWidget&)> act) {
  // Owned by the application: a waiter whose widget never came goes with it, not leaked.
  auto* waiter = new QTimer(QCoreApplication::instance());
  waiter->setInterval(5);
  QObject::connect(waiter, &QTimer::timeout, [waiter, act = std::move(act)] {
    QWidget* modal = QApplication::activeModalWidget();
    // When act returns false, as it does for a dialog of another type, the timer keeps running and
    // tries again 5 ms later.
    if (modal == nullptr || !modal->isVisible() || !act(*modal)) return;
    waiter->stop();
    // Not deleted on the spot: the timer is still emitting the signal whose handler runs here.
    waiter->deleteLater();
  });
  waiter->start();
}

// The text is stored before the click closes the box. shown is kept as a bare pointer, so it must
// outlive the wait.
void AnswerNextMessageBox(QMessageBox::StandardButton button, std::string* shown) {
  WhenModal<QMessageBox>([button, shown](QMessageBox& box) {
    *shown = (box.windowTitle() + "|" + box.text()).toStdString();
    box.button(button)->click();
  });
}

void ExpectEveryGlyph(QWidget& window) {
  const QFontMetrics chinese(QFont("WenQuanYi Micro Hei"));
  for (auto* widget : window.findChildren<QWidget*>()) {
    QStringList texts;
    if (auto* b = qobject_cast<QAbstractButton*>(widget)) texts << b->text();
    if (auto* l = qobject_cast<QLabel*>(widget)) texts << l->text();
    if (auto* g = qobject_cast<QGroupBox*>(widget)) texts << g->title();
    if (auto* t = qobject_cast<QTabWidget*>(widget)) {
      for (int tab = 0; tab < t->count(); ++tab)
        texts << t->tabText(tab);
    }
    if (auto* list = qobject_cast<QTreeWidget*>(widget)) {
      for (int column = 0; column < list->columnCount(); ++column)
        texts << list->headerItem()->text(column);
    }
    const QFontMetrics metrics(widget->font());
    for (const QString& text : texts) {
      for (const QChar ch : text) {
        if (ch.isSpace()) continue;
        // A character passes when either font has it, the widget's own or the Chinese one.
        EXPECT_TRUE(metrics.inFontUcs4(ch.unicode()) || chinese.inFontUcs4(ch.unicode()))
            << "no glyph for U+" << std::hex << static_cast<int>(ch.unicode()) << " in "
            << text.toStdString();
      }
    }
  }
}

namespace {

void SavePicture(const QPixmap& picture, const std::string& name) {
  const auto path = std::filesystem::temp_directory_path() / ("tarvik-" + name + ".png");
  EXPECT_TRUE(picture.save(QString::fromStdString(path.string()))) << path;
}

}  // namespace

void SaveScreenshot(QWidget& window, const std::string& name) {
  SavePicture(window.grab(), name);
}

void SaveScreenshotWithPopup(QWidget& window, QWidget& popup, const std::string& name) {
  const QPoint at = popup.mapToGlobal(QPoint(0, 0)) - window.mapToGlobal(QPoint(0, 0));
  // Covers both widgets: a 400x300 window with a 100x60 popup at (350, 280) gives 450x340.
  const QRect area = QRect(QPoint(0, 0), window.size()).united(QRect(at, popup.size()));
  QPixmap picture(area.size());
  picture.fill(Qt::white);
  QPainter painter(&picture);
  // A popup left of or above the window gives the area a negative corner; at x = -20 everything
  // moves 20 to the right, so nothing is cut off.
  painter.translate(-area.topLeft());
  painter.drawPixmap(0, 0, window.grab());
  painter.drawPixmap(at, popup.grab());
  painter.end();
  SavePicture(picture, name);
}

}  // namespace tarvik::testing
