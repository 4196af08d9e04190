#pragma once

#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "remote/remote_call.h"
#include "remote/remote_state.h"

namespace tarvik::remote {

// An answer's body as it goes out over HTTP: its JSON, ended by a newline as a terminal and a
// line-reading tool expect of an answer.
std::string AnswerText(const Reply& reply);

// The answer to GET /api/v1/state as it goes out, made once for each state and shared by every
// answer until the state changes: clients ask for it in a loop, and building, copying and
// printing the JSON document for each request was most of what an answer cost. Called from any
// of the server's threads.
class StateAnswer {
 public:
  std::shared_ptr<const std::string> TextOf(const State& state);

 private:
  std::mutex mutex_;
  std::optional<State> state_;               // guarded by mutex_
  std::shared_ptr<const std::string> text_;  // guarded by mutex_
};

}  // namespace tarvik::remote
