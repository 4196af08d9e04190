// Bad input and abuse against the real HTTP, WebSocket and OSC servers on loopback: each row is
// what a probe once did to the service, and what it must get now. Every loop is bounded, every
// wait a fraction of a second (the servers' deadlines are shortened for the tests).

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "link/commands.h"
#include "platform/system_clock.h"
#include "remote/event_feed.h"
#include "remote/event_socket.h"
#include "remote/http_server.h"
#include "remote/osc_codec.h"
#include "remote/osc_endpoint.h"
#include "tests/remote/http_client.h"
#include "tests/remote/osc_peer.h"
#include "tests/remote/remote_fixture.h"
#include "tests/remote/still_clock.h"

namespace tarvik::remote {
namespace {

using testing::EventClient;
using testing::HttpResult;
using testing::RemoteFixture;
using testing::Request;

constexpr const char* kToken = "00112233445566778899aabbccddeeff";
constexpr int kShortMs = 300;

// A TCP connection of the test's own, for bytes no well-behaved client sends.
class RawConnection {
 public:
  explicit RawConnection(int port) : fd_(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  }
  ~RawConnection() { ::close(fd_); }
  RawConnection(const RawConnection&) = delete;
  RawConnection& operator=(const RawConnection&) = delete;

  bool connected() const { return connected_; }
  void Write(const std::string& bytes) const {
    for (std::size_t at = 0; at < bytes.size();) {
      const ssize_t sent = ::send(fd_, bytes.data() + at, bytes.size() - at, MSG_NOSIGNAL);
      if (sent <= 0) return;
      at += static_cast<std::size_t>(sent);
    }
  }
  // What the server sends until it closes, or until `wait_ms` have passed.
  std::string ReadUntilClosed(int wait_ms, bool* closed = nullptr) const {
    std::string got;
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(wait_ms);
    for (;;) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          until - std::chrono::steady_clock::now());
      pollfd waiting{fd_, POLLIN, 0};
      if (left.count() <= 0 || ::poll(&waiting, 1, static_cast<int>(left.count())) != 1) break;
      char buffer[4096];
      const ssize_t size = ::recv(fd_, buffer, sizeof buffer, 0);
      if (size <= 0) {
        if (closed != nullptr) *closed = true;
        break;
      }
      got.append(buffer, static_cast<std::size_t>(size));
    }
    return got;
  }

 private:
  int fd_;
  bool connected_ = false;
};

// The status of the first answer in `bytes`; 0 for none.
int StatusOf(const std::string& bytes) {
  if (!bytes.starts_with("HTTP/1.")) return 0;
  return std::atoi(bytes.c_str() + 9);
}

std::string Head(const std::string& method, const std::string& path, const std::string& extra) {
  return method + " " + path + " HTTP/1.1\r\n" + extra + "\r\n";
}

// The server's resident memory, from /proc: the server runs in the test's process.
long ResidentKiB() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.starts_with("VmRSS:")) return std::atol(line.c_str() + 6);
  }
  return 0;
}

class AbuseTest : public ::testing::Test, public RemoteFixture {
 protected:
  void SetUp() override {
    ASSERT_TRUE(Connect());
    feed.Start();
    HttpServer::Options options{"127.0.0.1", 0, kToken};
    options.request_timeout_ms = kShortMs;
    options.token_wait_ms = kShortMs;
    options.refusal_delay_ms = 1;
    options.allowed_hosts = {"Stage-PC.venue"};
    ASSERT_EQ(server.Start(options), "");
    port = server.Port();
  }
  void TearDown() override {
    server.Stop();
    feed.Stop();
  }
  const std::string auth = std::string("Authorization: Bearer ") + kToken + "\r\n";
  const std::string host = "Host: 127.0.0.1\r\n";

  EventFeed feed{control, session.presenter().changes()};
  SystemClock real_time;
  HttpServer server{control, feed, real_time};
  int port = 0;
};

