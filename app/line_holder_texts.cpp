/*
 * Words who holds the serial line, in either language. LineHeldText builds the sentence around a
 * name from the overload that takes a place, which falls back on the plain table when the place is
 * empty.
 */
#include "app/line_holder_texts.h"

namespace tarvik {

// Without a default label, Link and any value outside the enumeration share the last return.
Bilingual LineHolderText(LineHolder holder) {
  switch (holder) {
    case LineHolder::Timer:
      return {"定时计划", "the timed plans"};
    case LineHolder::Program:
      return {"定时设置窗口", "the Program dialog"};
    case LineHolder::MosaicSetup:
      return {"拼接设置窗口", "Mosaic Setup"};
    case LineHolder::FastMosaic:
      return {"快速拼接窗口", "Fast Mosaic"};
    case LineHolder::Tray:
      return {"托盘中的窗口", "the window in the notification area"};
    case LineHolder::WallLayouts:
      return {"墙面布局", "the wall layouts"};
    case LineHolder::Link:
      break;
  }
  return {"连接过程", "the connection"};
}

std::string LineHolderText(LineHolder holder, std::string_view place, Language language) {
  if (place.empty()) return std::string(LineHolderText(holder).In(language));
  // Opened in a browser it is no window of this program's.
  const Bilingual name = holder == LineHolder::FastMosaic ? Bilingual{"快速拼接", "Fast Mosaic"}
                         : holder == LineHolder::MosaicSetup ? Bilingual{"拼接设置", "Mosaic Setup"}
                                                             : LineHolderText(holder);
  // Fast Mosaic at "tablet" reads "Fast Mosaic (browser, tablet)"; the Chinese form has full-width
  // brackets.
  if (language == Language::Chinese)
    return std::string(name.chinese) + "（浏览器，" + std::string(place) + "）";
  return std::string(name.english) + " (browser, " + std::string(place) + ")";
}

std::string LineHeldText(LineHolder holder, Language language, std::string_view place) {
  const std::string name = LineHolderText(holder, place, language);
  // The name stands inside the Chinese sentence but ends the English one, so no common prefix
  // would do.
  return language == Language::Chinese ? "串口被" + name + "占用" : "The line is held by " + name;
}

}  // namespace tarvik
