// Remote control's HTTP server on loopback, over the scripted device of the tests (no serial
// line in the way): what the server itself costs. Two figures, with 64 event sockets open:
//
//   1. Keep-alive throughput of GET /api/v1/state from 4 clients asking back to back for 3 s,
//      and the process's CPU time per request, past the rate limit (a clock of its own refills
//      it a thousand times faster). Goal: at least half of what nginx serves of the
//      same JSON on this machine, at most twice its CPU per request (compare by hand: nginx is
//      not part of the build).
//   2. GET /api/v1/state at 1,000 requests a second (10 clients of 100 a second, kept alive) for
//      5 s: p99 at most 5 ms.
//   3. The same client's GET /api/v1/state, 500 of them on new connections, while 200 slow, 200
//      idle and 70 non-reading clients without the token hold connections: p99 at most 50 ms,
//      no failure.
//
// A missed goal is printed as a "GOAL MISSED" line; the figures are reported whatever they are.
//
// `http_server_bench --serve` starts the same server alone and prints its port and token, then
// serves until its standard input closes: an outside load generator's figures beside another
// server's (bench/nginx_comparison.sh).

#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http.hpp>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_figures.h"
#include "platform/system_clock.h"
#include "remote/event_feed.h"
#include "remote/http_server.h"
#include "tests/remote/http_client.h"
#include "tests/remote/remote_fixture.h"

namespace tarvik {
namespace {

namespace net = boost::asio;
namespace http = boost::beast::http;
using namespace std::chrono_literals;

constexpr const char* kToken = "00112233445566778899aabbccddeeff";
constexpr int kEventSockets = 64;
constexpr double kStateP99GoalMs = 5.0;
constexpr double kAbusedP99GoalMs = 50.0;

// One kept-alive connection asking for the state.
class StateClient {
 public:
  explicit StateClient(int port) : stream_(context_) {
    stream_.connect(net::ip::tcp::endpoint(net::ip::make_address_v4("127.0.0.1"),
                                           static_cast<unsigned short>(port)));
    request_.set(http::field::host, "127.0.0.1");
    request_.set(http::field::authorization, std::string("Bearer ") + kToken);
  }
  bool Ask() {
    boost::system::error_code error;
    http::write(stream_, request_, error);
    if (error) return false;
    http::response<http::string_body> response;
    http::read(stream_, buffer_, response, error);
    return !error && response.result_int() == 200;
  }

