#include "platform/qt/run_blocking.h"

#include <QEventLoop>
#include <thread>

#include "platform/qt/post_queue.h"

namespace tarvik {

void RunBlocking(const std::function<void()>& work) {
  QEventLoop loop;
  PostQueue done;
  std::jthread helper([&work, &loop, &done] {
    work();
    done.Post([&loop] { loop.quit(); });
  });
  // The loop also ends early when the application quits; the helper is then simply joined,
  // which is short because the work never waits for the interface thread.
  loop.exec(QEventLoop::ExcludeUserInputEvents);
}

}  // namespace tarvik
