#pragma once

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "app/window/main_window.h"
#include "app/window/window_parts.h"
#include "programs/fast_mosaic_verbs.h"
#include "programs/layout_jobs.h"
#include "programs/mosaic_verbs.h"
#include "remote/remote_service.h"
#include "remote/remote_settings.h"
#include "schedule/plan_store.h"
#include "schedule/scheduler.h"

namespace tarvik {

class WindowRemoteHost;

// The window program's parts of the main window: the timed plans, remote control, and the
// Program, Mosaic Setup, Fast Mosaic and Remote control dialogs.
class WindowProgram final : public WindowParts {
 public:
  explicit WindowProgram(MainWindow& window);
  ~WindowProgram() override;

  TimerStart StartTimer() override;
  void StopTimer() override;
  void OnAllBox() override;
  void SetPlanKindTicked(int kind, bool ticked) override;
  std::string StartRemoteControl(bool for_this_start) override;
  bool RemoteListening() const override;
  void ShowProgram() override;
  void ShowMosaicSetup() override;
  void ShowFastMosaic() override;
  std::vector<MenuItem> ContextMenuItems(Language language) override;
  void Shutdown() override;

  Scheduler& scheduler() { return *scheduler_; }
  remote::Service& remote_service() { return *remote_; }
  remote::Host& remote_host();

 private:
  void ShowRemoteControl();
  // The Wall layouts dialog, holding the line while it works.
  void ShowWallLayouts();

  MainWindow& window_;
  PlanStore plans_;
  // Ends before the session: it holds the line while it runs.
  std::unique_ptr<Scheduler> scheduler_;
  // Stopped first, as its verbs reach the scheduler and the session.
  remote::Settings remote_running_;  // what the service listens with
  std::unique_ptr<WindowRemoteHost> remote_host_;
  std::unique_ptr<remote::Service> remote_;
  // Remote control's wall-layout jobs; their events go out through remote control.
  std::unique_ptr<LayoutJobs> layout_jobs_;
  std::unique_ptr<MosaicVerbs> mosaic_verbs_;
  std::unique_ptr<FastMosaicVerbs> fast_mosaic_verbs_;
};

// The main window with its parts, as tarvik-control runs it; the arguments are MainWindow's.
std::unique_ptr<MainWindow> MakeMainWindow(std::string port_name,
                                           std::filesystem::path settings_file,
                                           std::FILE* trace = stdout, Clock* clock = nullptr);
// The parts of a window that MakeMainWindow made.
WindowProgram& ProgramOf(MainWindow& window);

}  // namespace tarvik