 private:
  net::io_context context_;
  boost::beast::tcp_stream stream_;
  boost::beast::flat_buffer buffer_;
  http::request<http::empty_body> request_{http::verb::get, "/api/v1/state", 11};
};

double ProcessCpuSeconds() {
  rusage usage{};
  ::getrusage(RUSAGE_SELF, &usage);
  const auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

double Percentile(std::vector<double> values, double fraction) {
  std::sort(values.begin(), values.end());
  return values[static_cast<std::size_t>(fraction * static_cast<double>(values.size() - 1))];
}

// A clock a thousand times faster than the wall's, for the rate limiter alone: its 2,000
// requests a second per address would be all that the throughput figure measures.
class RateLimitOff final : public Clock {
 public:
  LocalDateTime Now() const override { return real_.Now(); }
  std::int64_t NowMilliseconds() const override { return real_.NowMilliseconds() * 1000; }
  bool SleepFor(std::int64_t ms, std::stop_token stop = {}) override {
    return real_.SleepFor(ms, stop);
  }

 private:
  SystemClock real_;
};

struct Rig : remote::testing::RemoteFixture {
  Rig() {
    if (!Connect()) std::fprintf(stderr, "the scripted device did not connect\n");
    feed.Start();
    remote::HttpServer::Options options{"127.0.0.1", 0, kToken};
    if (const std::string error = server.Start(options); !error.empty())
      std::fprintf(stderr, "%s\n", error.c_str());
    for (int i = 0; i < kEventSockets; ++i) {
      sockets.push_back(std::make_unique<remote::testing::EventClient>(
          server.Port(), "/api/v1/events",
          std::map<std::string, std::string>{{"Authorization", std::string("Bearer ") + kToken}}));
    }
  }
  ~Rig() {
    sockets.clear();
    server.Stop();
    feed.Stop();
  }
  remote::EventFeed feed{control, session.presenter().changes()};
  RateLimitOff limiter_time;
  remote::HttpServer server{control, feed, limiter_time};
  std::vector<std::unique_ptr<remote::testing::EventClient>> sockets;
};

void BM_KeepAliveThroughput(benchmark::State& state) {
  Rig rig;
  for (auto _ : state) {
    std::atomic<long> answered{0};
    std::atomic<long> failed{0};
    const double cpu_before = ProcessCpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    std::vector<std::jthread> clients;
    for (int c = 0; c < 4; ++c) {
      clients.emplace_back([&] {
        StateClient client(rig.server.Port());
        while (std::chrono::steady_clock::now() - start < 3s) {
          if (!client.Ask()) {
            ++failed;
            return;
          }
          ++answered;
        }
      });
    }
    clients.clear();
    const double seconds = bench::MsSince(start) / 1000.0;
    const double cpu_us = (ProcessCpuSeconds() - cpu_before) * 1e6 / double(answered);
    state.counters["requests_per_s"] = double(answered) / seconds;
    state.counters["cpu_us_per_request"] = cpu_us;
    state.counters["failed"] = double(failed);
    std::printf(
        "  keep-alive: %.0f requests/s, %.1f us CPU a request (clients included), %ld "
        "failed, %d event sockets open\n",
        double(answered) / seconds, cpu_us, long(failed), rig.server.EventSockets());
  }
}
BENCHMARK(BM_KeepAliveThroughput)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_StateAtAThousandPerSecond(benchmark::State& state) {
  Rig rig;
  for (auto _ : state) {
    std::vector<std::vector<double>> samples(10);
    std::atomic<long> failed{0};
    std::vector<std::jthread> clients;
    for (int c = 0; c < 10; ++c) {
      clients.emplace_back([&, c] {
        StateClient client(rig.server.Port());
        auto next = std::chrono::steady_clock::now() + std::chrono::microseconds(c * 1000);
        for (int i = 0; i < 500; ++i) {
          std::this_thread::sleep_until(next);
          const auto asked = std::chrono::steady_clock::now();
          if (!client.Ask()) ++failed;
          samples[c].push_back(bench::MsSince(asked));
          next += 10ms;
        }
      });
    }
    clients.clear();
    std::vector<double> all;
    for (const auto& some : samples)
      all.insert(all.end(), some.begin(), some.end());
    const double p99 = Percentile(all, 0.99);
    state.counters["p99_ms"] = p99;
    state.counters["failed"] = double(failed);
    std::printf(
        "  GET /state at 1,000/s: %zu samples, median %.2f ms, p99 %.2f ms, longest %.2f "
        "ms, %ld failed, %d event sockets open\n",
        all.size(), bench::Median(all), p99, bench::Longest(all), long(failed),
        rig.server.EventSockets());
    if (p99 > kStateP99GoalMs || failed > 0) {
      std::printf("GOAL MISSED: p99 %.2f ms (goal %.1f ms), %ld failed\n", p99, kStateP99GoalMs,
                  long(failed));
    }
  }
}
BENCHMARK(BM_StateAtAThousandPerSecond)->Iterations(1)->Unit(benchmark::kMillisecond);

// A client without the token on a connection of its own, which sends `bytes` and then nothing.
int Abuser(int port, const std::string& bytes) {
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<std::uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 && !bytes.empty())
    ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
  return fd;
}

void BM_StateWhileClientsWithoutTheTokenAbuse(benchmark::State& state) {
  Rig rig;
  const int port = rig.server.Port();
  for (auto _ : state) {
    std::vector<int> abusers;
    std::string deaf;
    for (int i = 0; i < 20; ++i)
      deaf += "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n";
    for (int i = 0; i < 200; ++i) {
      abusers.push_back(Abuser(port, "GET /api/v1/state HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Slow: "));
      abusers.push_back(Abuser(port, ""));
      if (i < 70) abusers.push_back(Abuser(port, deaf));
    }
    std::vector<double> ms;
    int failed = 0;
    for (int i = 0; i < 500; ++i) {
      const auto asked = std::chrono::steady_clock::now();
      failed +=
          remote::testing::Request(port, "GET", "/api/v1/state", "", std::string(kToken), 2000)
              .status != 200;
      ms.push_back(bench::MsSince(asked));
      std::this_thread::sleep_until(asked + 10ms);
    }
    for (int fd : abusers)
      ::close(fd);
    const double p99 = Percentile(ms, 0.99);
    state.counters["p99_ms"] = p99;
    state.counters["failed"] = failed;
    std::printf(
        "  GET /state beside %zu clients without the token: median %.2f ms, p99 %.2f ms, "
        "longest %.2f ms, %d failed\n",
        abusers.size(), bench::Median(ms), p99, bench::Longest(ms), failed);
    if (p99 > kAbusedP99GoalMs || failed > 0) {
      std::printf("GOAL MISSED: p99 %.2f ms (goal %.0f ms), %d failed\n", p99, kAbusedP99GoalMs,
                  failed);
    }
  }
}
BENCHMARK(BM_StateWhileClientsWithoutTheTokenAbuse)->Iterations(1)->Unit(benchmark::kMillisecond);

// The server for an outside load generator, until standard input closes.
int Serve() {
  Rig rig;
  std::printf("port %d token %s\n", rig.server.Port(), kToken);
  std::fflush(stdout);
  char ignored[256];
  while (::read(STDIN_FILENO, ignored, sizeof ignored) > 0) {
  }
  return 0;
}

}  // namespace
}  // namespace tarvik

int main(int argc, char** argv) {
  if (argc == 2 && std::string(argv[1]) == "--serve") return tarvik::Serve();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
