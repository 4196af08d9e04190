/*
 * Turns received UDP bytes into OscMessage values and replies, refusals and feed events back into
 * datagrams, with liblo handling the wire format. Incoming bytes go through DecodeOscDatagram,
 * which yields either a message or an OscRefusal; EncodeOscRefusal then decides whether that
 * refusal is answered. Replies, answered refusals and events all end in EncodeOscMessage, whose
 * empty result means that encoding failed. The functions share nothing but constants, so a call
 * depends on its arguments alone.
 */
#include "remote/osc_codec.h"

#include <lo/lo.h>

#include <cstring>
#include <limits>
#include <memory>
#include <utility>

namespace tarvik::remote {

namespace {

using nlohmann::json;

constexpr std::string_view kBundleTag = "#bundle";
// No trailing slash, because the request address appended to it brings its own; the two prefixes
// below end in one because a bare name follows.
constexpr std::string_view kReplyPrefix = "/reply";
constexpr std::string_view kStatePrefix = "/tarvik/state/";
constexpr std::string_view kEventPrefix = "/tarvik/event/";

// Lets each early return in the codec release liblo's message without a call of its own.
struct MessageFree {
  void operator()(lo_message message) const { lo_message_free(message); }
};
using MessagePtr = std::unique_ptr<std::remove_pointer_t<lo_message>, MessageFree>;

// Takes `why` before `address`, the reverse of OscRefusal's fields. Both are strings, so swapped
// arguments would still compile.
OscRefusal Refusal(OscFault fault, std::string why, std::string address = {}) {
  return OscRefusal{fault, std::move(address), std::move(why)};
}

// The views point at literals and stay valid after the call. The text goes into a Malformed
// refusal, which EncodeOscRefusal leaves unanswered, so no sender gets to read it.
std::string_view LibloError(int code) {
  switch (code) {
    case LO_ENOTYPE:
      return "no type tags";
    case LO_EINVALIDTYPE:
    case LO_EBADTYPE:
      return "the type tags are no OSC string starting with ','";
    case LO_EINVALIDARG:
      return "an argument is cut short or of an unknown type";
    case LO_ESIZE:
      return "the arguments do not fill the datagram";
    case LO_EALLOC:
      return "out of memory";
    default:
      return "not an OSC message";
  }
}

// A state field's value as the one argument a fader or a label of a control surface takes.
OscArgument FieldArgument(const json& value) {
  constexpr auto kIntLow = std::numeric_limits<std::int32_t>::min();
  constexpr auto kIntHigh = std::numeric_limits<std::int32_t>::max();
  constexpr double kFloatHigh = std::numeric_limits<float>::max();
  switch (value.type()) {
    case json::value_t::boolean:
      return std::int32_t{value.get<bool>() ? 1 : 0};
    case json::value_t::number_integer: {
      const auto number = value.get<std::int64_t>();
      // Outside int32 the value goes out as a float, which keeps the magnitude but not each digit:
      // 3000000001 becomes 3000000000.
      if (number >= kIntLow && number <= kIntHigh) return static_cast<std::int32_t>(number);
      return static_cast<float>(number);
    }
    // nlohmann's parser stores a non-negative whole number as unsigned, while one built from a C++
    // int is number_integer, so both cases are needed. The limit is cast to unsigned to compare
    // like with like.
    case json::value_t::number_unsigned: {
      const auto number = value.get<std::uint64_t>();
      if (number <= static_cast<std::uint64_t>(kIntHigh)) return static_cast<std::int32_t>(number);
      return static_cast<float>(number);
    }
    case json::value_t::number_float: {
      const double number = value.get<double>();
      // Converting a double beyond float's range is undefined; a receiver gets the largest.
      if (number > kFloatHigh) return std::numeric_limits<float>::max();
      if (number < -kFloatHigh) return std::numeric_limits<float>::lowest();
      // NaN fails both comparisons above and passes through as a float NaN.
      return static_cast<float>(number);
    }
    case json::value_t::string:
      return value.get<std::string>();
    case json::value_t::null:
      return std::string();
    // Arrays and objects have no single OSC argument and travel as their JSON text.
    default:
      return JsonText(value);
  }
}

}  // namespace

OscDecoded DecodeOscDatagram(std::span<const std::uint8_t> datagram) {
  if (datagram.size() > kOscMaxDatagram) {
    return Refusal(OscFault::TooLarge, "the datagram is larger than 64 KiB");
  }
  // Checked before liblo is called, since an empty vector's data() may be null.
  if (datagram.empty()) return Refusal(OscFault::Malformed, "the datagram is empty");
  // liblo takes a pointer to writable bytes; a copy keeps the caller's buffer as it was.
  std::vector<std::uint8_t> bytes(datagram.begin(), datagram.end());
  const char* path = lo_get_path(bytes.data(), static_cast<ssize_t>(bytes.size()));
  if (path == nullptr) return Refusal(OscFault::Malformed, "the address is no OSC string");
  const std::string_view address(path);
  // Tested ahead of the '/' check: "#bundle" would fail that one too and be dropped as Malformed
  // instead of answered.
  if (address == kBundleTag) {
    return Refusal(OscFault::Bundle, "OSC bundles are not taken: send each message on its own");
  }
  if (!address.starts_with('/')) {
    return Refusal(OscFault::Malformed, "an OSC address starts with '/'");
  }

  int result = 0;
  const MessagePtr message(lo_message_deserialise(bytes.data(), bytes.size(), &result));
  if (!message) return Refusal(OscFault::Malformed, std::string(LibloError(result)));

  // The address is a view into `bytes`, which ends with this function, so the message takes its
  // own copy.
  OscMessage decoded{std::string(address), {}};
  const int count = lo_message_get_argc(message.get());
  const char* types = lo_message_get_types(message.get());
  lo_arg** argv = lo_message_get_argv(message.get());
  decoded.arguments.reserve(static_cast<std::size_t>(count));
  // liblo's arguments lie in the message at OSC's 4-byte alignment, not at the 8 bytes its
  // union asks for: they are copied out, never read through the union.
  for (int i = 0; i < count; ++i) {
    const auto* bytes_of = reinterpret_cast<const char*>(argv[i]);
    // The types come without the leading ',', so types[i] belongs to argv[i]. liblo has already
    // put the numbers in host byte order.
    switch (types[i]) {
      case LO_INT32: {
        std::int32_t value = 0;
        std::memcpy(&value, bytes_of, sizeof value);
        decoded.arguments.emplace_back(value);
        break;
      }
      case LO_FLOAT: {
        float value = 0;
        std::memcpy(&value, bytes_of, sizeof value);
        decoded.arguments.emplace_back(value);
        break;
      }
      case LO_STRING:
        decoded.arguments.emplace_back(std::string(bytes_of));
        break;
      default:
        // One such argument refuses the whole message: ",iT" is turned down at the T, though its
        // int was already read. The address goes along so that the refusal can be answered.
        return Refusal(OscFault::Unsupported,
                       decoded.address + " has an argument of type '" + std::string(1, types[i]) +
                           "': only i, f and s are understood",
                       decoded.address);
    }
  }
  return decoded;
}

// Returns an empty datagram on failure; the endpoint's Outlet declines to send one.
OscDatagram EncodeOscMessage(std::string_view address, const std::vector<OscArgument>& arguments) {
  const MessagePtr message(lo_message_new());
  if (!message) return {};
  for (const OscArgument& argument : arguments) {
    int added = 0;
    if (const auto* number = std::get_if<std::int32_t>(&argument)) {
      added = lo_message_add_int32(message.get(), *number);
    } else if (const auto* fraction = std::get_if<float>(&argument)) {
      added = lo_message_add_float(message.get(), *fraction);
    } else {
      added = lo_message_add_string(message.get(), std::get<std::string>(argument).c_str());
    }
    if (added != 0) return {};
  }
  // liblo wants a NUL-terminated path, which a string_view does not promise.
  const std::string path(address);
  // Counts the padded address, the type tags and the arguments: "/a" with one int32 takes 4 + 4 +
  // 4 = 12 bytes.
  std::size_t size = lo_message_length(message.get(), path.c_str());
  OscDatagram datagram(size);
  if (lo_message_serialise(message.get(), path.c_str(), datagram.data(), &size) == nullptr) {
    return {};
  }
  datagram.resize(size);
  return datagram;
}

OscDatagram EncodeOscReply(std::string_view request_address, const Reply& reply) {
  std::string address(kReplyPrefix);
  address += request_address;
  return EncodeOscMessage(address, {JsonText(reply.Body())});
}

std::optional<OscDatagram> EncodeOscRefusal(const OscRefusal& refusal) {
  switch (refusal.fault) {
    case OscFault::Bundle:
      return EncodeOscMessage(
          kReplyPrefix, {JsonText(Reply::Error(400, "bundle-not-taken", refusal.why).Body())});
    case OscFault::Unsupported:
      return EncodeOscReply(refusal.address, Reply::Error(400, "bad-arguments", refusal.why));
    // Listed by name rather than under a default, so that a compiler can warn when a new OscFault
    // is not handled here. The endpoint counts the nullopt as a dropped datagram.
    case OscFault::TooLarge:
    case OscFault::Malformed:
      break;
  }
  return std::nullopt;
}

std::vector<OscDatagram> EncodeOscEvent(const json& event) {
  std::vector<OscDatagram> datagrams;
  // On anything but an object find() returns end(), so looking before the is_object() check is
  // harmless.
  const auto name = event.find("event");
  if (!event.is_object() || name == event.end() || !name->is_string()) return datagrams;
  const std::string& event_name = name->get_ref<const std::string&>();
  if (event_name != "state") {
    datagrams.push_back(
        EncodeOscMessage(std::string(kEventPrefix) + event_name, {JsonText(event)}));
    return datagrams;
  }
  const auto changed = event.find("changed");
  if (changed == event.end() || !changed->is_array()) return datagrams;
  for (const json& field : *changed) {
    if (!field.is_string()) continue;
    const std::string& field_name = field.get_ref<const std::string&>();
    const auto value = event.find(field_name);
    // A field named in "changed" but absent from the event is skipped, whereas one present as null
    // is sent as an empty string.
    if (value == event.end()) continue;
    // {"event":"state","changed":["gain"],"gain":3} gives one message, "/tarvik/state/gain" with
    // the int32 3. Messages follow the order of "changed", and a name listed twice is sent twice.
    datagrams.push_back(
        EncodeOscMessage(std::string(kStatePrefix) + field_name, {FieldArgument(*value)}));
  }
  return datagrams;
}

}  // namespace tarvik::remote
