#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "remote/remote_call.h"

namespace tarvik::remote {

// OSC 1.0 messages to and from UDP datagrams, by a small codec of our own: no OSC library builds
// for both systems the program runs on, and the program needs only int32, float32 and string
// arguments. This file also decides which messages the program takes and what it sends back. No
// sockets here.

// Larger datagrams are not looked at: no message of ours comes near it.
inline constexpr std::size_t kOscMaxDatagram = 64 * 1024;

using OscDatagram = std::vector<std::uint8_t>;

// A message the program takes: an address starting with '/' and int32, float and string
// arguments.
struct OscMessage {
  std::string address;
  std::vector<OscArgument> arguments;
};

// Why a datagram is no OscMessage.
enum class OscFault {
  TooLarge,     // over kOscMaxDatagram
  Malformed,    // not an OSC message: truncated, garbage, no type tags, an address without '/'
  Bundle,       // "#bundle": refused with an answer; each message is to come on its own
  Unsupported,  // an OSC message with an argument other than i, f or s (d, h, T, F, b, ...)
};

struct OscRefusal {
  OscFault fault = OscFault::Malformed;
  std::string address;  // Unsupported: the message's address, which its answer names
  std::string why;      // for the answer, or for the one looking at a trace
};

using OscDecoded = std::variant<OscMessage, OscRefusal>;

// One datagram as it came off the socket.
OscDecoded DecodeOscDatagram(std::span<const std::uint8_t> datagram);

// A message with the given address and arguments, as one datagram. A string argument ends at
// its first NUL, as every OSC string does.
OscDatagram EncodeOscMessage(std::string_view address, const std::vector<OscArgument>& arguments);

// The answer to a request at `request_address` (which starts with '/'): "/reply" followed by
// that address ("/tarvik/source" is answered at "/reply/tarvik/source"), with one string
// argument, the reply's JSON body.
OscDatagram EncodeOscReply(std::string_view request_address, const Reply& reply);

// The answer to a refusal the sender can learn from: a bundle (at "/reply", since a bundle has
// no one address) and an unsupported argument type (at the message's reply address). None for a
// datagram that is too large or no OSC at all: those are dropped unanswered.
std::optional<OscDatagram> EncodeOscRefusal(const OscRefusal& refusal);

// An event of the EventFeed as feedback messages. A "state" event is one message per changed
// field, "/tarvik/state/<field>" with the field's value: i for a whole number or a yes/no (0 or
// 1), f for a fraction, s for a text, an empty s for null. Any other event is one message
// "/tarvik/event/<event>" with the event's JSON as its string.
std::vector<OscDatagram> EncodeOscEvent(const nlohmann::json& event);

}  // namespace tarvik::remote