TEST_F(AbuseTest, BadHttpRequestsAreRefusedAndCarryNothingOut) {
  const std::string source = R"({"source":"HDMI"})";
  const std::string post = "Content-Length: " + std::to_string(source.size()) + "\r\n";
  struct Row {
    const char* name;
    std::string bytes;
    int status;
  };
  const Row rows[] = {
      // Half a request is never carried out: 408 once its time is up.
      {"a body shorter than its length",
       Head("POST", "/api/v1/source", host + auth + "Content-Length: 100\r\n") + source, 408},
      {"a header never ended", "POST /api/v1/source HTTP/1.1\r\n" + host + auth, 408},
      {"two differing lengths",
       Head("POST", "/api/v1/source", host + auth + post + "Content-Length: 100\r\n") + source,
       400},
      {"a chunked body",
       Head("POST", "/api/v1/source", host + auth + "Transfer-Encoding: chunked\r\n") + "11\r\n" +
           source + "\r\n0\r\n\r\n",
       411},
      {"nesting deeper than 32",
       Head("POST", "/api/v1/source",
            host + auth + "Connection: close\r\nContent-Length: 65000\r\n") +
           std::string(65000, '['),
       400},
      {"a body over 64 KiB, answered before it is read",
       Head("POST", "/api/v1/source", host + auth + "Content-Length: 70000\r\n") +
           std::string(70000, ' '),
       413},
      {"headers over 16 KiB",
       Head("GET", "/api/v1/state", host + auth + "X-Pad: " + std::string(17000, 'a') + "\r\n"),
       400},
      {"a NUL in the page's path", Head("GET", "/%00", host), 400},
      {"a NUL after a file's name", Head("GET", "/index.html%00", host), 400},
      {"a NUL in the API's path", Head("GET", "/api/v1/state%00", host + auth), 400},
      // The DNS rebinding path: another site's name for our address.
      {"another site's Host, the page", Head("GET", "/", "Host: evil.example\r\n"), 421},
      {"another site's Host, the API",
       Head("GET", "/api/v1/state", "Host: evil.example\r\n" + auth), 421},
      {"no Host", Head("GET", "/api/v1/state", auth), 421},
      {"a page of another site",
       Head("POST", "/api/v1/source", host + auth + post + "Origin: http://evil.example\r\n") +
           source,
       403},
      // A preflight is refused, and no answer carries a CORS header.
      {"a preflight",
       Head("OPTIONS", "/api/v1/source",
            host + "Origin: http://evil.example\r\n"
                   "Access-Control-Request-Method: POST\r\n"
                   "Access-Control-Request-Headers: authorization\r\n"),
       403},
      {"a preflight of our own origin",
       Head("OPTIONS", "/api/v1/source",
            host + "Origin: http://127.0.0.1\r\n"
                   "Access-Control-Request-Method: POST\r\n"),
       401},
      {"a wrong token", Head("GET", "/api/v1/state", host + "Authorization: Bearer guess\r\n"),
       401},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    RawConnection connection(port);
    ASSERT_TRUE(connection.connected());
    connection.Write(row.bytes);
    bool closed = false;
    const std::string answer = connection.ReadUntilClosed(3000, &closed);
    EXPECT_EQ(StatusOf(answer), row.status) << answer.substr(0, 200);
    EXPECT_EQ(answer.find("Access-Control-"), std::string::npos);
    EXPECT_TRUE(closed) << "the connection was kept after a refusal";
  }
  EXPECT_EQ(Written(SelectSourceByte(SourceCode::HDMI)), 0);

  // Our own names are served: the address, localhost and a name the settings list.
  for (const char* name : {"127.0.0.1:9600", "localhost", "LOCALHOST:1", "stage-pc.venue"}) {
    RawConnection connection(port);
    connection.Write(Head("GET", "/", std::string("Host: ") + name + "\r\nConnection: close\r\n"));
    EXPECT_EQ(StatusOf(connection.ReadUntilClosed(3000)), 200) << name;
  }
}

