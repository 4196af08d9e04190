#include "platform/qt/run_blocking.h"

#include <QEventLoop>
#include <thread>

namespace tarvik {

void RunBlocking(const std::function<void()>& work) {
  QEventLoop loop;
  std::jthread helper([&work, &loop] {
    work();
    // Queued behind everything the work posted, so all of it is applied before we return.
    QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
  });
  // The loop also ends early when the application quits; the helper is then simply joined,
  // which is short because the work never waits for the interface thread.
  loop.exec(QEventLoop::ExcludeUserInputEvents);
}

}  // namespace tarvik
