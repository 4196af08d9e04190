#pragma once

#include <QMessageBox>
#include <QWidget>
#include <functional>
#include <string>

namespace tarvik::testing {

// Runs `act` on the next modal window of type W once it is up (polled from the event loop), so a
// test can answer a dialog that a click opens and runs with exec().
template <typename W>
void WhenModal(std::function<void(W&)> act);
void WhenModalWidget(std::function<bool(QWidget&)> act);

template <typename W>
void WhenModal(std::function<void(W&)> act) {
  WhenModalWidget([act = std::move(act)](QWidget& widget) {
    auto* typed = qobject_cast<W*>(&widget);
    if (typed == nullptr) return false;
    act(*typed);
    return true;
  });
}

// Presses `button` in the next message box and keeps "caption|text" in `shown`.
void AnswerNextMessageBox(QMessageBox::StandardButton button, std::string* shown);

// Checks that every text of the window's controls has its glyphs in the fonts it is drawn with.
void ExpectEveryGlyph(QWidget& window);

// Saves a picture of the window as /tmp/tarvik-<name>.png for a person to look at.
void SaveScreenshot(QWidget& window, const std::string& name);
// The same with an open popup (a dropped list) drawn over the window where it is on screen.
void SaveScreenshotWithPopup(QWidget& window, QWidget& popup, const std::string& name);

}  // namespace tarvik::testing
