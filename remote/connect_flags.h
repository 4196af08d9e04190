#pragma once

#include <variant>

#include <nlohmann/json.hpp>

#include "remote/remote_call.h"
#include "remote/remote_host.h"

namespace tarvik::remote {

// A body of PUT connect-flags: {"auto_connect":bool,"start_timer":bool}, either or both; any
// other field, or a value that is no true or false, is 400 naming the field.
std::variant<ConnectFlagsChange, Reply> ParseConnectFlags(const nlohmann::json& fields);

// The flags `change` leaves of `now`, or why the window would not let it be made: its
// StartTimer box is greyed while AutoConnect is not ticked.
std::variant<ConnectFlags, Reply> FlagsAfter(ConnectFlags now, const ConnectFlagsChange& change);

nlohmann::json ConnectFlagsJson(ConnectFlags flags);

}  // namespace tarvik::remote
