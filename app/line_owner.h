#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <optional>
#include <stop_token>
#include <vector>

#include "link/line_recovery.h"
#include "link/serial_line.h"
#include "link/transact.h"
#include "platform/clock.h"
#include "platform/stop_wait.h"

namespace tarvik {

class LineOwner;

// Who holds the line, for those who are kept off it and must say why.
enum class LineHolder : std::uint8_t {
  Link,         // the connect sequence, a disconnect, the end of the program: moments only
  Timer,        // the timed plans run
  Program,      // the Program dialog is open: its plans are not sent half edited
  MosaicSetup,  // Mosaic Setup is open
  FastMosaic,   // Fast Mosaic is open
  Tray,         // the window is in the notification area
  WallLayouts,  // a wall is read or a layout put back: the dialog, or a remote job
};

// Whether `holder` has the line to itself while it holds it, excluding every other such holder.
// All do but the window in the notification area, which only keeps the workers off. (The
// Program dialog sends nothing itself, but the plans it edits must not be sent meanwhile.)
constexpr bool Exchanges(LineHolder holder) {
  return holder != LineHolder::Tray;
}

// The right to use the line, given back when the lease ends. Whoever holds one may run exchanges
// on link() and open or close line(); nobody else touches the port meanwhile. A hold's link
// carries who brings the line back after a hang-up; a worker's turn does not.
class LineLease {
 public:
  LineLease() = default;  // holds nothing
  LineLease(LineLease&& other) noexcept;
  LineLease& operator=(LineLease&& other) noexcept;
  ~LineLease() { Release(); }

  explicit operator bool() const { return owner_ != nullptr; }
  // A hold that was refused: who has the line. Empty for any other lease.
  std::optional<LineHolder> held_by() const { return held_by_; }
  // A claimed hold: returns once the worker that was inside its turn when the hold was granted
  // has ended it. Before the first exchange; at once for any other lease.
  void Ready() const;
  // Only while the lease holds the line (and, for a claimed hold, once Ready has returned).
  Link link() const;
  SerialLine& line() const;
  // Gives the line back before the end of the scope; nothing when it holds nothing.
  void Release();

 private:
  friend class LineOwner;
  // Within: the holder's own recovery, which runs inside the hold and adds none.
  enum class Kind : std::uint8_t { Turn, Hold, Within };
  LineLease(LineOwner* owner, Kind kind, LineHolder holder = LineHolder::Link)
      : owner_(owner), kind_(kind), holder_(holder) {}
  explicit LineLease(LineHolder held_by) : held_by_(held_by) {}

  LineOwner* owner_ = nullptr;
  Kind kind_ = Kind::Turn;
  LineHolder holder_ = LineHolder::Link;
  std::optional<LineHolder> held_by_;
};

// Who is on the line: the one place that decides it.
//
// The workers take it turn by turn, one exchange at a time. Everyone else holds it for as long
// as they need it (the connect sequence and a disconnect for a moment, the timer, the dialogs,
// a wall-layout job, the window in the notification area), and while any hold lasts no worker
// takes a turn.
//
// The rule: at most one holder that exchanges at a time. A hold is decided at once, when it is
// asked for: refused while another holder that exchanges has the line (the lease then names
// it), else granted. Only a hold that does not exchange (the window in the notification area)
// overlaps with one that does. There is no waiting for a holder and no queue behind one: whoever
// is refused says so and does nothing. A holder's own recovery after a hang-up runs inside its
// hold (Within), not as a second one.
class LineOwner {
 public:
  // `recovery`, when given, goes with the link of every hold.
  LineOwner(SerialLine& line, Clock& clock, std::atomic<std::uint8_t>& device_id,
            LineRecovery* recovery = nullptr);
  LineOwner(const LineOwner&) = delete;
  LineOwner& operator=(const LineOwner&) = delete;

  // The rule above, decided at once. A granted hold keeps every worker from its next turn; the
  // worker inside its turn may still be finishing it: wait with Ready() before exchanging.
  LineLease Claim(LineHolder holder);
  // Claim, then Ready.
  LineLease Hold(LineHolder holder = LineHolder::Link);
  // The line for the holder's own recovery, called by the holder inside its hold: no new hold.
  LineLease Within();
  // A worker's turn: waits while the line is held or another turn is on. A turn asked for
  // `urgent` (a command the operator is waiting for) goes before the others that wait. Holds
  // nothing when `stop` was requested first.
  LineLease TakeTurn(std::stop_token stop, bool urgent = false);
  // Returns once no hold lasts, or false on `stop`. For the blinker, which keeps pace with the
  // workers but never uses the line.
  bool WaitWhileHeld(std::stop_token stop);
  bool Held() const;
  // The holder that exchanges, if one holds the line; else the one that does not; none while
  // no hold lasts.
  std::optional<LineHolder> Holder() const;
  bool Holds(LineHolder holder) const;

  // Runs, on the thread that made the change, whenever a hold is granted or given back, and
  // when the worker's turn a new hold waited for has ended. Set before the first hold.
  void OnChange(std::function<void()> changed) { changed_callback_ = std::move(changed); }

 private:
  friend class LineLease;
  void GiveBack(LineLease::Kind kind, LineHolder holder);
  void WaitForTurnEnd();
  void Changed() const;

  SerialLine& line_;
  Clock& clock_;
  std::atomic<std::uint8_t>& device_id_;
  LineRecovery* const recovery_;
  std::function<void()> changed_callback_;

  mutable std::mutex mutex_;
  StopWait changed_;
  // The holds now, oldest first; guarded by mutex_.
  std::vector<LineHolder> holders_;
  bool turn_on_ = false;    // guarded by mutex_
  int urgent_waiting_ = 0;  // guarded by mutex_
};

}  // namespace tarvik
