#pragma once

#include <optional>
#include <string>

#include "app/link_session.h"
#include "platform/private_profile.h"
#include "remote/remote_call.h"
#include "remote/remote_host.h"

namespace tarvik {

// The connection's verbs as both programs answer them.

// Why a connect on `port` (empty: the port the program shows) is not started: the line held, a
// connect under way, or a link kept already. Connected on another port, the window's Connect
// button is greyed: the port changes after a Disconnect.
std::optional<remote::Reply> ConnectRefusal(LinkSession& session, const std::string& port);

// The flags the program keeps after a change: 200 with them, or 500 not-saved with the
// settings fault's text when the file refused them.
remote::Reply ReplyOfKeptFlags(remote::ConnectFlags kept, const ProfileResult& saved,
                               std::string fault_text);

}  // namespace tarvik
