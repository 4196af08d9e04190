/*
 * Runs OscEndpoint on real datagram sockets of this machine, with peers that send requests and
 * read what comes back, while the fixture's scripted device stands behind the control. A datagram
 * is checked for its sender, decoded and run as a call, and its answer goes back to the socket
 * that asked; state and events can also go unasked to a feedback address. The endpoint works
 * alongside the test, so the tests wait for an answer or a tally before they judge silence. Ages
 * of senders come from the fixture's virtual clock, and a gate in the device holds a command where
 * a test needs it slow.
 */
#include "remote/osc_endpoint.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <net/if.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <lo/lo.h>

#include <atomic>

#include <boost/asio/ip/address_v4.hpp>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "link/commands.h"
#include "remote/osc_codec.h"
#include "remote/remote_state.h"
#include "tests/remote/osc_peer.h"
#include "tests/remote/remote_fixture.h"

namespace tarvik::remote {
namespace {

using nlohmann::json;
using ::tarvik::testing::Eventually;
using testing::Body;
using testing::Peer;
using testing::RemoteFixture;

// Given as numbers because Start takes no host names: "localhost" is one of the refused cases
// below.
constexpr const char* kLoopback = "127.0.0.1";

// An IPv4 address of this machine off loopback, to play a sender that is not on loopback.
std::optional<std::string> AddressOffLoopback() {
  // getifaddrs allocates the list, which has to be freed after the loop. The address is copied
  // into a string inside the loop, so the result does not point into the freed list.
  ifaddrs* interfaces = nullptr;
  if (::getifaddrs(&interfaces) != 0) return std::nullopt;
  std::optional<std::string> found;
  for (const ifaddrs* i = interfaces; i != nullptr && !found; i = i->ifa_next) {
    // An interface may have no address at all, and the family must be known to be AF_INET before
    // the cast to sockaddr_in is valid.
    if (i->ifa_addr == nullptr || i->ifa_addr->sa_family != AF_INET) continue;
    // An interface that is down could not serve as a sender's address, and one on loopback would
    // be let in without being listed, which would defeat the test.
    if ((i->ifa_flags & IFF_UP) == 0 || (i->ifa_flags & IFF_LOOPBACK) != 0) continue;
    const in_addr address = reinterpret_cast<const sockaddr_in*>(i->ifa_addr)->sin_addr;
    char text[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &address, text, sizeof text);
    found = text;
  }
  ::freeifaddrs(interfaces);
  // Empty when the machine has no such address, as on a host without a network. The caller then
  // skips its test instead of failing it.
  return found;
}

// Written by the program's own codec, so it covers only the argument types that the codec can
// encode. Serialised goes through liblo for the rest.
OscDatagram Message(const char* address, std::vector<OscArgument> arguments = {}) {
  return EncodeOscMessage(address, arguments);
}

// A message with what the codec cannot write: arguments of other types.
OscDatagram Serialised(const char* address, const std::function<void(lo_message)>& add) {
  // Given a null buffer, lo_message_serialise allocates one with malloc, so the bytes are copied
  // out and released with free. The message is a separate object and is freed on its own.
  lo_message message = lo_message_new();
  add(message);
  std::size_t size = 0;
  void* bytes = lo_message_serialise(message, address, nullptr, &size);
  OscDatagram datagram(static_cast<std::uint8_t*>(bytes), static_cast<std::uint8_t*>(bytes) + size);
  std::free(bytes);
  lo_message_free(message);
  return datagram;
}

class OscEndpointTest : public ::testing::Test, public RemoteFixture {
 protected:
  // Returns Start's error text, empty on success. The address is set over whatever the options
  // hold, so a test cannot listen beyond loopback by accident. Calling it on a running endpoint
  // starts it anew with the new options.
  std::string Listen(OscEndpoint::Options options = {}) {
    options.address = kLoopback;
    return endpoint.Start(options);
  }

  // Sends `request` from `peer` and returns the next message that comes back.
  std::optional<OscMessage> Ask(const Peer& peer, const OscDatagram& request) {
    // Takes whatever message arrives next, so the peer must have no earlier answer still on its
    // way, or that one would be taken for this request's.
    peer.Send(request, endpoint.Port());
    return peer.Next();
  }

