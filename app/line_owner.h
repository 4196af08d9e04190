#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <stop_token>
#include <vector>

#include "link/line_recovery.h"
#include "link/serial_line.h"
#include "link/transact.h"
#include "platform/clock.h"

namespace tarvik {

class LineOwner;

// Who holds the line, for those who are kept off it and must say why.
enum class LineHolder : std::uint8_t {
  Link,         // the connect sequence, a disconnect, the end of the program: moments only
  Timer,        // the timed plans run
  Program,      // the Program dialog is open
  MosaicSetup,  // Mosaic Setup is open
  FastMosaic,   // Fast Mosaic is open
  Tray,         // the window is in the notification area
  WallLayouts,  // a wall is read or a layout put back: the dialog, or a remote job
};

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
  // Only while the lease holds the line.
  Link link() const;
  SerialLine& line() const;
  // Gives the line back before the end of the scope; nothing when it holds nothing.
  void Release();

 private:
  friend class LineOwner;
  enum class Kind : std::uint8_t { Turn, Hold };
  LineLease(LineOwner* owner, Kind kind, LineHolder holder = LineHolder::Link)
      : owner_(owner), kind_(kind), holder_(holder) {}

  LineOwner* owner_ = nullptr;
  Kind kind_ = Kind::Turn;
  LineHolder holder_ = LineHolder::Link;
};

// Who is on the line. The workers take it turn by turn, one exchange at a time; the connect
// sequence, the scheduler, a modal dialog and the window in the notification area hold it for as
// long as they need it, and while any of them holds it no worker takes a turn.
//
// Holds may overlap where at most one of them exchanges: the window goes to the notification
// area while the timer runs, and together they keep the workers off until both have ended.
class LineOwner {
 public:
  // `recovery`, when given, goes with the link of every hold.
  LineOwner(SerialLine& line, Clock& clock, std::atomic<std::uint8_t>& device_id,
            LineRecovery* recovery = nullptr);
  LineOwner(const LineOwner&) = delete;
  LineOwner& operator=(const LineOwner&) = delete;

  // Returns once no worker is inside its turn; the workers wait from this call on.
  LineLease Hold(LineHolder holder = LineHolder::Link);
  // A worker's turn: waits while the line is held or another turn is on. A turn asked for
  // `urgent` (a command the operator is waiting for) goes before the others that wait. Holds
  // nothing when `stop` was requested first.
  LineLease TakeTurn(std::stop_token stop, bool urgent = false);
  // Returns once no hold lasts, or false on `stop`. For the blinker, which keeps pace with the
  // workers but never uses the line.
  bool WaitWhileHeld(std::stop_token stop);
  bool Held() const;
  // The holder that has held the line longest of those holding it now; none while no hold lasts.
  std::optional<LineHolder> Holder() const;

 private:
  friend class LineLease;
  void GiveBack(LineLease::Kind kind, LineHolder holder);

  SerialLine& line_;
  Clock& clock_;
  std::atomic<std::uint8_t>& device_id_;
  LineRecovery* const recovery_;

  mutable std::mutex mutex_;
  std::condition_variable_any changed_;
  int holds_ = 0;  // guarded by mutex_
  // The holds now, oldest first; guarded by mutex_.
  std::vector<LineHolder> holders_;
  bool turn_on_ = false;    // guarded by mutex_
  int urgent_waiting_ = 0;  // guarded by mutex_
};

}  // namespace tarvik
