/*
 * Prints a reply as its HTTP body and keeps the last state's text, rebuilt under the lock only
 * when the state differs.
 */
#include "remote/state_answer.h"

namespace tarvik::remote {

std::string AnswerText(const Reply& reply) {
  return JsonText(reply.Body()) + "\n";
}

std::shared_ptr<const std::string> StateAnswer::TextOf(const State& state) {
  std::lock_guard lock(mutex_);
  if (state_ != state) {
    Reply reply;
    reply.detail = StateJson(state);
    text_ = std::make_shared<const std::string>(AnswerText(reply));
    state_ = state;
  }
  // Answers still being sent keep an older text alive through their own pointer.
  return text_;
}

}  // namespace tarvik::remote
