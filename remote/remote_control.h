#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <stop_token>
#include <thread>
#include <vector>

#include "app/change_signal.h"
#include "app/control_panel.h"
#include "app/link_session.h"
#include "platform/clock.h"
#include "remote/remote_call.h"
#include "remote/remote_host.h"
#include "remote/remote_state.h"

namespace tarvik::remote {

// Remote control's calls carried out as presses on the panel: the panel's rules, its one-slot
// path to the command sender, the device's answer for the reply. Thread-safe: the transports'
// threads call it; none of them ever holds the line or touches a window.
class Control {
 public:
  // A command not taken by the command sender within this is taken back.
  static constexpr std::int64_t kTakeDeadlineMs = 10000;
  // How often the deadlines and the line's holder are looked at.
  static constexpr std::int64_t kWatchStepMs = 100;
  // How long it sleeps while no command waits; a command that comes wakes it.
  static constexpr std::int64_t kIdleWatchMs = 3'600'000;

  Control(LinkSession& session, ControlPanel& panel, Host& host, Clock& clock);
  ~Control();  // StopWatching()
  Control(const Control&) = delete;
  Control& operator=(const Control&) = delete;

  // Carries out `call`; `done` gets the reply, at once or later on another thread. A command
  // that reaches the slot is answered when it has ended: the device's answer, busy, no reply,
  // superseded by a later command, or taken back when a dialog or the timer took the line or
  // its deadline passed.
  void Run(const Call& call, ReplyDone done);
  State CurrentState() const { return ReadState(session_, host_); }

  // Takes back the commands whose deadline passed or whose line was taken by a holder; the
  // watcher thread calls it, and tests do.
  void TakeBackOverdue();
  // The watcher thread, for the running program; tests call TakeBackOverdue themselves.
  void StartWatching();
  void StopWatching();

  // Told of every command's end: its call and its reply. For the events.
  void OnCommandEnded(std::function<void(const Call&, const Reply&)> listener);

 private:
  struct Waiting {
    Receipt receipt;
    std::int64_t deadline_ms;
  };
  void RunPress(const Call& call, ReplyDone done);
  PanelPress Press(const Call& call);
  // The reply when the panel cannot take a press now: a holder on the line, or no link.
  std::optional<Reply> LineRefusal() const;
  void Finish(const Call& call, const Reply& reply, const ReplyDone& done);

  LinkSession& session_;
  ControlPanel& panel_;
  Host& host_;
  Clock& clock_;

  std::mutex mutex_;
  std::vector<Waiting> waiting_;  // guarded by mutex_
  // Wakes the watcher, which sleeps while no command waits.
  ChangeSignal command_waiting_;
  std::function<void(const Call&, const Reply&)> ended_;  // set before any call
  std::jthread watcher_;
};

// What a command's end means for its caller.
Reply ReplyOfOutcome(const CommandReceipt::Result& result, std::optional<LineHolder> holder);

}  // namespace tarvik::remote
