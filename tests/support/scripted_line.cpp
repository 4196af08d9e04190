#include "tests/support/scripted_line.h"

namespace tarvik::testing {

int ScriptedLine::Open(std::string_view) {
  ++open_calls_;
  // A serial port is held exclusively: a second Open of the same line fails.
  if (open_) {
    open_failure_ = OpenFailure::kBusy;
    return 0;
  }
  if (!open_succeeds_) {
    open_failure_ = failure_cause_.load();
    return 0;
  }
  open_failure_ = OpenFailure::kNone;
  SetOpen(true);
  return 1;
}

int ScriptedLine::Reopen() {
  ++reopen_calls_;
  return Open({});
}

int ScriptedLine::Configure() {
  if (configure_succeeds_) return 1;
  SetOpen(false);
  return 0;
}

void ScriptedLine::Close() {
  SetOpen(false);
}

void ScriptedLine::HangUp() {
  if (open_) port_.HangUp();
}

void ScriptedLine::SetOpen(bool open) {
  open_ = open;
  port_.SetOpen(open);
}

}  // namespace tarvik::testing
