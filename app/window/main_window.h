#pragma once

#include <QDialog>
#include <QPointer>
#include <QSystemTrayIcon>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/connect_settings.h"
#include "app/control_panel.h"
#include "app/language.h"
#include "app/link_session.h"
#include "app/window/window_parts.h"
#include "link/serial_port.h"
#include "platform/private_profile.h"
#include "platform/qt/control_table.h"
#include "platform/qt/post_queue.h"
#include "platform/qt/qt_control_view.h"
#include "platform/system_clock.h"

namespace tarvik {

class PortListBox;
class ProgressDialog;

// The main window: the processor's control panel. It owns the link and the panel, and forwards
// every event to the core; the timer, remote control and the other dialogs are parts that the
// program wiring it hands it.
class MainWindow final : public QDialog {
  Q_OBJECT

 public:
  // Makes the window's parts once the window's session and controls exist.
  using PartsMaker = std::function<std::unique_ptr<WindowParts>(MainWindow&)>;

  // `port_name`, when not empty, is the port list's text at start-up instead of the port the
  // settings file kept from the last successful connect, or the one the system's list names. The
  // settings and plans are kept in `settings_file`. The trace of every frame goes to `trace`.
  // Every pause and time-out is taken on `clock`, the system's when none is given (a test's
  // faster one).
  MainWindow(std::string port_name, std::filesystem::path settings_file, std::FILE* trace,
             const PartsMaker& make_parts, Clock* clock = nullptr, QWidget* parent = nullptr);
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
  ControlPanel& panel() { return *panel_; }
  ControlView& view() { return *view_; }
  Clock& clock() { return clock_; }
  PrivateProfile& profile() { return profile_; }
  const LanguageFlag& language_flag() const { return language_; }
  Language language() const { return language_.load(); }
  WindowParts& parts() { return *parts_; }
  PostQueue& posts() { return posts_; }
  bool ending() const { return ending_; }

  // What the buttons do, for the parts and remote control's verbs.
  //
  // Starts the connect sequence on the port list's text; `ended`, when given, runs on the
  // interface thread once the sequence has ended. False, and nothing started, while a sequence
  // runs already.
  bool StartConnectSequence(std::function<void(ConnectOutcome)> ended);
  // Nothing, and who has the line, while another holder has it.
  std::optional<LineHolder> Disconnect();
  void StopTimer();
  // The CONNECT keys; a failed save is told on the status line.
  ProfileResult SaveSettings();
  // AutoConnect and StartTimer as the boxes show them and the file keeps them.
  bool connect_flag() const { return settings_.connect_flag; }
  bool start_timer_flag() const { return settings_.start_timer_flag; }
  // Both boxes set and kept in the file; a failed save leaves both as the file has them.
  ProfileResult KeepConnectFlags(bool connect_flag, bool start_timer_flag);
  // The status line's text and `text` after it, or `text` alone on an empty line.
  void AppendToStatusLine(std::string_view text);
  // What a settings fault is called in the language of the moment.
  std::string SettingsFaultText(ProfileFault fault) const;
  // The line for a dialog or the notification area; the window stays painted while a worker
  // finishes its exchange. Holds nothing while another holder has it (the status line names it).
  LineLease TakeLineFromWorkers(LineHolder holder);
  // RunBlocking for the window's own waits; remote control's verbs wait for them to end.
  void Block(const std::function<void()>& work);
  // Runs `action` now, or once the window's own wait under way has ended.
  void WhenIdle(std::function<void()> action);

 protected:
  void closeEvent(QCloseEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
  void changeEvent(QEvent* event) override;
  void contextMenuEvent(QContextMenuEvent* event) override;

 private:
  void FillControls(const std::string& port_name);
  void ConnectSignals();
  void OnClick(ControlId id, std::function<void()> handler);
  void OnConnect();
  // Connects to the port list's text: the Connect button without saving the settings.
  void ConnectToDevice();
  void OnAutoConnectBox();
  void OnStartTimerBox();
  // The Start button and the start-up auto-start: the notice when no plan kind is ticked.
  void StartTimer();
  void OnWiden();
  void OnSetId();
  void OnExitButton();
  void ShowAbout();
  void MinimizeToTray();
  void RestoreFromTray();
  // Stops everything that uses the link, closes the port and ends the program without asking.
  void EndProgram();
  bool ConfirmExit();
  void CheckDeviceIdRadio(int number);
  // Whoever exchanges on the line other than the link itself (the timer, a dialog, a wall-layout
  // job from here or from a remote client) greys the panel and is named on the status line;
  // when it ends the panel is the link's again. On the interface thread, whatever thread the
  // hold changed on.
  void ShowLineHolder();
  // Keeps `port_name`, as the port list had it, as the port of the last successful connect; a
  // failed save is told after the status line's text.
  void RememberPort(const std::string& port_name);

  SystemClock system_clock_;
  Clock& clock_;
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
  // The timer, remote control and the dialogs; they end before the session.
  std::unique_ptr<WindowParts> parts_;
  bool narrow_ = true;
  bool ending_ = false;
  bool in_tray_ = false;
  // Which connect sequence the connecting box belongs to, and the last one that ended.
  int connect_generation_ = 0;
  int finished_generation_ = 0;
  // The connecting box of the start-up auto-start closed early with the link up: the timer
  // starts when the sequence has ended.
  bool start_timer_after_connect_ = false;
  // ShowLineHolder greyed the panel for a holder.
  bool showing_holder_ = false;
  QPointer<ProgressDialog> progress_;
  QSystemTrayIcon* tray_ = nullptr;
  // Keeps the workers off the line while the window is in the notification area.
  LineLease tray_hold_;
  // The window's own waits under way, and the remote verbs that came meanwhile.
  int blocking_ = 0;
  std::vector<std::function<void()>> after_blocking_;
  bool remote_for_this_start_ = false;
};

}  // namespace tarvik
