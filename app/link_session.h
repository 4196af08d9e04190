#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "app/language.h"
#include "app/line_owner.h"
#include "app/panel_presenter.h"
#include "app/panel_state.h"
#include "app/pending_command.h"
#include "link/line_recovery.h"
#include "link/serial_line.h"
#include "link/transact.h"
#include "platform/clock.h"
#include "platform/control_view.h"
#include "platform/stop_wait.h"

namespace tarvik {

// How a connect sequence ended.
enum class ConnectOutcome {
  OpenFailed,       // "Open Com Port fail" and the cause; the port stays closed
  ConfigureFailed,  // "Open Com Port Success" stays on the line; the port is closed again
  NoIdentity,       // "Equipment connection failed"; the port is closed
  NoStatus,         // "Communication is not normal"; the port is closed and the link down
  Connected,        // workers started
  Stopped,          // Shutdown cut the sequence short; the port is closed
  LineHeld,         // another holder has the line: the port is left as that holder has it
};

// The device link of the main window and the three workers that keep it busy while connected:
// the command sender, the status poller and the indicator blinker. It owns the line and who may
// use it, LinkUp, LossCount and PendingCommand; what the replies do to the window is the
// presenter's, which may be called from any worker thread.
//
// A line that hangs up under the workers (the adapter unplugged, the device's end closed) is
// closed and the link lost at once; the poller then opens it again by its name once a second and
// runs the connect sequence on it as soon as it opens. One that hangs up under a holder of the
// line is brought back the same way, while the holder waits in BringBack.
//
// The blocking calls (TakeLine, StopWorkers, Disconnect, Shutdown, WaitForConnect, BringBack)
// wait at most the length of one exchange, and StopWorkers, Disconnect and Shutdown cut that
// exchange short; the window calls them through RunBlocking.
class LinkSession final : public LineRecovery {
 public:
  LinkSession(SerialLine& port, Clock& clock, ControlView& view, const LanguageFlag& language);
  ~LinkSession();  // Shutdown()
  LinkSession(const LinkSession&) = delete;
  LinkSession& operator=(const LinkSession&) = delete;

  // Frames are addressed to this id; a '#' reply changes it.
  std::atomic<std::uint8_t>& device_id() { return device_id_; }
  PendingCommand& pending() { return pending_; }
  PanelPresenter& presenter() { return presenter_; }
  PanelState& panel_state() { return presenter_.state(); }
  const std::atomic<bool>& link_up() const { return link_up_; }
  // Set by the first successful connect, never cleared.
  const std::atomic<bool>& port_opened() const { return port_opened_; }
  // The port the last connect sequence opened (and a hung-up line is opened again by).
  std::string PortName() const;
  // True while the timer holds the line, which is the only record of it: the status decoder then
  // leaves the mode buttons alone.
  bool timer_running() const { return owner_.Holds(LineHolder::Timer); }

  // The line for as long as the caller needs it: the scheduler, a modal dialog, a wall-layout
  // job, the window in the notification area; refused, holding nothing, while another holder
  // that exchanges has it (LineOwner's rule; the lease names that holder). ClaimLine decides at
  // once and the lease's Ready waits for the worker's exchange under way; TakeLine does both.
  // From then until the lease ends the workers keep off the line (they wait, they do not end).
  // A granted hold that exchanges takes back the command still waiting in the slot, settled
  // Withdrawn: a press is sent now or not at all, never once the holder is done.
  // `place` names where a holder sits when it is not this program's own window: a browser's
  // address, shown beside the holder's name.
  LineLease ClaimLine(LineHolder holder, std::string place = {});
  LineLease TakeLine(LineHolder holder = LineHolder::Link);
  // Takes back the command still waiting in the slot, settled Withdrawn: for a press that came
  // after a hold began, before the window showed it.
  void WithdrawWaitingCommand();
  // Who holds the line now, if anyone does.
  std::optional<LineHolder> LineHolderNow() const { return owner_.Holder(); }
  // Where the holder that exchanges sits, as its claim named it; empty for the program's own.
  std::string HolderPlace() const;
  // Runs on the changing thread whenever the line's holders change (LineOwner::OnChange), after
  // the presenter's change signal has moved on. Before the first connect.
  void OnLineHolderChange(std::function<void()> changed) { holder_changed_ = std::move(changed); }
  // For whoever holds the line: a hang-up under it is closed and the link lost at once, as under
  // the workers; BringBack then tries the line once a second. What the connect sequence shows
  // goes to the status line; the panel controls are left as the holder has them.
  bool LineDown() override;
  bool BringBack(std::stop_token stop) override;

  // Starts ConnectWorker for `port_name`. `finished` runs on that worker once the sequence has
  // ended and Connecting() is false (the window closes its connecting box there); it must not
  // start another sequence itself. False, and nothing started, while an earlier sequence is
  // still running.
  bool StartConnect(std::string port_name, std::function<void(ConnectOutcome)> finished);
  bool Connecting() const { return connecting_; }
  // Returns once no connect sequence is running.
  void WaitForConnect();

