#pragma once

#include <functional>
#include <string>
#include <vector>

#include "app/language.h"

namespace tarvik {

// What the main window reaches beyond app/: the timer, remote control and the dialogs of the
// other subsystems. The program that wires the subsystems together makes it for the window as
// the window is built; the window calls it on the interface thread only.
class WindowParts {
 public:
  enum class TimerStart { Started, NoKindTicked, AlreadyRunning, LineHeld };

  virtual ~WindowParts() = default;

  // The Timer group. Start and Stop block for at most one exchange (Start also for a connect
  // sequence under way): the window calls them through its own wait.
  virtual TimerStart StartTimer() = 0;
  virtual void StopTimer() = 0;
  virtual void OnAllBox() = 0;
  // A plan kind's box as the operator left it; `kind` counts the boxes Day to Once from 0.
  virtual void SetPlanKindTicked(int kind, bool ticked) = 0;

  // Remote control as the settings file has it, or on loopback for this start; empty when it
  // listens or is off, else what went wrong in the window's language.
  virtual std::string StartRemoteControl(bool for_this_start) = 0;
  virtual bool RemoteListening() const = 0;

  // The dialogs, each modal on the main window.
  virtual void ShowProgram() = 0;
  virtual void ShowMosaicSetup() = 0;
  virtual void ShowFastMosaic() = 0;
  // The items of the window's context menu after About, in `language`: the dialogs that have no
  // button of their own.
  struct MenuItem {
    std::string text;
    std::function<void()> show;
    bool enabled = true;
  };
  virtual std::vector<MenuItem> ContextMenuItems(Language language) = 0;

  // The end of the program: remote control, then the timer; before the session ends. Blocks
  // for at most one exchange.
  virtual void Shutdown() = 0;
};

}  // namespace tarvik
