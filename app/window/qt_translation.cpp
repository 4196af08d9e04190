/*
 * Loads Qt's Chinese texts once, then installs or removes them for the whole application as the
 * Chinese radio toggles, with `installed_` keeping the current state.
 */
#include "app/window/qt_translation.h"

#include <QAbstractButton>
#include <QCoreApplication>
#include <QLibraryInfo>

#include "app/main_window_ids.h"
#include "app/window/main_window.h"

namespace tarvik {

QtTranslation::QtTranslation(MainWindow& window, const QString& folder) {
  has_chinese_ = chinese_.load(QStringLiteral("qtbase_zh_CN"), folder);
  // The radio signals only changes, so the language at start-up is applied here.
  Use(window.language());
  // Set by a click and by whatever else switches the language: the radios always follow it.
  auto* chinese_radio = qobject_cast<QAbstractButton*>(window.Control(main_window::kChineseRadio));
  connect(chinese_radio, &QAbstractButton::toggled, this,
          [this](bool checked) { Use(checked ? Language::Chinese : Language::English); });
}

QtTranslation::~QtTranslation() {
  if (installed_) QCoreApplication::removeTranslator(&chinese_);
}

QString QtTranslation::DefaultFolder() {
  return QLibraryInfo::path(QLibraryInfo::TranslationsPath);
}

void QtTranslation::Use(Language language) {
  const bool want = has_chinese_ && language == Language::Chinese;
  // Keeps the translator from being installed twice; without the Chinese file `want` stays false.
  if (want == installed_) return;
  // A failed install leaves false and a failed removal true, so the next call tries again.
  installed_ = want ? QCoreApplication::installTranslator(&chinese_)
                    : !QCoreApplication::removeTranslator(&chinese_);
}

}  // namespace tarvik