  // Stops the workers, disables the panel, closes the port, enables Connect, disables Disconnect;
  // all of it or, while another holder has the line, nothing: then who holds it.
  std::optional<LineHolder> Disconnect();
  // Stops the connect sequence's worker, the workers and closes the port: the end of the program.
  void Shutdown();

  void StartWorkers();  // no effect while they run
  // Whether the workers blink the panel's indicator (they do unless told): a program with no
  // window to show it leaves it off, as it would only wake the machine. Before StartWorkers.
  void SetBlinking(bool blinking) { blinking_ = blinking; }
  // Returns once all three have ended; an exchange under way is cut short and its reply, should
  // it still come, is discarded before the next request.
  void StopWorkers();
  bool WorkersRunning() const;

  // The bodies of the threads, one cycle each, for the thread loops and for tests. Each takes
  // its turns on the line itself and returns after the cycle's closing sleep. A poll cycle on a
  // closed line opens it again instead, and connects when it opens. The sender with nothing to
  // send and the blinker with nothing to blink sleep until there is, or until the stop.
  ConnectOutcome RunConnectSequence(std::string_view port_name, std::stop_token stop = {});
  void SenderCycle(std::stop_token stop);
  // Tells a command's end that its reply told, off the sender's turn: whoever learns it may take
  // its time while the turn goes on with the status query.
  void AnswerCycle(std::stop_token stop);
  void PollCycle(std::stop_token stop);
  void BlinkCycle(std::stop_token stop);

 private:
  // The connect sequence once the port is open: handshake, identity, status. Each exchange runs
  // on a lease of its own from `lease`, which holds nothing once the sequence is to stop.
  ConnectOutcome GreetDevice(const std::function<LineLease()>& lease, std::stop_token stop);
  // The way back for a line that hung up and was closed, for the poller and a holder alike: it
  // is opened again on `line` and, once it opens, greeted with the connect sequence on leases
  // from `lease`. True once the device has answered.
  bool Reconnect(LineLease line, const std::function<LineLease()>& lease, std::stop_token stop);
  // Opens the closed line again by the name the connect sequence opened, only for the device it
  // led to then; true once it is open and configured.
  bool ReopenLine(const LineLease& turn);
  CommandReceipt::Result SendCommand(const LineLease& turn, const Receipt& command,
                                     std::stop_token stop);
  // A command's end by its reply, and what the reply shows.
  CommandReceipt::Result OfCommandReply(const PanelCommand& sent, const DeviceFrame& reply);
  // The identity query of a poll; true when it brought an identity and the status query may
  // follow.
  bool PollIdentity(const LineLease& turn, std::stop_token stop);
  void PollStatus(const LineLease& turn, std::stop_token stop);
  // What a status reply shows, given to Transact to be shown as soon as the reply is read.
  ReplyRead ShowStatusOnRead(bool hide_source_indicators);
  // The link's flag, and a change told to whoever watches the state.
  void SetLinkUp(bool up);
  void CountFailure();
  void DeclareLinkLost();
  // A hung-up line passes nothing until it is opened again: it is closed and the link is lost
  // at once, without waiting for eight failed polls.
  void CloseIfHungUp(const LineLease& turn);

  Clock& clock_;
  const LanguageFlag& language_;

  std::atomic<std::uint8_t> device_id_{0};
  LineOwner owner_;
  std::function<void()> holder_changed_;
  PanelPresenter presenter_;
  PendingCommand pending_;
  std::atomic<bool> link_up_{false};
  std::atomic<bool> port_opened_{false};
  std::atomic<bool> blinking_{true};
  // Changed only by whoever has the line.
  std::uint8_t loss_count_ = 0;
  mutable std::mutex port_name_mutex_;
  std::string port_name_;  // what the connect sequence opened; guarded by port_name_mutex_
  mutable std::mutex place_mutex_;
  // The last holder that exchanges granted and the place its claim named; guarded by
  // place_mutex_.
  LineHolder placed_holder_ = LineHolder::Link;
  std::string place_;

  // Guards the workers' handles; held while they are started and while they are joined.
  mutable std::mutex workers_mutex_;
  std::vector<std::jthread> workers_;

  // A command's end for the answerer, from the moment its reply was read.
  struct Answer {
    Receipt receipt;
    CommandReceipt::Result result;
  };
  std::mutex answer_mutex_;
  StopWait answer_ready_;
  std::optional<Answer> answer_;  // guarded by answer_mutex_

  std::mutex connect_mutex_;
  std::condition_variable connect_ended_;
  std::atomic<bool> connecting_{false};
  std::jthread connect_worker_;  // guarded by connect_mutex_
};

}  // namespace tarvik
