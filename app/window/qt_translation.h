#pragma once

#include <QObject>
#include <QString>
#include <QTranslator>

#include "app/language.h"

namespace tarvik {

class MainWindow;

// Qt's own texts, the buttons of message boxes first of all, in the main window's language:
// Qt's Chinese translation is installed while the window speaks Chinese, removed while it speaks
// English. It follows the language radios, whatever sets them.
class QtTranslation final : public QObject {
 public:
  // Qt's translations are looked for in `folder` (Qt's own translations folder unless told).
  explicit QtTranslation(MainWindow& window, const QString& folder = DefaultFolder());
  ~QtTranslation() override;
  QtTranslation(const QtTranslation&) = delete;
  QtTranslation& operator=(const QtTranslation&) = delete;

  // False when Qt's Chinese translation is not in the folder: Qt's texts then stay English.
  bool HasChinese() const { return has_chinese_; }

  static QString DefaultFolder();

 private:
  void Use(Language language);

  QTranslator chinese_;
  bool has_chinese_ = false;
  bool installed_ = false;
};

}  // namespace tarvik
