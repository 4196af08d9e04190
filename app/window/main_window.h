#pragma once

#include <QDialog>
#include <QPointer>
#include <QSystemTrayIcon>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/connect_settings.h"
#include "app/control_panel.h"
#include "app/language.h"
#include "app/link_session.h"
#include "link/serial_port.h"
#include "platform/private_profile.h"
#include "platform/qt/control_table.h"
#include "platform/qt/post_queue.h"
#include "platform/qt/qt_control_view.h"
#include "platform/system_clock.h"
#include "remote/remote_service.h"
#include "remote/remote_settings.h"
#include "schedule/plan_store.h"
#include "schedule/scheduler.h"

namespace tarvik {

class PortListBox;
class ProgressDialog;
class WindowRemoteHost;

// The main window: the processor's control panel. It owns the link and everything that lives
// longer than a dialog, and forwards every event to the core.
class MainWindow final : public QDialog {
  Q_OBJECT

 public:
  // `port_name`, when not empty, is the port list's text at start-up instead of the port the
  // settings file kept from the last successful connect, or the one the system's list names. The
  // settings and plans are kept in `settings_file`. The trace of every frame goes to `trace`.
  MainWindow(std::string port_name, std::filesystem::path settings_file, std::FILE* trace = stdout,
             QWidget* parent = nullptr);
  ~MainWindow() override;

  // Remote control on for this start (--remote), on loopback whatever the REMOTE section says;
  // before StartUp.
  void TurnRemoteOnForThisStart() { remote_for_this_start_ = true; }
  // The start-up connection from the CONNECT settings, and remote control when the REMOTE
  // section or the command line turns it on; the window is on screen by then.
  void StartUp();

  QWidget* Control(ControlId id) const { return view_->Widget(id); }

  // The control as the class its table made it.

  template <class Widget>

  Widget& ControlAs(ControlId id) const {
    return CheckedControl<Widget>(Control(id), id);
  }
  PortListBox& port_list() const { return *port_list_; }
  LinkSession& session() { return *session_; }
  Scheduler& scheduler() { return *scheduler_; }
  remote::Service& remote_service() { return *remote_; }
  remote::Host& remote_host();
  Language language() const { return language_.load(); }

 protected:
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void changeEvent(QEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  // Remote control's verbs are the buttons' handlers, without their boxes.
  friend class WindowRemoteHost;

  void FillControls(const std::string& port_name);
  void ConnectSignals();
  void OnClick(ControlId id, std::function<void()> handler);
  void OnConnect();
  void OnDisconnect();
  // Connects to the port list's text: the Connect button without saving the settings.
  void ConnectToDevice();
  // Starts the connect sequence on the port list's text; `ended`, when given, runs on the
  // interface thread once the sequence has ended. False, and nothing started, while a sequence
  // runs already.
  bool StartConnectSequence(std::function<void(ConnectOutcome)> ended);
  void OnAutoConnectBox();
  void OnStartTimerBox();
  // The Start button and the start-up auto-start: the notice when no plan kind is ticked.
  void StartTimer();
  void OnStopButton();
  // The Program dialog, with the workers off the line while it is open.
  void OnProgram();
  // Mosaic Setup with the workers off the line while it is open; the demonstration when the
  // device's resolution is not known.
  void OnMosaicSetup();
  // Fast Mosaic, with the workers stopped; the port is closed when it ends and the operator
  // connects again.
  void OnFastMosaic();
  // The line for a dialog or the notification area; the window stays painted while a worker
  // finishes its exchange.
  LineLease TakeLineFromWorkers(LineHolder holder);
  void OnWiden();
  void OnSetId();
  void OnExitButton();
  void ShowAbout();
  void ShowRemoteControl();
  // Remote control as the REMOTE section or --remote has it; what went wrong, for the status
  // line, when it could not start.
  std::string StartRemoteControl();
  // RunBlocking for the window's own waits; remote control's verbs wait for them to end.
  void Block(const std::function<void()>& work);
  // Runs `action` now, or once the window's own wait under way has ended.
  void WhenIdle(std::function<void()> action);
  // The status line's text and `text` after it, or `text` alone on an empty line.
  void AppendToStatusLine(std::string_view text);
  void MinimizeToTray();
  void RestoreFromTray();
  // Stops everything that uses the link, closes the port and ends the program without asking.
  void EndProgram();
  bool ConfirmExit();
  void CheckDeviceIdRadio(int number);
  // The CONNECT keys; a failed save is told on the status line.
  ProfileResult SaveSettings();
  // Keeps `port_name`, as the port list had it, as the port of the last successful connect; a
  // failed save is told after the status line's text.
  void RememberPort(const std::string& port_name);
  // What a settings fault is called in the language of the moment.
  std::string SettingsFaultText(ProfileFault fault) const;

  SystemClock clock_;
  SerialPort port_;
  LanguageFlag language_{Language::English};
  PrivateProfile profile_;
  ConnectSettings settings_;
  // A PORT on the command line: the remembered port does not replace it.
  bool port_given_ = false;
  // Hands the connect sequence's end to the interface thread.
  PostQueue posts_;
  PortListBox* port_list_ = nullptr;
  std::unique_ptr<QtControlView> view_;
  std::unique_ptr<LinkSession> session_;
  std::unique_ptr<ControlPanel> panel_;
  PlanStore plans_{profile_, clock_};
  // Ends before the session: it holds the line while it runs.
  std::unique_ptr<Scheduler> scheduler_;
  bool narrow_ = true;
  bool ending_ = false;
  bool in_tray_ = false;
  // Which connect sequence the connecting box belongs to, and the last one that ended.
  int connect_generation_ = 0;
  int finished_generation_ = 0;
  // The connecting box of the start-up auto-start closed early with the link up: the timer
  // starts when the sequence has ended.
  bool start_timer_after_connect_ = false;
  QPointer<ProgressDialog> progress_;
  QSystemTrayIcon* tray_ = nullptr;
  // Keeps the workers off the line while the window is in the notification area.
  LineLease tray_hold_;
  // The window's own waits under way, and the remote verbs that came meanwhile.
  int blocking_ = 0;
  std::vector<std::function<void()>> after_blocking_;
  // Remote control; stopped before the session and the scheduler, as its verbs reach them.
  bool remote_for_this_start_ = false;
  remote::Settings remote_running_;  // what the service listens with
  std::unique_ptr<WindowRemoteHost> remote_host_;
  std::unique_ptr<remote::Service> remote_;
};

}  // namespace tarvik