// Not abuse, but raw bytes too: curl asks before it sends a body over 1 KiB.
TEST_F(AbuseTest, AClientThatAsksBeforeItsBodyIsToldToGoOn) {
  const std::string body = R"({"source":"HDMI"})";
  RawConnection connection(port);
  connection.Write(Head("POST", "/api/v1/source",
                        host + auth + "Expect: 100-continue\r\nConnection: close\r\n" +
                            "Content-Length: " + std::to_string(body.size()) + "\r\n"));
  EXPECT_EQ(StatusOf(connection.ReadUntilClosed(kShortMs / 2)), 100);
  connection.Write(body);
  EXPECT_EQ(StatusOf(connection.ReadUntilClosed(3000)), 200);
  EXPECT_EQ(Written(SelectSourceByte(SourceCode::HDMI)), 1);
}

TEST_F(AbuseTest, AFloodOfWrongTokensLeavesTheTokensHolderServed) {
  testing::StillClock still;
  HttpServer flooded(control, feed, still);
  HttpServer::Options options{"127.0.0.1", 0, kToken};
  options.refusal_delay_ms = 1;
  ASSERT_EQ(flooded.Start(options), "");
  // The wrong ones, beyond their own burst: they are told to slow down.
  int refused = 0;
  for (int i = 0; i < HttpServer::kRequestBurst + 20; ++i) {
    refused +=
        Request(flooded.Port(), "GET", "/api/v1/state", "", std::string("guess")).status == 429;
  }
  EXPECT_EQ(refused, 20);
  // The holder of the token on the same address is not.
  for (int i = 0; i < 20; ++i) {
    EXPECT_EQ(Request(flooded.Port(), "GET", "/api/v1/state", "", std::string(kToken)).status, 200);
  }
}

TEST_F(AbuseTest, BadEventSocketsAreClosedAndKeepNoGoodOneOut) {
  // Before the token, a long first message closes the socket (1009), whatever it holds; the
  // longest is still being sent when the socket closes, and the close frame is not lost to it.
  for (const std::size_t size : {std::size_t{10 * 1024}, std::size_t{512 * 1024}}) {
    EventClient big(port);
    ASSERT_TRUE(big.connected());
    big.Send(std::string(size, '['));
    ASSERT_TRUE(big.WaitForClose(2000)) << size;
    EXPECT_EQ(big.CloseCode(), 1009) << size;
    EXPECT_TRUE(big.WaitFor(1, 0).empty()) << size;
  }

  // A page of another site gets no socket; our own page does.
  EventClient foreign(port, "/api/v1/events", {{"Origin", "http://evil.example"}});
  EXPECT_FALSE(foreign.connected());
  EventClient own(port, "/api/v1/events", {{"Origin", "http://127.0.0.1"}});
  EXPECT_TRUE(own.connected());

  // Token-less sockets fill their places; one with the token at the upgrade still gets in.
  std::vector<std::unique_ptr<EventClient>> waiting;
  for (int i = 0; i < HttpServer::kMaxEventSockets; ++i)
    waiting.push_back(std::make_unique<EventClient>(port));
  EventClient good(port, "/api/v1/events", {{"Authorization", std::string("Bearer ") + kToken}});
  ASSERT_TRUE(good.connected());
  const std::vector<nlohmann::json> events = good.WaitFor(1);
  ASSERT_FALSE(events.empty());
  EXPECT_EQ(events[0]["event"], "state");
}

TEST_F(AbuseTest, ASocketThatIgnoresTheCloseIsCutOff) {
  RawConnection connection(port);
  connection.Write(Head("GET", "/api/v1/events",
                        host + "Upgrade: websocket\r\nConnection: Upgrade\r\n"
                               "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n"
                               "Sec-WebSocket-Version: 13\r\n"));
  // It reads the upgrade's answer and the close frame, and answers neither.
  bool closed = false;
  const std::string got =
      connection.ReadUntilClosed(kShortMs + EventSocket::kCloseGraceMs + 2000, &closed);
  EXPECT_EQ(StatusOf(got), 101);
  EXPECT_TRUE(closed);
  EXPECT_TRUE(::tarvik::testing::Eventually([this] { return server.EventSockets() == 0; }));
}