  // Declared before the endpoint, which subscribes to it: members are destroyed in reverse, so the
  // feed outlives its subscriber.
  EventFeed feed{control, session.presenter().changes()};
  OscEndpoint endpoint{control, feed, time};
};

// Tests the rule by itself, without a socket, so it can try senders that this machine could never
// play.
TEST(OscSenderTest, LoopbackIsAlwaysTakenOthersOnlyWhenListed) {
  const auto quad = [](const char* text) {
    return boost::asio::ip::make_address_v4(text).to_uint();
  };
  const std::vector<OscEndpoint::Ipv4> listed{quad("192.0.2.7"), quad("10.1.2.3")};
  struct Case {
    const char* sender;
    bool taken_unlisted;  // with nobody listed
    bool taken_listed;
  };
  const Case cases[] = {
      {"127.0.0.1", true, true},         {"127.255.255.254", true, true},
      {"126.255.255.255", false, false}, {"128.0.0.1", false, false},
      {"192.0.2.7", false, true},        {"192.0.2.8", false, false},
      {"10.1.2.3", false, true},         {"0.0.0.0", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sender);
    EXPECT_EQ(OscEndpoint::SenderTaken(quad(c.sender), {}), c.taken_unlisted);
    EXPECT_EQ(OscEndpoint::SenderTaken(quad(c.sender), listed), c.taken_listed);
  }
}

TEST_F(OscEndpointTest, EveryRequestIsAnsweredAtItsReplyAddress) {
  ASSERT_TRUE(Connect());
  ASSERT_EQ(Listen(), "");
  ASSERT_NE(endpoint.Port(), 0);
  const Peer peer;
  ASSERT_TRUE(peer.bound());

  struct Case {
    const char* name;
    OscDatagram request;
    const char* reply_address;
    const char* code;
  };
  // The reply address is "/reply" followed by the request's own address, even where that address
  // is unknown or its arguments could not be read. A client can therefore match answers to
  // requests by address alone.
  const Case cases[] = {
      {"a source", Message("/tarvik/source", {std::string("HDMI")}), "/reply/tarvik/source", "ok"},
      {"a level from a fader", Message("/tarvik/brightness", {6.9999F}), "/reply/tarvik/brightness",
       "ok"},
      {"connect, which the program does", Message("/tarvik/connect"), "/reply/tarvik/connect",
       "ok"},
      {"a level as text", Message("/tarvik/brightness", {std::string("7")}),
       "/reply/tarvik/brightness", "bad-arguments"},
      {"a source that is none", Message("/tarvik/source", {std::string("XLR")}),
       "/reply/tarvik/source", "bad-value"},
      {"an unknown address", Message("/tarvik/reboot"), "/reply/tarvik/reboot", "not-found"},
      // A double, which the codec refuses before the call is read.
      {"a type not understood",
       Serialised("/tarvik/mosaic", [](lo_message m) { lo_message_add_double(m, 2.0); }),
       "/reply/tarvik/mosaic", "bad-arguments"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::optional<OscMessage> answer = Ask(peer, c.request);
    ASSERT_TRUE(answer.has_value());
    EXPECT_EQ(answer->address, c.reply_address);
    const json body = Body(answer);
    EXPECT_EQ(body["code"], c.code) << body.dump();
    // The status word follows from the code: "ok" for the code ok, "error" for the others.
    EXPECT_EQ(body["status"], std::string_view(c.code) == "ok" ? "ok" : "error");
  }
  // The commands reached the device; the refused ones did not.
  EXPECT_EQ(Written(SelectSourceByte(SourceCode::HDMI)), 1);
  EXPECT_EQ(Written(command::kSetBrightness), 1);
  // Connecting is a matter for the host program, so it shows up in the host's calls and not as a
  // command frame to the device.
  EXPECT_EQ(host.Calls(), std::vector<std::string>{"connect"});
  EXPECT_TRUE(peer.Quiet());
  // Refusals count as replies as well: seven cases, seven replies.
  EXPECT_EQ(endpoint.Counts().replies, std::size(cases));
}

TEST_F(OscEndpointTest, TheStateIsAnsweredWhole) {
  ASSERT_TRUE(Connect());
  ASSERT_EQ(Listen(), "");
  const Peer peer;
  const json body = Body(Ask(peer, Message("/tarvik/state")));
  EXPECT_EQ(body["status"], "ok");
  // Every field the state has, with the connected link's values.
  const json state = StateJson(control.CurrentState());
  // The names are taken from StateJson itself, so a field added to the state is looked for here
  // without a change to the test. Only the names are compared in the loop; three values are
  // checked after it.
  for (const auto& [field, value] : state.items()) {
    EXPECT_TRUE(body.contains(field)) << field;
  }
  EXPECT_EQ(body["link_up"], true);
  EXPECT_EQ(body["port"], "COM1");
  EXPECT_EQ(body["device_id"], kDeviceId);
}

TEST_F(OscEndpointTest, ABundleIsAnsweredWithItsRefusal) {
  ASSERT_EQ(Listen(), "");
  const Peer peer;
  // The time tag 0, 1 is OSC's "immediately", so the refusal has nothing to do with a time still
  // to come.
  lo_bundle bundle = lo_bundle_new(lo_timetag{0, 1});
  lo_bundle_add_message(bundle, "/tarvik/state", lo_message_new());
  std::size_t size = 0;
  void* bytes = lo_bundle_serialise(bundle, nullptr, &size);
  const OscDatagram datagram(static_cast<std::uint8_t*>(bytes),
                             static_cast<std::uint8_t*>(bytes) + size);
  std::free(bytes);
  // Frees the message inside along with the bundle, which is why the message is not freed
  // separately.
  lo_bundle_free_recursive(bundle);
  const std::optional<OscMessage> answer = Ask(peer, datagram);
  ASSERT_TRUE(answer.has_value());
  // A bundle has no address of its own and the one inside it is not used, so the answer goes to
  // the bare "/reply".
  EXPECT_EQ(answer->address, "/reply");
  EXPECT_EQ(Body(answer)["code"], "bundle-not-taken");
}

TEST_F(OscEndpointTest, WhatIsNoMessageIsDroppedAndReadingGoesOn) {
  ASSERT_EQ(Listen(), "");
  const Peer peer;
  const OscDatagram whole = Message("/tarvik/brightness", {std::int32_t{4}});
  // Four ways to be no message: an empty datagram, one cut by two bytes so that its length is no
  // longer a multiple of four, bytes without meaning, and an address that does not begin with a
  // slash.
  const OscDatagram dropped[] = {
      {},
      OscDatagram(whole.begin(), whole.end() - 2),
      {0xDE, 0xAD, 0xBE, 0xEF, 0x00, 0x01},
      Message("no/slash"),
  };
  for (const OscDatagram& datagram : dropped)
    peer.Send(datagram, endpoint.Port());
  // The first thing the peer hears is the answer to this valid request, so the four datagrams sent
  // before it drew no reply and did not stop the reading.
  const std::optional<OscMessage> answer = Ask(peer, Message("/tarvik/state"));
  ASSERT_TRUE(answer.has_value());
  EXPECT_EQ(answer->address, "/reply/tarvik/state");
  // The tally is kept by the endpoint as it reads, so the test waits for it to reach four. The
  // total received is then 4 + 1 = 5.
  ASSERT_TRUE(Eventually([&] { return endpoint.Counts().dropped == std::size(dropped); }));
  const OscEndpoint::Tally tally = endpoint.Counts();
  EXPECT_EQ(tally.received, std::size(dropped) + 1);
  EXPECT_EQ(tally.replies, 1U);
  EXPECT_EQ(tally.not_allowed, 0U);
  EXPECT_TRUE(peer.Quiet());
}

TEST_F(OscEndpointTest, ASenderOffLoopbackIsAnsweredOnlyWhenAllowed) {
  const std::optional<std::string> outside = AddressOffLoopback();
  if (!outside) GTEST_SKIP() << "this machine has no IPv4 address off loopback";
  // The datagrams go from this machine's own address to 127.0.0.1: they never leave it.
  const Peer stranger(outside->c_str());
  ASSERT_TRUE(stranger.bound());
  const Peer local;
  ASSERT_EQ(Listen(), "");

  stranger.Send(Message("/tarvik/state"), endpoint.Port());
  // A refused sender gets no answer to wait for, so the tally is the only sign that its datagram
  // has been read. Checking for silence before that would prove nothing.
  ASSERT_TRUE(Eventually([this] { return endpoint.Counts().not_allowed == 1; }));
  ASSERT_TRUE(Ask(local, Message("/tarvik/state")).has_value());
  EXPECT_TRUE(stranger.Quiet());
  // Only the loopback peer counts: a sender that was turned away is not among the recent ones.
  EXPECT_EQ(endpoint.RecentSenders(), 1);

  OscEndpoint::Options listed;
  listed.allowed = {"192.0.2.250", *outside};
  ASSERT_EQ(Listen(listed), "");
  const std::optional<OscMessage> answer = Ask(stranger, Message("/tarvik/state"));
  ASSERT_TRUE(answer.has_value());
  EXPECT_EQ(answer->address, "/reply/tarvik/state");
  // The loopback peer has not spoken since the restart, yet it is counted beside the new sender,
  // so starting again keeps the senders already heard.
  EXPECT_EQ(endpoint.RecentSenders(), 2);
}

TEST_F(OscEndpointTest, RecentSendersAreTheMachinesHeardInTheLastMinute) {
  ASSERT_EQ(Listen(), "");
  const Peer first;
  // Another socket, and so another port, on the same address. Three sockets speak in this test but
  // only two machines, since senders are told apart by address.
  const Peer same_machine;
  const Peer second("127.0.0.2");
  ASSERT_TRUE(second.bound());
  EXPECT_EQ(endpoint.RecentSenders(), 0);
  ASSERT_TRUE(Ask(first, Message("/tarvik/state")).has_value());
  time.Advance(30'000);
  ASSERT_TRUE(Ask(same_machine, Message("/tarvik/state")).has_value());
  ASSERT_TRUE(Ask(second, Message("/tarvik/state")).has_value());
  EXPECT_EQ(endpoint.RecentSenders(), 2);
  // A minute after the first socket spoke, its machine counts by its second socket.
  time.Advance(30'000);
  EXPECT_EQ(endpoint.RecentSenders(), 2);
  // Both machines were last heard at 30000 ms and the clock stands at 60000. This step brings
  // their age to kRecentMs - 1, still recent; the single millisecond after it brings the age to
  // kRecentMs, and both drop out together.
  time.Advance(OscEndpoint::kRecentMs - 30'001);
  EXPECT_EQ(endpoint.RecentSenders(), 2);
  time.Advance(1);
  EXPECT_EQ(endpoint.RecentSenders(), 0);
}

TEST_F(OscEndpointTest, ASlowCommandHoldsUpNoOtherRequest) {
  ASSERT_TRUE(Connect());
  const std::uint8_t hdmi = SelectSourceByte(SourceCode::HDMI);
  // Only the first HDMI request holds the gate; exchange returns true for later ones, which pass.
  // The flag sits behind a shared_ptr because an atomic cannot be copied, while a callable kept in
  // a std::function must be.
  device.OnRequest(
      [this, hdmi, held = std::make_shared<std::atomic<bool>>(false)](const DeviceFrame& request) {
        if (request[2] == hdmi && !held->exchange(true)) gate.Hold();
      });
  ASSERT_EQ(Listen(), "");
  const Peer peer;
  peer.Send(Message("/tarvik/source", {std::string("HDMI")}), endpoint.Port());
  // Waits until the command is really stuck in the device. Without this the state might be
  // answered before the slow command had begun, and the test would show nothing.
  ASSERT_TRUE(gate.WaitUntilEntered());

  const std::optional<OscMessage> state = Ask(peer, Message("/tarvik/state"));
  ASSERT_TRUE(state.has_value());
  EXPECT_EQ(state->address, "/reply/tarvik/state");

  gate.Open();
  // The held command is answered late but not lost, and it still goes to the peer that sent it.
  const std::optional<OscMessage> source = peer.Next();
  ASSERT_TRUE(source.has_value());
  EXPECT_EQ(source->address, "/reply/tarvik/source");
  EXPECT_EQ(Body(source)["code"], "ok");
}

TEST_F(OscEndpointTest, AnAnswerDueAfterTheEndpointIsGoneIsNotSent) {
  ASSERT_TRUE(Connect());
  const std::uint8_t hdmi = SelectSourceByte(SourceCode::HDMI);
  device.OnRequest(
      [this, hdmi, held = std::make_shared<std::atomic<bool>>(false)](const DeviceFrame& request) {
        if (request[2] == hdmi && !held->exchange(true)) gate.Hold();
      });
  // An endpoint of its own on the heap, so that the test can destroy it in mid-command while the
  // control, the feed and the clock live on.
  auto gone = std::make_unique<OscEndpoint>(control, feed, time);
  OscEndpoint::Options options;
  options.address = kLoopback;
  ASSERT_EQ(gone->Start(options), "");
  // Read while the endpoint still exists, since the number is needed after it is gone.
  const int bound = gone->Port();
  const Peer peer;
  peer.Send(Message("/tarvik/source", {std::string("HDMI")}), bound);
  ASSERT_TRUE(gate.WaitUntilEntered());
  // The command is still held in the gate here, so the destructor must return without waiting for
  // it; otherwise the test would hang, as the gate is opened only further down.
  gone.reset();

  // The port is free again at once.
  OscEndpoint::Options same_port = options;
  same_port.port = bound;
  EXPECT_EQ(endpoint.Start(same_port), "");
  EXPECT_EQ(endpoint.Port(), bound);
  endpoint.Stop();
  EXPECT_EQ(endpoint.Port(), 0);

  // Opened before the shutdown, because a worker still held in the gate could not end.
  gate.Open();
  // Once the workers have ended, the command's end and its answer are behind us.
  session.Shutdown();
  // The command itself went to the device once; only its answer was dropped along with the
  // endpoint.
  EXPECT_EQ(Written(hdmi), 1);
  EXPECT_TRUE(peer.Quiet());
}

TEST_F(OscEndpointTest, StartSaysWhyItCannotListen) {
  // Keeps a port taken for the whole test, so that one of the cases can ask for a port in use.
  const Peer squatter;
  ASSERT_TRUE(squatter.bound());
  struct Case {
    const char* name;
    OscEndpoint::Options options;
    const char* says;
  };
  const auto options = [](std::string address, int number) {
    OscEndpoint::Options o;
    o.address = std::move(address);
    o.port = number;
    return o;
  };
  // One good entry and one bad: the error has to quote the entry at fault, not just say that the
  // list is wrong.
  OscEndpoint::Options bad_sender = options(kLoopback, 0);
  bad_sender.allowed = {"10.0.0.1", "desk"};
  OscEndpoint::Options bad_feedback_port = options(kLoopback, 0);
  bad_feedback_port.feedback_host = kLoopback;
  const Case cases[] = {
      {"a name to bind", options("localhost", 0), "no IPv4 address"},
      {"a port in use", options(kLoopback, squatter.port()), "Address already in use"},
      {"a port beyond 65535", options(kLoopback, 70000), "outside"},
      {"an allowed sender by name", bad_sender, "\"desk\""},
      {"feedback without a port", bad_feedback_port, "feedback port"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string error = endpoint.Start(c.options);
    // Only a telling part of each error is searched for, so the wording around it may change.
    // "Address already in use" is the system's own text for the bind error.
    EXPECT_NE(error.find(c.says), std::string::npos) << error;
    // A failed start leaves no port behind, whichever check it failed, so the same endpoint can be
    // used for the next case.
    EXPECT_EQ(endpoint.Port(), 0);
  }
  EXPECT_EQ(feed.Subscribers(), 0);
}

TEST_F(OscEndpointTest, FeedbackGetsTheWholeStateThenEveryEvent) {
  ASSERT_TRUE(Connect());
  // Bound before the endpoint starts, because its port goes into the options and the first
  // messages are sent without being asked for.
  const Peer desk;
  OscEndpoint::Options options;
  options.feedback_host = kLoopback;
  options.feedback_port = desk.port();
  ASSERT_EQ(Listen(options), "");
  EXPECT_EQ(feed.Subscribers(), 1);

  const json state = StateJson(control.CurrentState());
  std::map<std::string, OscArgument> fields;
  // The state comes as one message for each field. Counting distinct names means a repeated field
  // does not end the loop early, and a missing one ends the test when Next brings nothing.
  while (fields.size() < state.size()) {
    const std::optional<OscMessage> message = desk.Next();
    ASSERT_TRUE(message.has_value()) << fields.size() << " of " << state.size() << " fields came";
    ASSERT_TRUE(message->address.starts_with("/tarvik/state/")) << message->address;
    ASSERT_EQ(message->arguments.size(), 1U);
    // "/tarvik/state/" is 14 characters long, so what remains is the field's name.
    fields.emplace(message->address.substr(14), message->arguments[0]);
  }
  // Booleans are sent as the integers 1 and 0, so link_up is compared with an int32 and not with
  // true.
  EXPECT_EQ(fields.at("link_up"), OscArgument{std::int32_t{1}});
  EXPECT_EQ(fields.at("device_id"), OscArgument{std::int32_t{kDeviceId}});
  EXPECT_EQ(fields.at("port"), OscArgument{std::string("COM1")});
  EXPECT_EQ(fields.at("connecting"), OscArgument{std::int32_t{0}});

  // A command sent by OSC ends: its event goes to the desk, its answer to the sender.
  const Peer surface;
  const std::optional<OscMessage> answer =
      Ask(surface, Message("/tarvik/source", {std::string("HDMI")}));
  ASSERT_TRUE(answer.has_value());
  // The loop above has already read the whole state, so the next message at the desk is the event
  // of this command.
  const std::optional<OscMessage> event = desk.Next();
  ASSERT_TRUE(event.has_value());
  EXPECT_EQ(event->address, "/tarvik/event/command");
  const json body = Body(event);
  EXPECT_EQ(body["verb"], "source");
  EXPECT_EQ(body["source"], "HDMI");
  EXPECT_EQ(body["status"], "ok");

  endpoint.Stop();
  EXPECT_EQ(feed.Subscribers(), 0);
}

}  // namespace
}  // namespace tarvik::remote
