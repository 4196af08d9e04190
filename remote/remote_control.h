#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <optional>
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

// Remote control's calls carried out as presses on the panel: the panel's rules, the panel's
// slot to the command sender, the device's answer for the reply. Thread-safe: the transports'
// threads call it; none of them ever holds the line or touches a window.
//
// Remote clients send sequences (a cue's source, then its brightness), so their presses wait in
// a short queue of their own and go to the slot one at a time, in the order they came: each is
// judged by the panel's rules when its turn comes, after the one before it has ended. A press of
// the same verb as the last one still waiting takes its place (an encoder turned fast: the latest
// level wins), and the one replaced is answered superseded. The window's presses keep the one
// slot as they always had it.
class Control {
 public:
  // A command not sent within this after it came is taken back.
  static constexpr std::int64_t kTakeDeadlineMs = 10000;
  // Presses waiting behind the one on its way; one more is answered queue-full at once.
  static constexpr std::size_t kQueueLength = 8;
  // How often the deadlines and the line's holder are looked at.
  static constexpr std::int64_t kWatchStepMs = 100;
  // How long it sleeps while no command waits; a command that comes wakes it.
  static constexpr std::int64_t kIdleWatchMs = 3'600'000;

  Control(LinkSession& session, ControlPanel& panel, Host& host, Clock& clock);
  ~Control();  // StopWatching()
  Control(const Control&) = delete;
  Control& operator=(const Control&) = delete;

  // Carries out `call`; `done` gets the reply, at once or later on another thread. A press is
  // answered when it has ended: the device's answer, busy, no reply, superseded by a later
  // command, queue-full, or taken back when a dialog or the timer took the line or its deadline
  // passed.
  void Run(const Call& call, ReplyDone done);
  State CurrentState() const { return ReadState(session_, host_); }
  const WebAsset& PageTexts() const { return host_.PageTexts(); }
  // Presses waiting behind the one on its way.
  std::size_t Waiting() const;

  // Takes back the presses whose deadline passed or whose line was taken by a holder, and hands
  // the next one waiting to the slot once the slot is free; the watcher thread calls it, and
  // tests do.
  void TakeBackOverdue();
  // The watcher thread, for the running program; tests call TakeBackOverdue themselves.
  void StartWatching();
  void StopWatching();

  // Told of every command's end: its call and its reply. For the events.
  void OnCommandEnded(std::function<void(const Call&, const Reply&)> listener);

 private:
  struct Press {
    Call call;
    ReplyDone done;
    std::int64_t deadline_ms;
    Receipt receipt;  // once it is in the slot
  };
  void Enqueue(const Call& call, ReplyDone done);
  // Hands the presses waiting to the slot, one at a time, while the slot is free.
  void SendNext();
  PanelPress PressOnPanel(const Call& call);
  // Why the panel cannot take a press now: the line's refusal, or no link.
  std::optional<Reply> PressRefusal(Verb verb);
  // Every reply ends here, with the client's id for the command when it gave one.
  void Finish(const Call& call, Reply reply, const ReplyDone& done);

  LinkSession& session_;
  ControlPanel& panel_;
  Host& host_;
  Clock& clock_;

  mutable std::mutex mutex_;
  std::deque<Press> queue_;      // guarded by mutex_
  std::optional<Press> on_way_;  // in the slot or on the line; guarded by mutex_
  // Wakes the watcher, which sleeps while no command waits.
  ChangeSignal command_waiting_;
  std::function<void(const Call&, const Reply&)> ended_;  // set before any call
  std::jthread watcher_;
};

// 409 line-held: the holder's id in `held_by`, its name for a person in the message; a holder in
// a browser also has its address in `held_at`, its name in both languages in `holder_en` and
// `holder_zh`, and the window's status line in `message_en` and `message_zh`.
Reply LineHeld(LineHolder holder, std::string_view place = {});
// Why nothing else may use the line now, for a press and for the program's verbs alike: a holder
// has it, the timer runs, or a connect sequence is under way.
std::optional<Reply> LineRefusal(LinkSession& session);

// What a command's end means for its caller.
Reply ReplyOfOutcome(const CommandReceipt::Result& result, std::optional<LineHolder> holder);

}  // namespace tarvik::remote