// The abuse of the probes at once, smaller: slow, idle and non-reading clients without the
// token, and sockets that send a flood before it. The token's holder is served throughout, and
// the server keeps no memory for any of them.
TEST_F(AbuseTest, ClientsWithoutTheTokenCostNextToNothing) {
  const long before = ResidentKiB();
  std::vector<std::unique_ptr<RawConnection>> abusers;
  for (int i = 0; i < 100; ++i) {
    auto slow = std::make_unique<RawConnection>(port);
    slow->Write("GET /api/v1/state HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: ");
    abusers.push_back(std::move(slow));
    abusers.push_back(std::make_unique<RawConnection>(port));  // idle
    auto deaf = std::make_unique<RawConnection>(port);         // never reads
    for (int j = 0; j < 20; ++j)
      deaf->Write(Head("GET", "/", host));
    abusers.push_back(std::move(deaf));
  }
  std::vector<std::unique_ptr<EventClient>> floods;
  for (int i = 0; i < 16; ++i) {
    floods.push_back(std::make_unique<EventClient>(port));
    floods.back()->Send(std::string(1024 * 1024, '['));
  }
  int answered = 0;
  for (int i = 0; i < 50; ++i) {
    answered += Request(port, "GET", "/api/v1/state", "", std::string(kToken), 2000).status == 200;
  }
  EXPECT_EQ(answered, 50);
  const long grown_kib = ResidentKiB() - before;
  std::printf("resident memory grew by %ld KiB\n", grown_kib);
  // A sanitizer's allocator keeps what is freed in quarantine and pads every block: what the
  // process holds then says nothing of the server.
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
  // The test's own clients and their buffers are most of it.
  EXPECT_LT(grown_kib, 32 * 1024) << grown_kib << " KiB";
#endif
  // Their deadlines pass: every one of them is gone.
  floods.clear();
  for (int wait = 0; wait < 50 && server.Connections() > 0; ++wait)
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(server.Connections(), 0);
}

class OscAbuseTest : public ::testing::Test, public RemoteFixture {
 protected:
  EventFeed feed{control, session.presenter().changes()};
  OscEndpoint endpoint{control, feed, time};
};

TEST_F(OscAbuseTest, AFloodOfJunkIsDroppedAndTheNextRequestAnswered) {
  ASSERT_TRUE(Connect());
  OscEndpoint::Options options;
  options.address = "127.0.0.1";
  ASSERT_EQ(endpoint.Start(options), "");
  const testing::Peer peer;
  const OscDatagram junk[] = {
      OscDatagram(64, 0xFF),
      OscDatagram{'/', 0, 0, 0, ',', 'i', 0, 0},                            // an int cut off
      OscDatagram{'/', 'a', 0, 0, ',', 'b', 0, 0, 0x7F, 0xFF, 0xFF, 0xFF},  // a blob past the end
      EncodeOscMessage("/tarvik/brightness", {std::int32_t{1 << 30}}),
  };
  // Few enough that the socket's receive buffer holds them all: a flood larger than it loses
  // datagrams in the system, not in the program.
  constexpr int kRounds = 25;
  for (int i = 0; i < kRounds; ++i) {
    for (const OscDatagram& datagram : junk)
      peer.Send(datagram, endpoint.Port());
  }
  // The last of each round is a message, answered bad-value; the rest have no answer. The
  // answers come first, then the state.
  std::optional<OscMessage> answer;
  int bad_values = 0;
  peer.Send(EncodeOscMessage("/tarvik/state", {}), endpoint.Port());
  while ((answer = peer.Next()) && answer->address != "/reply/tarvik/state")
    bad_values += testing::Body(answer)["code"] == "bad-value";
  ASSERT_TRUE(answer.has_value());
  EXPECT_EQ(testing::Body(answer)["status"], "ok");
  EXPECT_EQ(bad_values, kRounds);
  EXPECT_EQ(Written(command::kSetBrightness), 0);
}

}  // namespace
}  // namespace tarvik::remote
