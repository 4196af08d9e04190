/*
 * Translates between OSC 1.0 datagrams and the program's messages, replies and events, keeping no
 * state between calls. DecodeOscDatagram walks a datagram once, front to back, with a Reader and
 * gives either a whole message or a refusal that names its fault; EncodeOscRefusal then decides
 * whether that refusal gets an answer. Replies and events are turned into an address and arguments
 * and end in EncodeOscMessage, which writes address, type tags and arguments in that order through
 * PutString and PutWord.
 */
#include "remote/osc_codec.h"

#include <bit>
#include <cstring>
#include <limits>
#include <optional>
#include <utility>

namespace tarvik::remote {

namespace {

using nlohmann::json;

constexpr std::string_view kBundleTag = "#bundle";
constexpr std::string_view kReplyPrefix = "/reply";
constexpr std::string_view kStatePrefix = "/tarvik/state/";
constexpr std::string_view kEventPrefix = "/tarvik/event/";

// The address is given only for an unsupported argument, the one fault whose answer goes to an
// address built from the request's.
OscRefusal Refusal(OscFault fault, std::string why, std::string address = {}) {
  return OscRefusal{fault, std::move(address), std::move(why)};
}

// The bytes of a datagram read from the front: OSC's strings (NUL-ended, padded with NULs to a
// multiple of 4) and its 32-bit big-endian words. Every read checks that the bytes are there.
class Reader {
 public:
  explicit Reader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  bool AtEnd() const { return at_ == bytes_.size(); }
  std::optional<std::string> String() {
    const auto* begin = bytes_.data() + at_;
    const auto* end = static_cast<const std::uint8_t*>(std::memchr(begin, 0, bytes_.size() - at_));
    if (end == nullptr) return std::nullopt;
    const std::size_t length = static_cast<std::size_t>(end - begin);
    // Rounds up to a multiple of 4 with room for at least one NUL: a length of 3 takes 4 bytes, 4
    // takes 8, and an empty string takes 4. at_ moves only once the padding has been checked too.
    const std::size_t padded = (length + 4) & ~std::size_t{3};
    if (padded > bytes_.size() - at_) return std::nullopt;
    // One spelling of each string: the padding is NULs, as the standard asks.
    for (std::size_t i = length; i < padded; ++i) {
      if (begin[i] != 0) return std::nullopt;
    }
    at_ += padded;
    return std::string(reinterpret_cast<const char*>(begin), length);
  }
  std::optional<std::uint32_t> Word() {
    // Compared with what is left, as in Skip, rather than by adding to at_: at_ never passes the
    // end, so the subtraction cannot wrap.
    if (bytes_.size() - at_ < 4) return std::nullopt;
    const std::uint8_t* b = bytes_.data() + at_;
    at_ += 4;
    // Each byte is widened to unsigned before its shift; as a plain int, a first byte of 128 or
    // more would be shifted into the sign bit.
    return (std::uint32_t{b[0]} << 24) | (std::uint32_t{b[1]} << 16) | (std::uint32_t{b[2]} << 8) |
           std::uint32_t{b[3]};
  }
  bool Skip(std::size_t count) {
    if (bytes_.size() - at_ < count) return false;
    at_ += count;
    return true;
  }
  // A blob: its size as a word, its bytes, padded to a multiple of 4.
  bool SkipBlob() {
    const std::optional<std::uint32_t> size = Word();
    // The size comes from the sender and may be as large as 4294967295. Bounding it by the
    // datagram first keeps the + 3 below from wrapping where size_t has 32 bits. A size of 5 then
    // skips 8 bytes.
    if (!size || *size > bytes_.size()) return false;
    const std::size_t padded = (std::size_t{*size} + 3) & ~std::size_t{3};
    return Skip(padded);
  }

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t at_ = 0;
};

// Highest byte first: 258 is written as 0, 0, 1, 2.
void PutWord(OscDatagram& datagram, std::uint32_t word) {
  for (int shift = 24; shift >= 0; shift -= 8)
    datagram.push_back(static_cast<std::uint8_t>(word >> shift));
}

// Up to the first NUL, then one to four NULs.
void PutString(OscDatagram& datagram, std::string_view text) {
  text = text.substr(0, text.find('\0'));
  datagram.insert(datagram.end(), text.begin(), text.end());
  // The padding is worked out from the text alone: 2 characters get 2 NULs, 4 get 4. That keeps
  // the datagram aligned because everything put into it is a multiple of 4 long.
  datagram.resize(datagram.size() + 4 - text.size() % 4, 0);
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
      // An OSC 'i' has 32 bits, so 2147483647 is sent as an integer while 2147483648 goes out as a
      // float, which may round large values.
      if (number >= kIntLow && number <= kIntHigh) return static_cast<std::int32_t>(number);
      return static_cast<float>(number);
    }
    // The JSON library keeps a non-negative number it has parsed as unsigned, so ordinary counts
    // arrive here and not in the case above.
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
      return static_cast<float>(number);
    }
    case json::value_t::string:
      return value.get<std::string>();
    // Null still yields an argument, an empty string, so the receiver gets a message for the field
    // all the same.
    case json::value_t::null:
      return std::string();
    default:
      return JsonText(value);
  }
}

}  // namespace

