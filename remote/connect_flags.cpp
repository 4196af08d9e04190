/*
 * Reads a change to the two connect flags, applies it to the present ones and writes flags as
 * JSON. Both steps that can fail return either their result or the Reply to send, so nothing is
 * changed here on an error.
 */
#include "remote/connect_flags.h"

#include <string>

namespace tarvik::remote {

namespace {

constexpr const char* kAutoConnect = "auto_connect";
constexpr const char* kStartTimer = "start_timer";

}  // namespace

std::variant<ConnectFlagsChange, Reply> ParseConnectFlags(const nlohmann::json& fields) {
  ConnectFlagsChange change;
  for (const auto& [key, value] : fields.items()) {
    // Points at an optional, so that a field left out stays distinct from one set to false.
    std::optional<bool>* flag = key == kAutoConnect  ? &change.auto_connect
                                : key == kStartTimer ? &change.start_timer
                                                     : nullptr;
    if (flag == nullptr) return Reply::Error(400, "unknown-field", "unknown field \"" + key + "\"");
    if (!value.is_boolean()) return Reply::Error(400, "bad-value", key + " must be true or false");
    *flag = value.get<bool>();
  }
  if (!change.auto_connect && !change.start_timer) {
    return Reply::Error(400, "bad-value", "the body needs auto_connect or start_timer");
  }
  return change;
}

std::variant<ConnectFlags, Reply> FlagsAfter(ConnectFlags now, const ConnectFlagsChange& change) {
  ConnectFlags after = now;
  after.auto_connect = change.auto_connect.value_or(now.auto_connect);
  after.start_timer = change.start_timer.value_or(now.start_timer);
  // Judged on the result, so one body may turn both on. From both on, turning only auto_connect
  // off passes and leaves start_timer true; turning both off in one body is refused, because
  // start_timer changes while auto_connect ends up false.
  if (!after.auto_connect && after.start_timer != now.start_timer) {
    Reply reply = Reply::Error(422, "refused", "StartTimer is offered only with AutoConnect");
    reply.detail["rule"] = "start-timer-needs-auto-connect";
    return reply;
  }
  return after;
}

nlohmann::json ConnectFlagsJson(ConnectFlags flags) {
  return {{kAutoConnect, flags.auto_connect}, {kStartTimer, flags.start_timer}};
}

}  // namespace tarvik::remote
