/*
 * Checks the OSC codec against liblo, an independent implementation, and against datagrams written
 * out byte by byte. Requests go from liblo's bytes through the decoder to the call parser, and
 * each case ends at one of three points: a decoder refusal, an error reply or a call. Answers and
 * feedback go the other way: they are encoded, decoded again and compared by address and argument.
 * The helpers report an unexpected refusal as a test failure, so the tests can work on plain
 * messages.
 */
#include "remote/osc_codec.h"

#include <gtest/gtest.h>
#include <lo/lo.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <limits>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "remote/remote_call.h"

namespace tarvik::remote {
namespace {

using nlohmann::json;
using Adder = std::function<void(lo_message)>;

// The bytes liblo makes of a message, as any OSC sender would send them.
OscDatagram Serialised(const char* address, const Adder& add = {}) {
  // An empty `add` gives a message without arguments, which liblo still writes with a type tag
  // string of just a comma.
  lo_message message = lo_message_new();
  if (add) add(message);
  std::size_t size = 0;
  // Given no buffer, liblo allocates one and reports its size. The bytes are copied into the
  // datagram before `free` gives them back.
  void* bytes = lo_message_serialise(message, address, nullptr, &size);
  OscDatagram datagram(static_cast<std::uint8_t*>(bytes), static_cast<std::uint8_t*>(bytes) + size);
  std::free(bytes);
  lo_message_free(message);
  return datagram;
}

// Takes a view, not a C string, so that zero bytes inside the data survive. A literal that holds
// them must be passed with its length, or the view would end at the first zero.
OscDatagram Raw(std::string_view bytes) {
  return OscDatagram(bytes.begin(), bytes.end());
}

// A refusal is recorded as a failure without ending the test; the caller then goes on with an
// empty message, so its own checks may fail as well.
OscMessage Decoded(const OscDatagram& datagram) {
  OscDecoded decoded = DecodeOscDatagram(datagram);
  if (const auto* refusal = std::get_if<OscRefusal>(&decoded)) {
    ADD_FAILURE() << "refused: " << refusal->why;
    return {};
  }
  return std::get<OscMessage>(decoded);
}

// No value means that the datagram was decoded.
std::optional<OscFault> FaultOf(const OscDatagram& datagram) {
  OscDecoded decoded = DecodeOscDatagram(datagram);
  if (const auto* refusal = std::get_if<OscRefusal>(&decoded)) return refusal->fault;
  return std::nullopt;
}

// The JSON of an answer's one string argument, after checking that it has exactly one.
json AnswerBody(const OscMessage& answer) {
  // Text that is not JSON makes `parse` below throw, which also fails the test.
  if (answer.arguments.size() != 1 || !std::holds_alternative<std::string>(answer.arguments[0])) {
    ADD_FAILURE() << answer.address << " does not carry exactly one string";
    return nullptr;
  }
  return json::parse(std::get<std::string>(answer.arguments[0]));
}

// --- Requests: what liblo sends, decoded, then read as calls ---

struct RequestCase {
  // One row of the request table. `fault` is looked at first, then `code`; `call` counts only when
  // the other two are empty, so a row that expects a refusal or an error leaves it null.
  const char* name;
  const char* address;
  Adder add;
  // One of: the decoder's refusal, the call's fields, or the reply code the call parser gives.
  std::optional<OscFault> fault;
  json call;
  std::string code;
};

TEST(OscCodecTest, RequestsOfEveryVerbWithGoodAndWrongArguments) {
  // These three build adders for one argument. The lambda for text keeps only the pointer, so it
  // must be given a string that outlives the table, such as a literal.
  const auto text = [](const char* s) {
    return [s](lo_message m) { lo_message_add_string(m, s); };
  };
  const auto number = [](std::int32_t i) {
    return [i](lo_message m) { lo_message_add_int32(m, i); };
  };
  const auto fraction = [](float f) { return [f](lo_message m) { lo_message_add_float(m, f); }; };
  const Adder two_texts = [](lo_message m) {
    lo_message_add_string(m, "HDMI");
    lo_message_add_string(m, "VGA");
  };
  // This and the next four adders use types that the decoder refuses even though liblo writes them
  // correctly. True and false have a type tag but no bytes of their own among the arguments.
  const Adder a_double = [](lo_message m) { lo_message_add_double(m, 7.0); };
  const Adder an_int64 = [](lo_message m) { lo_message_add_int64(m, 7); };
  const Adder a_true = [](lo_message m) { lo_message_add_true(m); };
  const Adder a_false = [](lo_message m) { lo_message_add_false(m); };
  const Adder a_blob = [](lo_message m) {
    const char data[] = {1, 2, 3};
    // The message takes a copy of the blob's data, so the blob is freed here by its maker.
    lo_blob blob = lo_blob_new(sizeof data, data);
    lo_message_add_blob(m, blob);
    lo_blob_free(blob);
  };
  const Adder kinds = [](lo_message m) {
    lo_message_add_string(m, "day");
    lo_message_add_string(m, "ONCE");
  };
  const Adder kind_and_number = [](lo_message m) {
    lo_message_add_string(m, "day");
    lo_message_add_int32(m, 1);
  };
  constexpr auto kNotFound = "not-found";
  constexpr auto kBadArguments = "bad-arguments";
  constexpr auto kBadValue = "bad-value";
  const std::optional<OscFault> kUnsupported = OscFault::Unsupported;

  // The rows mark the edges of what is taken. A brightness of 16 passes, while 17 and -1 are
  // `bad-value`. A fader's 6.9999 becomes level 7, so fractions are rounded, not cut off. Names
  // match in either case and come out in one spelling: "vga" as "VGA", "ONCE" as "once". The
  // address `/tarvik/mosaic` yields the verb `mosaic-mode`, but that verb is not itself an
  // address. A wrong type or number of arguments is `bad-arguments`, a right type with a wrong
  // value is `bad-value`.
  const RequestCase cases[] = {
      {"state", "/tarvik/state", {}, {}, {{"verb", "state"}}, {}},
      {"state with a number", "/tarvik/state", number(1), {}, nullptr, kBadArguments},
      {"state with T", "/tarvik/state", a_true, kUnsupported, nullptr, {}},
      {"source", "/tarvik/source", text("HDMI"), {}, {{"verb", "source"}, {"source", "HDMI"}}, {}},
      {"source in small letters",
       "/tarvik/source",
       text("vga"),
       {},
       {{"verb", "source"}, {"source", "VGA"}},
       {}},
      {"source unknown", "/tarvik/source", text("XLR"), {}, nullptr, kBadValue},
      {"source as a number", "/tarvik/source", number(5), {}, nullptr, kBadArguments},
      {"source twice", "/tarvik/source", two_texts, {}, nullptr, kBadArguments},
      {"source missing", "/tarvik/source", {}, {}, nullptr, kBadArguments},
      {"source as a blob", "/tarvik/source", a_blob, kUnsupported, nullptr, {}},
      {"effect", "/tarvik/effect", text("Fade"), {}, {{"verb", "effect"}, {"effect", "Fade"}}, {}},
      {"effect as a double", "/tarvik/effect", a_double, kUnsupported, nullptr, {}},
      {"effect missing", "/tarvik/effect", {}, {}, nullptr, kBadArguments},
      {"brightness",
       "/tarvik/brightness",
       number(16),
       {},
       {{"verb", "brightness"}, {"level", 16}},
       {}},
      {"brightness from a fader",
       "/tarvik/brightness",
       fraction(6.9999F),
       {},
       {{"verb", "brightness"}, {"level", 7}},
       {}},
      {"brightness too high", "/tarvik/brightness", number(17), {}, nullptr, kBadValue},
      {"brightness below 0", "/tarvik/brightness", number(-1), {}, nullptr, kBadValue},
      {"brightness not a number",
       "/tarvik/brightness",
       fraction(std::numeric_limits<float>::quiet_NaN()),
       {},
       nullptr,
       kBadValue},
      {"brightness as a string", "/tarvik/brightness", text("7"), {}, nullptr, kBadArguments},
      {"brightness as int64", "/tarvik/brightness", an_int64, kUnsupported, nullptr, {}},
      {"brightness missing", "/tarvik/brightness", {}, {}, nullptr, kBadArguments},
      {"mosaic", "/tarvik/mosaic", number(2), {}, {{"verb", "mosaic-mode"}, {"mode", 2}}, {}},
      {"mosaic too high", "/tarvik/mosaic", number(3), {}, nullptr, kBadValue},
      {"mosaic as F", "/tarvik/mosaic", a_false, kUnsupported, nullptr, {}},
      {"mosaic by its HTTP name", "/tarvik/mosaic-mode", number(1), {}, nullptr, kNotFound},
      {"timer start", "/tarvik/timer/start", {}, {}, {{"verb", "timer/start"}}, {}},
      {"timer start with kinds",
       "/tarvik/timer/start",
       kinds,
       {},
       {{"verb", "timer/start"}, {"kinds", {"day", "once"}}},
       {}},
      {"timer start with a number",
       "/tarvik/timer/start",
       kind_and_number,
       {},
       nullptr,
       kBadArguments},
      {"timer stop", "/tarvik/timer/stop", {}, {}, {{"verb", "timer/stop"}}, {}},
      {"timer stop with a kind", "/tarvik/timer/stop", text("day"), {}, nullptr, kBadArguments},
      {"connect", "/tarvik/connect", {}, {}, {{"verb", "connect"}}, {}},
      {"connect with a port", "/tarvik/connect", text("COM1"), {}, nullptr, kBadArguments},
      {"disconnect", "/tarvik/disconnect", {}, {}, {{"verb", "disconnect"}}, {}},
      {"disconnect with a number", "/tarvik/disconnect", fraction(1), {}, nullptr, kBadArguments},
      {"no such verb", "/tarvik/reboot", {}, {}, nullptr, kNotFound},
      {"outside /tarvik", "/mixer/fader1", fraction(0.5F), {}, nullptr, kNotFound},
  };
  for (const RequestCase& c : cases) {
    SCOPED_TRACE(c.name);
    const OscDecoded decoded = DecodeOscDatagram(Serialised(c.address, c.add));
    // A refused datagram never reaches the call parser. The refusal must still carry the address,
    // because the answer is sent to a reply address made from it.
    if (c.fault) {
      const auto* refusal = std::get_if<OscRefusal>(&decoded);
      ASSERT_NE(refusal, nullptr);
      EXPECT_EQ(refusal->fault, *c.fault);
      EXPECT_EQ(refusal->address, c.address);
      continue;
    }
    const auto* message = std::get_if<OscMessage>(&decoded);
    ASSERT_NE(message, nullptr);
    EXPECT_EQ(message->address, c.address);
    const Parsed parsed = ParseOscCall(message->address, message->arguments);
    if (!c.code.empty()) {
      const auto* reply = std::get_if<Reply>(&parsed);
      ASSERT_NE(reply, nullptr);
      EXPECT_EQ(reply->code, c.code);
    } else {
      const auto* call = std::get_if<Call>(&parsed);
      ASSERT_NE(call, nullptr);
      // Compared as JSON, so a field too many in the call fails the test just as a missing one
      // does.
      EXPECT_EQ(CallFields(*call), c.call);
    }
  }
}

TEST(OscCodecTest, ArgumentsComeAsLibloWroteThem) {
  const OscMessage message = Decoded(Serialised("/tarvik/test", [](lo_message m) {
    lo_message_add_int32(m, -2'000'000'000);
    lo_message_add_float(m, 0.1F);
    lo_message_add_string(m, "Größe");
    lo_message_add_string(m, "");
    lo_message_add_float(m, -std::numeric_limits<float>::infinity());
    lo_message_add_int32(m, std::numeric_limits<std::int32_t>::max());
  }));
  // Variants are equal only if they hold the same type and value, so an int32 that came back as a
  // float would fail. Negative infinity equals itself and can stand in this list; a NaN could not.
  const std::vector<OscArgument> expected{
      std::int32_t{-2'000'000'000},
      0.1F,
      std::string("Größe"),
      std::string(),
      -std::numeric_limits<float>::infinity(),
      std::numeric_limits<std::int32_t>::max(),
  };
  EXPECT_EQ(message.address, "/tarvik/test");
  EXPECT_EQ(message.arguments, expected);
  // And the encoder writes the very bytes liblo wrote.
  EXPECT_EQ(EncodeOscMessage("/tarvik/test", expected),
            Serialised("/tarvik/test", [](lo_message m) {
              lo_message_add_int32(m, -2'000'000'000);
              lo_message_add_float(m, 0.1F);
              lo_message_add_string(m, "Größe");
              lo_message_add_string(m, "");
              lo_message_add_float(m, -std::numeric_limits<float>::infinity());
              lo_message_add_int32(m, std::numeric_limits<std::int32_t>::max());
            }));
}

// --- Datagrams that are no message of ours ---

TEST(OscCodecTest, DatagramsThatAreNoOscMessageAreRefused) {
  // Four zero bytes keep the length a multiple of four, so only the count of bytes used by the
  // arguments can give the tail away.
  OscDatagram with_tail = Serialised("/tarvik/state");
  with_tail.insert(with_tail.end(), 4, 0);
  // Type tag 'x' is none liblo knows, so the size of its argument is unknown.
  const OscDatagram unknown_tag = Raw(std::string_view("/tarvik/state\0\0\0,x\0\0\0\0\0\1", 24));
  struct Case {
    const char* name;
    OscDatagram datagram;
    OscFault fault;
  };
  // The oversized datagram is all zeros and so no message either, yet it must be reported as
  // `TooLarge`: size is judged before content.
  const Case cases[] = {
      {"empty", {}, OscFault::Malformed},
      {"text without an end", Raw("hello world"), OscFault::Malformed},
      {"bytes of no meaning", OscDatagram{0xFF, 0xFE, 0x00, 0x00, 0x80, 0x01, 0x02, 0x03},
       OscFault::Malformed},
      {"address without '/'", Serialised("tarvik/state"), OscFault::Malformed},
      {"address only, no type tags", Raw(std::string_view("/tarvik/state\0\0\0", 16)),
       OscFault::Malformed},
      {"type tags without ','", Raw(std::string_view("/tarvik/brightness\0\0i\0\0\0\0\0\0\7", 28)),
       OscFault::Malformed},
      {"bytes after the arguments", with_tail, OscFault::Malformed},
      {"an unknown type tag", unknown_tag, OscFault::Malformed},
      {"more than 64 KiB", OscDatagram(kOscMaxDatagram + 1, 0), OscFault::TooLarge},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(FaultOf(c.datagram), c.fault);
    // Nobody is answered who sent no message: there is no address to answer at.
    const OscDecoded decoded = DecodeOscDatagram(c.datagram);
    ASSERT_TRUE(std::holds_alternative<OscRefusal>(decoded));
    EXPECT_EQ(EncodeOscRefusal(std::get<OscRefusal>(decoded)), std::nullopt);
  }
}

TEST(OscCodecTest, EveryTruncationOfAMessageIsRefused) {
  // The whole is 52 bytes: 20 of address, 8 of type tags, then 8, 4, 4 and 8 for the arguments.
  // Cuts at multiples of four matter most, since there the length alone looks right.
  const OscDatagram whole = Serialised("/tarvik/timer/start", [](lo_message m) {
    lo_message_add_string(m, "week");
    lo_message_add_int32(m, 3);
    lo_message_add_float(m, 1.5F);
    lo_message_add_string(m, "month");
  });
  // Without this check the loop would pass even if the decoder refused the full message too.
  ASSERT_FALSE(FaultOf(whole).has_value());
  for (std::size_t size = 0; size < whole.size(); ++size) {
    SCOPED_TRACE(size);
    const OscDatagram cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(size));
    EXPECT_EQ(FaultOf(cut), OscFault::Malformed);
  }
}

TEST(OscCodecTest, SixtyFourKibibytesAreReadAndNoMore) {
  // Address 16 bytes, ",s" 4, the string and its end padded to 4: 65536 bytes in all.
  const std::string longest(kOscMaxDatagram - 21, 'a');
  // The string has 65515 letters and one closing zero, 65516 bytes, which needs no padding; with
  // the 20 bytes before it that makes 65536.
  const OscDatagram at_limit = EncodeOscMessage("/tarvik/source", {longest});
  ASSERT_EQ(at_limit.size(), kOscMaxDatagram);
  const OscMessage message = Decoded(at_limit);
  EXPECT_EQ(message.arguments, std::vector<OscArgument>{longest});

  // Four more letters make 65540 bytes. The encoder writes them without complaint; the limit is
  // kept on the decoding side.
  const OscDatagram over = EncodeOscMessage("/tarvik/source", {longest + "abcd"});
  EXPECT_EQ(FaultOf(over), OscFault::TooLarge);
}

TEST(OscCodecTest, ABundleIsRefusedWithAnAnswer) {
  // The time tag {0, 1} is OSC's special value for "at once".
  lo_bundle bundle = lo_bundle_new(lo_timetag{0, 1});
  lo_message inside = lo_message_new();
  lo_message_add_int32(inside, 5);
  lo_bundle_add_message(bundle, "/tarvik/brightness", inside);
  std::size_t size = 0;
  void* bytes = lo_bundle_serialise(bundle, nullptr, &size);
  const OscDatagram datagram(static_cast<std::uint8_t*>(bytes),
                             static_cast<std::uint8_t*>(bytes) + size);
  std::free(bytes);
  // Frees the message inside along with the bundle, so `inside` must not be freed again.
  lo_bundle_free_recursive(bundle);

  const OscDecoded decoded = DecodeOscDatagram(datagram);
  ASSERT_TRUE(std::holds_alternative<OscRefusal>(decoded));
  const OscRefusal& refusal = std::get<OscRefusal>(decoded);
  EXPECT_EQ(refusal.fault, OscFault::Bundle);
  const std::optional<OscDatagram> answer = EncodeOscRefusal(refusal);
  ASSERT_TRUE(answer.has_value());
  const OscMessage message = Decoded(*answer);
  // A bundle has no address of its own, so the answer goes to the bare prefix; the address of the
  // message inside is not used.
  EXPECT_EQ(message.address, "/reply");
  const json body = AnswerBody(message);
  EXPECT_EQ(body["status"], "error");
  EXPECT_EQ(body["code"], "bundle-not-taken");
}

TEST(OscCodecTest, AnUnsupportedTypeIsAnsweredAtTheMessagesReplyAddress) {
  const OscDecoded decoded = DecodeOscDatagram(
      Serialised("/tarvik/brightness", [](lo_message m) { lo_message_add_double(m, 7.0); }));
  ASSERT_TRUE(std::holds_alternative<OscRefusal>(decoded));
  const std::optional<OscDatagram> answer = EncodeOscRefusal(std::get<OscRefusal>(decoded));
  ASSERT_TRUE(answer.has_value());
  const OscMessage message = Decoded(*answer);
  EXPECT_EQ(message.address, "/reply/tarvik/brightness");
  const json body = AnswerBody(message);
  EXPECT_EQ(body["status"], "error");
  EXPECT_EQ(body["code"], "bad-arguments");
  // The text names the type tag it stumbled on, here `d` for a double, so the sender can tell
  // which argument to change.
  EXPECT_NE(body["message"].get<std::string>().find("'d'"), std::string::npos);
}

// --- Answers ---

TEST(OscCodecTest, AReplyIsItsJsonBodyAtTheReplyAddress) {
  // A default Reply counts as a success. The fields of `detail` are expected at the top level of
  // the body, beside `status` and `code`, not nested under a name.
  Reply state;
  state.detail = {{"link_up", true}, {"brightness", 8}, {"port", nullptr}};
  Reply busy = Reply::Error(503, "device-busy", "The device is busy");
  busy.retry_after_s = 1;
  // An OSC string may hold bytes that are not UTF-8, and a reply may quote them.
  const Reply quoted = Reply::Error(400, "bad-value", "no source \"\xC3\x28\"");
  struct Case {
    const char* address;
    Reply reply;
    const char* reply_address;
  };
  // The reply address is the request's address with `/reply` put in front, so a bare "/" becomes
  // "/reply/".
  const Case cases[] = {
      {"/tarvik/state", state, "/reply/tarvik/state"},
      {"/tarvik/source", busy, "/reply/tarvik/source"},
      {"/tarvik/source", quoted, "/reply/tarvik/source"},
      {"/", Reply{}, "/reply/"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reply_address);
    const OscMessage message = Decoded(EncodeOscReply(c.address, c.reply));
    EXPECT_EQ(message.address, c.reply_address);
    const json body = AnswerBody(message);
    EXPECT_EQ(body["status"], c.reply.ok() ? "ok" : "error");
    EXPECT_EQ(body["code"], c.reply.code);
    // Only the state row has this field; the other rows skip the block.
    if (c.reply.detail.contains("brightness")) {
      EXPECT_EQ(body["brightness"], 8);
      EXPECT_EQ(body["link_up"], true);
      EXPECT_TRUE(body["port"].is_null());
    }
  }
  const json replaced = AnswerBody(Decoded(EncodeOscReply("/tarvik/source", quoted)));
  // 0xC3 opens a two-byte UTF-8 sequence, but 0x28 is a plain "(" and cannot complete it. So the
  // one bad byte becomes U+FFFD, written EF BF BD, and the bracket stays.
  EXPECT_EQ(replaced["message"], "no source \"\xEF\xBF\xBD(\"");
}

// --- Feedback ---

struct Sent {
  // One feedback message reduced to its address and single argument, with equality and printing so
  // that whole lists can be compared and shown on failure.
  std::string address;
  OscArgument argument;
  bool operator==(const Sent&) const = default;
  friend void PrintTo(const Sent& sent, std::ostream* out) {
    *out << sent.address << " " << ::testing::PrintToString(sent.argument);
  }
};

// Decodes each datagram made from the event. One without exactly one argument is reported and left
// out, so the list that comes back may be shorter than what was encoded.
std::vector<Sent> Feedback(const json& event) {
  std::vector<Sent> sent;
  for (const OscDatagram& datagram : EncodeOscEvent(event)) {
    const OscMessage message = Decoded(datagram);
    EXPECT_EQ(message.arguments.size(), 1U) << message.address;
    if (message.arguments.size() == 1) sent.push_back({message.address, message.arguments[0]});
  }
  return sent;
}

TEST(OscCodecTest, AStateEventIsOneMessagePerChangedField) {
  // Covers each kind of value a field can have. 5,000,000,000 is above the int32 limit of
  // 2,147,483,647 and so goes out as a float, while 12 fits and stays an integer although it is
  // unsigned 64-bit here. `vanished` is listed as changed but has no field, so it yields no
  // message.
  const json event = {
      {"event", "state"},
      {"link_up", true},
      {"connecting", false},
      {"device_id", 3},
      {"timer_carried_out", std::uint64_t{12}},
      {"huge", std::int64_t{5'000'000'000}},
      {"level", 0.25},
      {"source", "HDMI"},
      {"port", nullptr},
      {"brightness", 8},  // not changed: not sent
      {"changed",
       {"link_up", "connecting", "device_id", "timer_carried_out", "huge", "level", "source",
        "port", "vanished"}},
  };
  // The order is that of the `changed` list. The JSON object itself keeps its keys sorted, so
  // walking the object would give another order. Booleans become 1 or 0, and null becomes an empty
  // string.
  const std::vector<Sent> expected{
      {"/tarvik/state/link_up", std::int32_t{1}},
      {"/tarvik/state/connecting", std::int32_t{0}},
      {"/tarvik/state/device_id", std::int32_t{3}},
      {"/tarvik/state/timer_carried_out", std::int32_t{12}},
      {"/tarvik/state/huge", 5e9F},
      {"/tarvik/state/level", 0.25F},
      {"/tarvik/state/source", std::string("HDMI")},
      {"/tarvik/state/port", std::string()},
  };
  EXPECT_EQ(Feedback(event), expected);
}

TEST(OscCodecTest, OtherEventsAreTheirJsonAtTheEventsAddress) {
  const json command = {{"event", "command"},
                        {"verb", "source"},
                        {"source", "HDMI"},
                        {"status", "ok"},
                        {"code", "ok"}};
  const std::vector<Sent> sent = Feedback(command);
  ASSERT_EQ(sent.size(), 1U);
  EXPECT_EQ(sent[0].address, "/tarvik/event/command");
  ASSERT_TRUE(std::holds_alternative<std::string>(sent[0].argument));
  // Compared after parsing, so the order of keys and the spacing in the text do not matter.
  EXPECT_EQ(json::parse(std::get<std::string>(sent[0].argument)), command);

  // Three inputs that yield no datagram: an object without an event name, a value that is no
  // object, and a state event without a `changed` list.
  EXPECT_TRUE(EncodeOscEvent({{"verb", "source"}}).empty());
  EXPECT_TRUE(EncodeOscEvent(json::array({"state"})).empty());
  EXPECT_TRUE(EncodeOscEvent({{"event", "state"}, {"link_up", true}}).empty());
}

}  // namespace
}  // namespace tarvik::remote