OscDecoded DecodeOscDatagram(std::span<const std::uint8_t> datagram) {
  if (datagram.size() > kOscMaxDatagram) {
    return Refusal(OscFault::TooLarge, "the datagram is larger than 64 KiB");
  }
  if (datagram.empty()) return Refusal(OscFault::Malformed, "the datagram is empty");
  Reader reader(datagram);
  std::optional<std::string> address = reader.String();
  if (!address) return Refusal(OscFault::Malformed, "the address is no OSC string");
  // Tested before the type tags are read: a bundle has a time tag in their place and would
  // otherwise be refused as malformed, which gets no answer.
  if (*address == kBundleTag) {
    return Refusal(OscFault::Bundle, "OSC bundles are not taken: send each message on its own");
  }
  if (!address->starts_with('/')) {
    return Refusal(OscFault::Malformed, "an OSC address starts with '/'");
  }
  // OSC 1.0 lets a message without type tags be guessed at; the program does not guess.
  const std::optional<std::string> types = reader.String();
  if (!types) return Refusal(OscFault::Malformed, "no type tags");
  if (!types->starts_with(',')) {
    return Refusal(OscFault::Malformed, "the type tags are no OSC string starting with ','");
  }

  OscMessage decoded{std::move(*address), {}};
  // The first type met that is known but not taken. The refusal waits until the end of the walk,
  // because a datagram that also turns out to be cut short is malformed, and that fault goes
  // unanswered.
  std::optional<char> unsupported;
  for (const char type : std::string_view(*types).substr(1)) {
    bool whole = true;
    switch (type) {
      case 'i':
      case 'f': {
        const std::optional<std::uint32_t> word = reader.Word();
        whole = word.has_value();
        // Leaves the switch only; the test of `whole` after it makes the refusal.
        if (!whole) break;
        if (type == 'i') {
          decoded.arguments.emplace_back(std::bit_cast<std::int32_t>(*word));
        } else {
          decoded.arguments.emplace_back(std::bit_cast<float>(*word));
        }
        break;
      }
      case 's': {
        std::optional<std::string> text = reader.String();
        whole = text.has_value();
        if (whole) decoded.arguments.emplace_back(std::move(*text));
        break;
      }
      // The other types of OSC and its common extensions: read past, so that the message is
      // known to be whole, then refused with the type named.
      case 'S':
        whole = reader.String().has_value();
        break;
      case 'c':
      case 'r':
      case 'm':
        whole = reader.Skip(4);
        break;
      case 'h':
      case 't':
      case 'd':
        whole = reader.Skip(8);
        break;
      case 'b':
        whole = reader.SkipBlob();
        break;
      // These types are complete in their tag and have no bytes among the arguments.
      case 'T':
      case 'F':
      case 'N':
      case 'I':
        break;
      default:
        // Without its size there is no telling where the next argument begins, so the walk cannot
        // go on as it does for the types above.
        return Refusal(OscFault::Malformed, "an argument of unknown type: its size is unknown");
    }
    if (!whole) return Refusal(OscFault::Malformed, "an argument is cut short");
    if (type != 'i' && type != 'f' && type != 's' && !unsupported) unsupported = type;
  }
  // Bytes left over mean the tags and the data disagree, so even arguments that were read well are
  // not used.
  if (!reader.AtEnd())
    return Refusal(OscFault::Malformed, "the arguments do not fill the datagram");
  if (unsupported) {
    return Refusal(OscFault::Unsupported,
                   decoded.address + " has an argument of type '" + std::string(1, *unsupported) +
                       "': only i, f and s are understood",
                   decoded.address);
  }
  return decoded;
}

