/*
 * Builds the answers to a connect request and to a change of the kept flags; it neither opens nor
 * closes a link itself.
 */
#include "programs/connection_verbs.h"

#include <utility>

#include "programs/remote_verbs.h"
#include "remote/connect_flags.h"
#include "remote/remote_control.h"

namespace tarvik {

using remote::Reply;

std::optional<Reply> ConnectRefusal(LinkSession& session, const std::string& port) {
  if (std::optional<Reply> refusal = remote::LineRefusal(session)) return refusal;
  // Connected, or the workers opening a lost line again by themselves.
  if (!session.WorkersRunning()) return std::nullopt;
  const std::string in_use = session.PortName();
  // An empty port means the one in use: connected on COM3, both "" and "COM3" are already
  // connected, while "COM4" gets the 409.
  if (port.empty() || port == in_use) return AlreadyReply("already connected");
  Reply reply = Reply::Error(409, "connected", "connected on " + in_use + ": Disconnect first");
  reply.detail["port"] = in_use;
  return reply;
}

Reply ReplyOfKeptFlags(remote::ConnectFlags kept, const ProfileResult& saved,
                       std::string fault_text) {
  Reply reply = saved ? Reply{} : Reply::Error(500, "not-saved", std::move(fault_text));
  // The flags are added after a failed save too, beside the fault's text.
  reply.detail.update(remote::ConnectFlagsJson(kept));
  return reply;
}

}  // namespace tarvik
