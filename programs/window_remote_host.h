#pragma once

#include <functional>
#include <optional>

#include "app/window/main_window.h"
#include "programs/fast_mosaic_verbs.h"
#include "programs/layout_jobs.h"
#include "programs/mosaic_verbs.h"
#include "remote/remote_host.h"
#include "schedule/plan_store.h"
#include "schedule/scheduler.h"

namespace tarvik {

// Remote control's verbs that belong to the window program, carried out as the Connect,
// Disconnect, Start and Stop buttons would. The server's threads call in; each verb is posted to
// the interface thread, waits there for any wait of the window's own to end, and answers once
// its action has ended. Nothing here times out: the callers have their own limits.
class WindowRemoteHost final : public remote::Host {
 public:
  WindowRemoteHost(MainWindow& window, Scheduler& scheduler, LayoutJobs& layouts, PlanStore& plans,
                   MosaicVerbs& mosaic, FastMosaicVerbs& fast_mosaic)
      : window_(window),
        scheduler_(scheduler),
        layouts_(layouts),
        plans_(plans),
        mosaic_(mosaic),
        fast_mosaic_(fast_mosaic) {}

  void Connect(std::string port, remote::ReplyDone done) override;
  void Disconnect(remote::ReplyDone done) override;
  void StartTimer(std::optional<remote::TimerKinds> kinds, remote::ReplyDone done) override;
  void StopTimer(remote::ReplyDone done) override;
  remote::TimerView Timer() const override;
  const remote::WebAsset& PageTexts() const override;
  void ReadConnectFlags(remote::ReplyDone done) override;
  void KeepConnectFlags(remote::ConnectFlagsChange change, remote::ReplyDone done) override;
  // On the server's thread: the jobs are the window's no more than a remote client's.
  void ListLayouts(remote::ReplyDone done) override;
  void StartLayoutJob(remote::LayoutJob job, std::string name, remote::ReplyDone done) override;
  void CancelLayoutJob(remote::ReplyDone done) override;
  void RunLayouts(remote::Verb verb, std::string name, const nlohmann::json& fields,
                  remote::ReplyDone done) override;
  // On the server's thread: the list is read from the file.
  void ListPlans(remote::ReplyDone done) override;
  void EditPlans(remote::PlanEdit edit, remote::ReplyDone done) override;
  void RunMosaic(const remote::Call& call, remote::ReplyDone done) override;
  // On the server's thread, as the Mosaic verbs.
  void RunFastMosaic(const remote::Call& call, remote::ReplyDone done) override;

 private:
  // Runs `verb` on the interface thread, outside the posted call (it may wait through a local
  // event loop) and once no wait of the window's own is under way. While the program ends it
  // is answered at once instead.
  void OnWindow(remote::ReplyDone done, std::function<void(remote::ReplyDone)> verb);

  MainWindow& window_;
  Scheduler& scheduler_;
  LayoutJobs& layouts_;
  PlanStore& plans_;
  MosaicVerbs& mosaic_;
  FastMosaicVerbs& fast_mosaic_;
};

}  // namespace tarvik