OscDatagram EncodeOscMessage(std::string_view address, const std::vector<OscArgument>& arguments) {
  // The comma is written even when there are no arguments, as DecodeOscDatagram demands of others.
  // An integer and a string give ",is", which with its NUL fills 4 bytes.
  std::string types = ",";
  for (const OscArgument& argument : arguments) {
    types += std::holds_alternative<std::int32_t>(argument) ? 'i'
             : std::holds_alternative<float>(argument)      ? 'f'
                                                            : 's';
  }
  OscDatagram datagram;
  PutString(datagram, address);
  PutString(datagram, types);
  for (const OscArgument& argument : arguments) {
    if (const auto* number = std::get_if<std::int32_t>(&argument)) {
      // The bits are kept as they are, so a negative number comes out in two's complement and the
      // decoder's bit_cast restores it.
      PutWord(datagram, std::bit_cast<std::uint32_t>(*number));
    } else if (const auto* fraction = std::get_if<float>(&argument)) {
      PutWord(datagram, std::bit_cast<std::uint32_t>(*fraction));
    } else {
      PutString(datagram, std::get<std::string>(argument));
    }
  }
  return datagram;
}

// A request to "/a/b" is answered at "/reply/a/b", with the whole body as a single string of JSON.
OscDatagram EncodeOscReply(std::string_view request_address, const Reply& reply) {
  std::string address(kReplyPrefix);
  address += request_address;
  return EncodeOscMessage(address, {JsonText(reply.Body())});
}

// Empty means that nothing is to be sent: a datagram that is too large or malformed gets no
// answer. A bundle has no address of its own, so its refusal goes to the bare "/reply".
std::optional<OscDatagram> EncodeOscRefusal(const OscRefusal& refusal) {
  switch (refusal.fault) {
    case OscFault::Bundle:
      return EncodeOscMessage(
          kReplyPrefix, {JsonText(Reply::Error(400, "bundle-not-taken", refusal.why).Body())});
    case OscFault::Unsupported:
      return EncodeOscReply(refusal.address, Reply::Error(400, "bad-arguments", refusal.why));
    case OscFault::TooLarge:
    case OscFault::Malformed:
      break;
  }
  return std::nullopt;
}

// A "state" event becomes one datagram for each field listed in "changed": with "changed" holding
// "level" and "level" being 5, "/tarvik/state/level" is sent with the integer 5. Another event
// becomes one datagram with its whole JSON. An event without a name that is a string, or a state
// event without a list of changes, gives an empty result.
std::vector<OscDatagram> EncodeOscEvent(const json& event) {
  std::vector<OscDatagram> datagrams;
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
    // An entry that is no string, or that names a field the event does not hold, is passed over
    // and the other fields are still sent.
    if (!field.is_string()) continue;
    const std::string& field_name = field.get_ref<const std::string&>();
    const auto value = event.find(field_name);
    if (value == event.end()) continue;
    datagrams.push_back(
        EncodeOscMessage(std::string(kStatePrefix) + field_name, {FieldArgument(*value)}));
  }
  return datagrams;
}

}  // namespace tarvik::remote
