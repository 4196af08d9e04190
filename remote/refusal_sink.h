#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace tarvik::remote {

// Told of every client that remote control turns away: a missing or wrong token, too many
// requests, an OSC sender not allowed. Called on the servers' threads, once per refusal: it must
// return quickly and thin out a flood itself.
using RefusalSink = std::function<void(const std::string& client, std::string_view why)>;

}  // namespace tarvik::remote
