#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <stop_token>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "app/language.h"
#include "app/link_texts.h"
#include "app/pending_command.h"
#include "link/panel_state.h"
#include "link/serial_line.h"
#include "link/transact.h"
#include "platform/clock.h"
#include "platform/control_view.h"

namespace tarvik {

// How a connect sequence ended.
enum class ConnectOutcome {
  OpenFailed,       // "Open Com Port fail"; the port stays closed
  ConfigureFailed,  // "Open Com Port Success" stays on the line; the port is closed again
  NoIdentity,       // "Equipment connection failed"; the port is closed
  NoStatus,         // "Communication is not normal"; the port is closed, LinkUp stays set
  Connected,        // workers started
  Stopped,          // Shutdown cut the sequence short between two exchanges; the port is closed
};

// The device link of the main window and the three workers that keep it busy while connected:
// the command sender, the status poller and the indicator blinker. It owns LinkLock, LinkUp,
// LossCount, PendingCommand, PanelState and BlinkSet. Every change to a control goes through
// `view`, which may be called from any worker thread.
//
// The blocking calls (StopWorkers, PauseWorkers, Disconnect, Shutdown, WaitForConnect) wait at
// most the length of one exchange; the window calls them through RunBlocking.
class LinkSession {
 public:
  LinkSession(SerialLine& port, Clock& clock, ControlView& view, const LanguageFlag& language);
  ~LinkSession();  // Shutdown()
  LinkSession(const LinkSession&) = delete;
  LinkSession& operator=(const LinkSession&) = delete;

  // Frames are addressed to this id; a '#' reply changes it.
  std::atomic<std::uint8_t>& device_id() { return device_id_; }
  PendingCommand& pending() { return pending_; }
  PanelState& panel_state() { return panel_state_; }
  const std::atomic<bool>& link_up() const { return link_up_; }
  // Set by the first successful connect, never cleared.
  const std::atomic<bool>& port_opened() const { return port_opened_; }
  // True while the scheduler owns the link; the status decoder then leaves the mode buttons alone.
  std::atomic<bool>& timer_running() { return timer_running_; }
  // Whoever holds it may call Transact on link().
  std::mutex& link_lock() { return link_lock_; }
  Link link() { return Link{port_, clock_, device_id_}; }

  // Starts ConnectWorker for `port_name`. `finished` runs on that worker once the sequence has
  // ended (the window closes its connecting box there). False, and nothing started, while an
  // earlier sequence is still running.
  bool StartConnect(std::string port_name, std::function<void(ConnectOutcome)> finished);
  bool Connecting() const { return connecting_; }
  // Returns once no connect sequence is running.
  void WaitForConnect();

  // Stops the workers, disables the panel, closes the port, enables Connect, disables Disconnect.
  void Disconnect();
  // Stops the connect sequence's worker, the workers and closes the port: the end of the program.
  void Shutdown();

  void StartWorkers();  // no effect while they run
  void StopWorkers();   // returns once all three have ended, each between two exchanges
  // Pauses nest; PauseWorkers returns once no worker is inside an exchange, and from then on the
  // caller may use link() alone until the matching ResumeWorkers.
  void PauseWorkers();
  void ResumeWorkers();
  bool WorkersRunning() const;

  // The 21 panel controls together.
  void EnablePanelControls(bool on);
  // The status line: `text` as given, or the success or failure text for `result`.
  void ShowLinkResult(std::string_view text, TransactResult result);

  // The bodies of the threads, one cycle each, for the thread loops and for tests. Each takes
  // LinkLock itself and returns after the cycle's closing sleep.
  ConnectOutcome RunConnectSequence(std::string_view port_name);
  void SenderCycle(std::stop_token stop);
  void PollCycle(std::stop_token stop);
  void BlinkCycle(std::stop_token stop);

 private:
  ConnectOutcome ConnectSequence(std::string_view port_name, std::stop_token stop);
  // The rest of the sequence once the identity reply is in; LinkLock is held.
  ConnectOutcome FinishConnect(const DeviceFrame& identity, std::stop_token stop);
  void ShowStatus(const Bilingual& text);
  void HideSourceIndicators();
  // Takes LinkLock for one exchange once the workers are not paused. Owns no lock when `stop`
  // was requested first.
  std::unique_lock<std::mutex> EnterExchange(std::stop_token stop);
  // False when `stop` was requested before the pause count came back to 0.
  bool WaitUntilResumed(std::stop_token stop);
  bool Paused();
  void SendCommand(const PanelCommand& command);
  void CountFailure();

  SerialLine& port_;
  Clock& clock_;
  ControlView& view_;
  const LanguageFlag& language_;

  std::atomic<std::uint8_t> device_id_{0};
  PendingCommand pending_;
  std::atomic<bool> link_up_{false};
  std::atomic<bool> port_opened_{false};
  std::atomic<bool> timer_running_{false};

  std::mutex link_lock_;
  // Guarded by link_lock_ (the flags of PanelState are atomic for the interface thread).
  PanelState panel_state_;
  BlinkSet blink_set_;
  std::uint8_t loss_count_ = 0;

  std::mutex pause_mutex_;
  std::condition_variable_any pause_changed_;
  int pause_count_ = 0;  // guarded by pause_mutex_

  // Guards the workers' handles; held while they are started and while they are joined.
  mutable std::mutex workers_mutex_;
  std::vector<std::jthread> workers_;

  std::mutex connect_mutex_;
  std::condition_variable connect_ended_;
  std::atomic<bool> connecting_{false};
  std::jthread connect_worker_;  // guarded by connect_mutex_
};

}  // namespace tarvik
