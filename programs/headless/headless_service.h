#pragma once

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <thread>

#include <nlohmann/json.hpp>

#include "app/change_signal.h"
#include "app/connect_settings.h"
#include "app/control_panel.h"
#include "app/language.h"
#include "app/link_session.h"
#include "link/serial_port.h"
#include "platform/clock.h"
#include "platform/control_view.h"
#include "platform/private_profile.h"
#include "programs/fast_mosaic_verbs.h"
#include "programs/headless/service_log.h"
#include "programs/headless/task_queue.h"
#include "programs/layout_jobs.h"
#include "programs/mosaic_verbs.h"
#include "remote/remote_host.h"
#include "remote/remote_service.h"
#include "remote/remote_settings.h"
#include "schedule/plan_store.h"
#include "schedule/scheduler.h"

namespace tarvik {

// The program without a window, for a small machine beside the processor: it keeps the line
// (connecting, polling, connecting again after a failure or a hang-up), runs the timed plans and
// serves remote control, and tells its events of note on the log. No Qt.
//
// Its verbs (remote control's connect, disconnect, timer and wall-layout jobs, the start-up
// connect, a reload) run one after another on a thread of its own; Stop may come from any other
// thread at any moment.
class HeadlessService final : private remote::Host {
 public:
  // How long after a failed connect the service tries again.
  static constexpr std::int64_t kRetryMs = 5000;

  struct Options {
    std::string port_name;  // empty: the port of the last connect, else the system's
    std::filesystem::path settings_file;
    bool timer = false;  // start the timer at the first connect whatever StartTimerFlag says
    std::FILE* trace = stdout;
    std::FILE* log = stderr;
  };

  HeadlessService(Options options, Clock& clock);
  ~HeadlessService() override;  // Stop()
  HeadlessService(const HeadlessService&) = delete;
  HeadlessService& operator=(const HeadlessService&) = delete;

  // Remote control as the REMOTE section has it (on, whatever its Enabled key says), then the
  // connect. Empty when remote control listens, else why not (nothing runs then).
  std::string Start();
  // Reads the plans and the remote settings again; the link stays up. Any thread.
  void Reload();
  // Ends everything, whatever the line is doing; within an exchange's cut-short length.
  void Stop();

  LinkSession& session() { return session_; }
  Scheduler& scheduler() { return scheduler_; }
  remote::Service& remote_service() { return remote_; }
  // The port the service connects to.
  std::string port_name() const;

  // What a program beside the service (the Windows tray) shows of it. Any thread.
  struct Outlook {
    bool link_up = false;
    bool link_wanted = true;  // false once remote control disconnected
    std::string listen_address;
    int http_port = 0;  // 0 while remote control does not listen
  };
  Outlook Look() const;
  // Remote control off, or on again as the REMOTE section has it; on the verbs thread, its
  // outcome on the log. Any thread.
  void SetRemote(bool on);

 private:
  // remote::Host, on the service's verbs thread.
  void Connect(std::string port, remote::ReplyDone done) override;
  void Disconnect(remote::ReplyDone done) override;
  void StartTimer(std::optional<remote::TimerKinds> kinds, remote::ReplyDone done) override;
  void StopTimer(remote::ReplyDone done) override;
  remote::TimerView Timer() const override;
  const remote::WebAsset& PageTexts() const override;
  void ReadConnectFlags(remote::ReplyDone done) override;
  void KeepConnectFlags(remote::ConnectFlagsChange change, remote::ReplyDone done) override;
  void ListLayouts(remote::ReplyDone done) override;
  void StartLayoutJob(remote::LayoutJob job, std::string name, remote::ReplyDone done) override;
  void CancelLayoutJob(remote::ReplyDone done) override;
  void RunLayouts(remote::Verb verb, std::string name, const nlohmann::json& fields,
                  remote::ReplyDone done) override;
  void ListPlans(remote::ReplyDone done) override;
  void EditPlans(remote::PlanEdit edit, remote::ReplyDone done) override;
  void RunMosaic(const remote::Call& call, remote::ReplyDone done) override;
  void RunFastMosaic(const remote::Call& call, remote::ReplyDone done) override;

  // Runs `verb` on the verbs thread; answered "ending" if the service stops before its turn.
  void OnVerbsThread(remote::ReplyDone done, std::function<void(const remote::ReplyDone&)> verb);
  // Verbs thread: the connect sequence on the port; `ended` gets its reply.
  void ConnectNow(const remote::ReplyDone& ended);
  void ConnectEnded(ConnectOutcome outcome, const std::string& port);
  // Remote control with `settings`, on whatever their Enabled key says; empty when it listens.
  std::string StartRemote(remote::Settings settings);
  void StopRemote();
  void ReloadNow();
  // A wall-layout job's event to remote control's clients; its start and end on the log too.
  void TellLayoutEvent(const nlohmann::json& event);
  // Tells the link's and the timer's changes as remote control's events show them.
  void OnEvent(const nlohmann::json& event);
  // Connects again after a failure, every kRetryMs while the link is down and wanted.
  void Retry(std::stop_token stop);
  bool GivenUp() const;

  Options options_;
  Clock& clock_;
  ServiceLog log_;
  SerialPort port_;
  NullControlView view_;
  LanguageFlag language_{Language::English};
  PrivateProfile profile_;
  ConnectSettings settings_;
  LinkSession session_;
  ControlPanel panel_;
  PlanStore plans_;
  Scheduler scheduler_;
  remote::Service remote_;
  remote::Settings remote_running_;
  // Where remote control listens, for Look: the server's own port is its verbs thread's.
  mutable std::mutex listening_mutex_;
  std::string listen_address_;  // guarded by listening_mutex_
  int listen_port_ = 0;         // guarded by listening_mutex_; 0 while it does not listen
  LayoutJobs layouts_;
  MosaicVerbs mosaic_{session_, profile_, clock_};
  FastMosaicVerbs fast_mosaic_{session_, clock_};

  mutable std::mutex port_mutex_;
  std::string port_name_;  // guarded by port_mutex_
  // The operator's wishes: connected unless remote control disconnected; the timer started
  // once the link is up, unless remote control stopped it.
  std::atomic<bool> want_link_{true};
  std::atomic<bool> want_timer_{false};
  std::atomic<std::int64_t> last_attempt_ms_{0};
  std::atomic<bool> ending_{false};
  std::once_flag stopped_;
  // What the events showed last, for OnEvent (the feed's thread, or a command's).
  std::mutex told_mutex_;
  bool lost_told_ = false;         // guarded by told_mutex_
  bool timer_told_ = false;        // guarded by told_mutex_
  std::uint64_t carried_out_ = 0;  // guarded by told_mutex_
  std::optional<int> subscription_;
  // Wakes the retrying thread when a connect has failed or the operator's wish changed.
  ChangeSignal retry_wake_;
  TaskQueue verbs_;
  std::jthread retrier_;
};

}  // namespace tarvik
