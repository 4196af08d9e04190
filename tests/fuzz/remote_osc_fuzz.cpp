// Any bytes as a datagram on the OSC port. The decoder takes them or says why not; a message it
// takes is the very bytes the encoder writes for it (OSC with the codec's checks has one spelling
// of each message); whatever the call parser makes of it can be answered; a refusal is answered
// exactly when the sender can learn from it; and the message's arguments as an event's fields go
// out as feedback that reads back. The same bytes also make a message to write: it reads back.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <span>
#include <string>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "remote/osc_codec.h"
#include "remote/remote_call.h"
#include "tests/fuzz/fuzz_support.h"

namespace {

using nlohmann::json;
using tarvik::fuzz::Require;
using namespace tarvik::remote;

// Floats compare by their bits: a NaN that comes back must be the same NaN.
bool SameArguments(const std::vector<OscArgument>& a, const std::vector<OscArgument>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (a[i].index() != b[i].index()) return false;
    if (const auto* fa = std::get_if<float>(&a[i])) {
      if (std::memcmp(fa, &std::get<float>(b[i]), sizeof(float)) != 0) return false;
    } else if (a[i] != b[i]) {
      return false;
    }
  }
  return true;
}

OscMessage MessageOf(const OscDatagram& datagram) {
  OscDecoded decoded = DecodeOscDatagram(datagram);
  Require(std::holds_alternative<OscMessage>(decoded));
  return std::get<OscMessage>(std::move(decoded));
}

// An answer: one string at `address`, JSON whose status says `ok`.
void RequireAnswer(const OscDatagram& datagram, const std::string& address, bool ok) {
  const OscMessage answer = MessageOf(datagram);
  Require(answer.address == address);
  Require(answer.arguments.size() == 1);
  const auto* text = std::get_if<std::string>(&answer.arguments[0]);
  Require(text != nullptr);
  const json body = json::parse(*text, nullptr, /*allow_exceptions=*/false);
  Require(body.is_object());
  Require(body.value("status", "") == (ok ? "ok" : "error"));
}

void RequireFeedback(const OscMessage& message) {
  json state = {{"event", "state"}, {"changed", json::array()}};
  json command = {{"event", "command"}, {"address", message.address}};
  for (std::size_t i = 0; i < message.arguments.size(); ++i) {
    const std::string field = "a" + std::to_string(i);
    std::visit([&](const auto& value) { state[field] = value; }, message.arguments[i]);
    state["changed"].push_back(field);
    command[field] = state[field];
  }
  const std::vector<OscDatagram> fields = EncodeOscEvent(state);
  Require(fields.size() == message.arguments.size());
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const OscMessage sent = MessageOf(fields[i]);
    Require(sent.address == "/tarvik/state/a" + std::to_string(i));
    Require(sent.arguments.size() == 1);
    // A string goes as it came; numbers may come as i or f, by what JSON made of them.
    if (const auto* text = std::get_if<std::string>(&message.arguments[i])) {
      Require(sent.arguments[0] == OscArgument{*text});
    }
  }
  const std::vector<OscDatagram> events = EncodeOscEvent(command);
  Require(events.size() == 1);
  const OscMessage event = MessageOf(events[0]);
  Require(event.address == "/tarvik/event/command");
  Require(event.arguments.size() == 1 && std::holds_alternative<std::string>(event.arguments[0]));
  Require(!json::parse(std::get<std::string>(event.arguments[0]), nullptr, false).is_discarded());
}

// The other way round: the bytes as an address and arguments the program may send (a reply's
// text, a field's value), written, then read back as they were, a string up to its first NUL;
// and the datagram cut anywhere is refused, never read as another message.
void RequireWrittenReadsBack(std::span<const std::uint8_t> bytes) {
  std::string address = "/";
  std::vector<OscArgument> arguments;
  std::size_t at = 0;
  while (at < bytes.size() && bytes[at] != 0xFF)
    address += static_cast<char>(bytes[at++]);
  while (++at < bytes.size()) {
    const std::uint8_t kind = bytes[at] % 3;
    const std::size_t left = bytes.size() - at - 1;
    if (kind == 2) {
      const std::size_t length = std::min<std::size_t>(left, bytes[at] / 3);
      arguments.emplace_back(std::string(bytes.begin() + at + 1, bytes.begin() + at + 1 + length));
      at += length;
    } else if (left >= 4) {
      std::uint32_t word = 0;
      std::memcpy(&word, bytes.data() + at + 1, 4);
      if (kind == 0) {
        arguments.emplace_back(static_cast<std::int32_t>(word));
      } else {
        float fraction = 0;
        std::memcpy(&fraction, &word, 4);
        arguments.emplace_back(fraction);
      }
      at += 4;
    }
  }
  const OscDatagram written = EncodeOscMessage(address, arguments);
  if (written.size() > kOscMaxDatagram) return;
  const OscMessage read = MessageOf(written);
  Require(read.address == address.substr(0, address.find('\0')));
  for (OscArgument& argument : arguments) {
    if (auto* text = std::get_if<std::string>(&argument)) *text = text->substr(0, text->find('\0'));
  }
  Require(SameArguments(read.arguments, arguments));
  const std::size_t cut = bytes.empty() ? 0 : bytes[0] % written.size();
  const OscDecoded shorter = DecodeOscDatagram(std::span(written.data(), cut));
  const auto* refusal = std::get_if<OscRefusal>(&shorter);
  Require(refusal != nullptr && refusal->fault == OscFault::Malformed);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> datagram(data, size);
  RequireWrittenReadsBack(datagram);
  OscDecoded decoded = DecodeOscDatagram(datagram);

  if (const auto* refusal = std::get_if<OscRefusal>(&decoded)) {
    Require((refusal->fault == OscFault::TooLarge) == (size > kOscMaxDatagram));
    const std::optional<OscDatagram> answer = EncodeOscRefusal(*refusal);
    switch (refusal->fault) {
      case OscFault::Bundle:
        Require(answer.has_value());
        RequireAnswer(*answer, "/reply", false);
        break;
      case OscFault::Unsupported:
        Require(refusal->address.starts_with('/'));
        Require(answer.has_value());
        RequireAnswer(*answer, "/reply" + refusal->address, false);
        break;
      case OscFault::TooLarge:
      case OscFault::Malformed:
        Require(!answer.has_value());
        break;
    }
    return 0;
  }

  const OscMessage& message = std::get<OscMessage>(decoded);
  Require(message.address.starts_with('/'));
  const OscDatagram again = EncodeOscMessage(message.address, message.arguments);
  Require(again.size() == size && std::equal(again.begin(), again.end(), data));
  const OscMessage reread = MessageOf(again);
  Require(reread.address == message.address);
  Require(SameArguments(reread.arguments, message.arguments));

  const Parsed parsed = ParseOscCall(message.address, message.arguments);
  if (const auto* reply = std::get_if<Reply>(&parsed)) {
    RequireAnswer(EncodeOscReply(message.address, *reply), "/reply" + message.address, reply->ok());
  } else {
    // A call comes only from the address of its verb.
    const Call& call = std::get<Call>(parsed);
    const std::string verb(VerbName(call.verb));
    Require(message.address == "/tarvik/" + verb ||
            (call.verb == Verb::MosaicMode && message.address == "/tarvik/mosaic"));
  }
  RequireFeedback(message);
  return 0;
}
