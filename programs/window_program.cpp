#include "programs/window_program.h"

#include <optional>
#include <utility>

#include "app/link_texts.h"
#include "app/main_window_texts.h"
#include "fastmosaic/window/fast_mosaic_dialog.h"
#include "layouts/wall_layouts_texts.h"
#include "layouts/window/wall_layouts_dialog.h"
#include "mosaic/mosaic_setup_opening.h"
#include "mosaic/mosaic_setup_texts.h"
#include "mosaic/window/mosaic_setup_dialog.h"
#include "platform/qt/message_box.h"
#include "programs/window_remote_host.h"
#include "remote/remote_token.h"
#include "remote/window/remote_control_dialog.h"
#include "remote/window/remote_control_texts.h"
#include "schedule/window/program_dialog.h"

namespace tarvik {

WindowProgram::WindowProgram(MainWindow& window)
    : window_(window), plans_(window.profile(), window.clock()) {
  scheduler_ = std::make_unique<Scheduler>(window.session(), plans_, window.clock(), window.view(),
                                           window.language_flag());
  plans_.LoadCounts();
  layout_jobs_ = std::make_unique<LayoutJobs>(
      window.session(), window.profile().path(),
      [this](const nlohmann::json& event) { remote_->PublishEvent(event); });
  mosaic_verbs_ = std::make_unique<MosaicVerbs>(window.session(), window.profile(), window.clock());
  mosaic_verbs_->StartWatching();
  fast_mosaic_verbs_ = std::make_unique<FastMosaicVerbs>(window.session(), window.clock());
  fast_mosaic_verbs_->StartWatching();
  remote_host_ = std::make_unique<WindowRemoteHost>(window, *scheduler_, *layout_jobs_, plans_,
                                                    *mosaic_verbs_, *fast_mosaic_verbs_);
  remote_ = std::make_unique<remote::Service>(window.session(), window.panel(), *remote_host_,
                                              window.clock());
}

WindowProgram::~WindowProgram() {
  Shutdown();
}

WindowParts::TimerStart WindowProgram::StartTimer() {
  switch (scheduler_->StartTimer().result) {
    case Scheduler::StartResult::Started:
      return TimerStart::Started;
    case Scheduler::StartResult::NoKindTicked:
      return TimerStart::NoKindTicked;
    case Scheduler::StartResult::LineHeld:
      return TimerStart::LineHeld;
    case Scheduler::StartResult::AlreadyRunning:
      break;
  }
  return TimerStart::AlreadyRunning;
}

void WindowProgram::StopTimer() {
  scheduler_->StopTimer();
}

void WindowProgram::OnAllBox() {
  scheduler_->OnAllBox();
}

void WindowProgram::SetPlanKindTicked(int kind, bool ticked) {
  scheduler_->SetKindTicked(static_cast<PlanKind>(kind), ticked);
}

std::string WindowProgram::StartRemoteControl(bool for_this_start) {
  remote::Settings settings = remote::LoadSettings(window_.profile()).settings;
  if (for_this_start) {
    settings.enabled = true;
    settings.address = remote::kLoopback;
  }
  if (!settings.enabled) return {};
  const remote::TokenRead token =
      remote::EnsureToken(remote::TokenPathBeside(window_.profile().path()));
  if (!token.notice.empty()) std::fprintf(stderr, "tarvik-control: %s\n", token.notice.c_str());
  const std::string error = token.token ? remote_->Start(settings, *token.token) : token.error;
  if (error.empty()) {
    remote_running_ = settings;
    return {};
  }
  std::fprintf(stderr, "tarvik-control: remote control could not start: %s\n", error.c_str());
  return std::string(remote_control::texts::kStartUpFailed.In(window_.language())) + error;
}

bool WindowProgram::RemoteListening() const {
  return remote_->Listening();
}

void WindowProgram::ShowProgram() {
  // The workers keep off the link while plans are edited; the scheduler is stopped, as the
  // button is disabled while it runs.
  const LineLease line = window_.TakeLineFromWorkers(LineHolder::Program);
  // The window names whoever has the line instead.
  if (!line) return;
  scheduler_->EnsurePlansLoaded();
  ProgramDialog dialog(plans_, window_.profile(), window_.clock(), window_.language_flag(),
                       &window_);
  dialog.exec();
}

void WindowProgram::ShowMosaicSetup() {
  LinkSession& session = window_.session();
  // Decided at the press; the window names whoever has the line when it is refused.
  LineLease line = session.ClaimLine(LineHolder::MosaicSetup);
  if (!line) return;
  std::optional<MosaicSetupOpening> opening = OpeningFromPanel(session.presenter().Summary());
  if (!opening) {
    ShowInformation(&window_, mosaic_setup::texts::kDemonstrationNotice.In(window_.language()),
                    texts::kApplicationName);
    opening = kDemonstrationOpening;
  }
  // The dialog is on screen at once and uses the line once the exchange a worker may be in has
  // ended.
  MosaicSetupDialog dialog(
      [&line] {
        line.Ready();
        return line.link();
      },
      *opening, window_.language_flag(), window_.profile(), &window_);
  dialog.exec();
}

void WindowProgram::ShowFastMosaic() {
  // The dialog leaves the port closed: the window shows the link down from the press on.
  LinkSession& session = window_.session();
  LineLease line = session.ClaimLine(LineHolder::FastMosaic);
  if (!line) return;
  PanelPresenter& presenter = session.presenter();
  presenter.ShowConnected(false);
  presenter.EnablePanelControls(false);
  const auto take_line = [&session, &line] {
    session.StopWorkers();
    line.Ready();
  };
  {
    // On screen at once: the dialog takes the line from the workers while it is shown.
    FastMosaicDialog dialog(
        [&take_line, &line] {
          take_line();
          return line.link();
        },
        window_.language_flag(), &window_);
    dialog.exec();
  }
  // Closed before its first exchange, the dialog never took it.
  window_.Block(take_line);
  line.line().Close();
  // Kept on the status line once the hold has ended.
  presenter.ShowLinkText(link_texts::kPortClosedByFastMosaic);
}

void WindowProgram::ShowWallLayouts() {
  LineLease line = window_.session().ClaimLine(LineHolder::WallLayouts);
  if (!line) return;
  // The dialog is on screen at once and uses the line as its first job begins.
  WallLayoutsDialog dialog(
      [&line] {
        line.Ready();
        return line.link();
      },
      ChooseFileWithQt, window_.profile().path(), window_.language(), &window_);
  dialog.exec();
}

void WindowProgram::ShowRemoteControl() {
  RemoteControlDialog dialog(*remote_, remote_running_, window_.profile(), window_.language_flag(),
                             &window_);
  dialog.exec();
}

std::vector<WindowParts::MenuItem> WindowProgram::ContextMenuItems(Language language) {
  std::vector<MenuItem> items;
  items.push_back({std::string(remote_control::texts::kMenuItem.In(language)),
                   [this] { ShowRemoteControl(); }});
  // While connected and nobody holds the line (the timer, a remote job), as Mosaic Setup.
  LinkSession& session = window_.session();
  items.push_back({std::string(wall_layouts::texts::kCaption.In(language)),
                   [this] { ShowWallLayouts(); },
                   session.WorkersRunning() && !session.LineHolderNow()});
  return items;
}

void WindowProgram::Shutdown() {
  // The job first, so that its clients hear its end ("cancelled") before remote control ends.
  layout_jobs_->Stop();
  remote_->Stop();
  mosaic_verbs_->Stop();
  fast_mosaic_verbs_->Stop();
  scheduler_->Shutdown();
}

remote::Host& WindowProgram::remote_host() {
  return *remote_host_;
}

std::unique_ptr<MainWindow> MakeMainWindow(std::string port_name,
                                           std::filesystem::path settings_file, std::FILE* trace,
                                           Clock* clock) {
  return std::make_unique<MainWindow>(
      std::move(port_name), std::move(settings_file), trace,
      [](MainWindow& window) { return std::make_unique<WindowProgram>(window); }, clock);
}

WindowProgram& ProgramOf(MainWindow& window) {
  return static_cast<WindowProgram&>(window.parts());
}

}  // namespace tarvik
