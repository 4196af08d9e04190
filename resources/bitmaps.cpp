#include "resources/bitmaps.h"

#include <QtCore/qglobal.h>

// Q_INIT_RESOURCE names a function of the global namespace.
static void InitResources() {
  Q_INIT_RESOURCE(resources);
}

namespace tarvik::bitmaps {

void RegisterBitmaps() {
  static const bool registered = (InitResources(), true);
  (void)registered;
}

}  // namespace tarvik::bitmaps
