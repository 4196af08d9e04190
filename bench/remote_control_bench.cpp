// Remote control against tarvik-sim on the real clock: the program's serial port, link session
// and workers, the panel, and remote control's calls, event feed and HTTP server on loopback, with
// a tool's requests made by the test client. The port's trace is read as it is written, so the
// moment a frame went out or came back is the moment its line appears. Three figures:
//
//   1. POST /api/v1/source to its SelectSource frame on the wire. Goal: median at most 20 ms when
//      the line is quiet; at any moment of the poll cycle the panel's own goal, median 0.30 s.
//      And the same request to its answer, given on the command's own reply: median at most
//      0.35 s on a quiet line (the floor is the 300 ms pause and two frames, 0.314 s), at most
//      1.0 s at any moment (a poll's exchange in flight finishes first).
//   2. GET /api/v1/state from 50 threads, 1,000 requests a second in all, for 10 s: p99 at most
//      5 ms, no errors, memory flat; source commands sent meanwhile keep the panel's goal.
//   3. From the moment a command's status reply changes the panel state to the `state` event on
//      an event socket. Goal: at most 20 ms.
//
// A missed goal is printed as a "GOAL MISSED" line and counted in `goals_missed`; the figures are
// reported whatever they are, since a loaded machine is no reason to hide them.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <mutex>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "app/control_panel.h"
#include "app/link_session.h"
#include "bench/bench_figures.h"
#include "bench/trace_watch.h"
#include "link/commands.h"
#include "link/serial_port.h"
#include "link/transact.h"
#include "platform/system_clock.h"
#include "remote/event_feed.h"
#include "remote/http_server.h"
#include "remote/remote_control.h"
#include "tests/remote/http_client.h"
#include "tests/remote/remote_fixture.h"
#include "tests/support/sim_process.h"

namespace tarvik {
namespace {

using bench::TraceWatch;

using namespace std::chrono_literals;
using bench::BenchClock;
using bench::Longest;
using bench::Median;
using bench::MsSince;
using remote::testing::EventClient;
using remote::testing::HttpResult;
using remote::testing::Request;

constexpr const char* kToken = "5c0ffee5b0a7d00d1e55c0de77a11ed5";

// The goals.
constexpr double kQuietGoalMs = 20;
constexpr double kPanelGoalMs = 300;  // the panel's press-to-wire median
constexpr double kQuietAnswerGoalMs = 350;
constexpr double kAnyMomentAnswerGoalMs = 1000;
constexpr double kStateP99GoalMs = 5;
constexpr double kEventGoalMs = 20;

// The time after a poll's status reply at which the line is surely free: the exchange keeps its
// turn for the 200 ms pause after a reply, and the poller then sleeps for a second.
constexpr auto kQuietAfterReply = 300ms;

double Ms(BenchClock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

// The nearest-rank percentile; `fraction` 0.99 is p99.
double Percentile(std::vector<double> values, double fraction) {
  std::sort(values.begin(), values.end());
  const auto rank =
      static_cast<std::size_t>(std::ceil(fraction * static_cast<double>(values.size())));
  return values[std::clamp<std::size_t>(rank, 1, values.size()) - 1];
}

// The program's link, panel and remote control without a window, connected to its own
// simulator.
struct Rig {
  ~Rig() {
    server.Stop();
    feed.Stop();
    control.StopWatching();
    session.Shutdown();
  }

  // Empty once connected and listening, else why not.
  std::string Start() {
    const std::string path = testing::StartSimulator(sim);
    if (path.empty()) return "tarvik-sim did not start: " + sim.Stderr();
    session.device_id() = 1;
    if (session.RunConnectSequence(path) != ConnectOutcome::Connected) {
      return "tarvik-sim did not answer the connect sequence";
    }
    control.StartWatching();
    feed.Start();
    if (std::string error = server.Start({"127.0.0.1", 0, kToken}); !error.empty()) {
      return "the server does not listen: " + error;
    }
    return {};
  }

  HttpResult PostSource(SourceCode source) {
    const std::string body =
        std::string(R"({"source":")") + std::string(SourceName(static_cast<int>(source))) + "\"}";
    return Request(server.Port(), "POST", "/api/v1/source", body, std::string(kToken));
  }

  struct Timing {
    double to_wire_ms;
    double to_answer_ms;
  };
  // The time from a source command's request to its frame on the wire and to its answer; none
  // when the command failed or its frame is not in the trace.
  std::optional<Timing> CommandTiming(SourceCode source) {
    const auto start = BenchClock::now();
    const HttpResult result = PostSource(source);
    const double answer_ms = Ms(BenchClock::now() - start);
    if (result.status != 200) {
      std::printf("  source command answered %d: %s\n", result.status, result.body.c_str());
      return std::nullopt;
    }
    // Its answer came after its frame went out and came back: the line is already traced.
    const auto written = trace.Find(true, SelectSourceByte(source), start, 500ms);
    if (!written) return std::nullopt;
    // The status query that shows its effect follows in the same turn, after the answer, and the
    // turn ends with the pause after its reply: the next command starts on a line the command no
    // longer uses, and the next status reply is a poll's.
    const auto status_read = trace.Find(false, command::kStatusQuery, *written, 2s);
    if (!status_read) return std::nullopt;
    std::this_thread::sleep_until(*status_read + std::chrono::milliseconds(kPollIntervalMs));
    return Timing{Ms(*written - start), answer_ms};
  }
  std::optional<double> CommandToWireMs(SourceCode source) {
    const std::optional<Timing> timing = CommandTiming(source);
    if (!timing) return std::nullopt;
    return timing->to_wire_ms;
  }

  // The source the panel shows, V1 or V2: the other one is a change.
  SourceCode OtherThanShown() {
    return session.panel_state().main_source == static_cast<std::int8_t>(SourceCode::V1)
               ? SourceCode::V2
               : SourceCode::V1;
  }

  testing::SimProcess sim{TARVIK_SIM_PATH, {}};
  TraceWatch trace;
  SystemClock clock;
  SerialPort port{clock, trace.trace()};
  NullControlView view;
  LanguageFlag language{Language::English};
  LinkSession session{port, clock, view, language};
  ControlPanel panel{LinksOf(session), view, language};
  remote::testing::FakeHost host;
  remote::Control control{session, panel, host, clock};
  remote::EventFeed feed{control, session.presenter().changes()};
  remote::HttpServer server{control, feed, clock};
};

// Prints a figure against its goal (at most `goal`) and counts it when missed.
void Judge(benchmark::State& state, const char* what, double value, double goal, const char* unit) {
  const bool met = value <= goal;
  std::printf("%s%s: %.2f %s (goal: at most %.2f %s)\n", met ? "  goal met   " : "GOAL MISSED  ",
              what, value, unit, goal, unit);
  if (!met) state.counters["goals_missed"].value += 1;
}

// A count that must be 0.
void JudgeNone(benchmark::State& state, const char* what, int count) {
  std::printf("%s%s: %d (goal: none)\n", count == 0 ? "  goal met   " : "GOAL MISSED  ", what,
              count);
  if (count != 0) state.counters["goals_missed"].value += 1;
}

// Median, p99 and longest of `ms` as counters named `name`_..., and one plain line.
void Report(benchmark::State& state, const std::string& name, const char* what,
            const std::vector<double>& ms) {
  if (ms.empty()) {
    std::printf("  %s: no samples\n", what);
    return;
  }
  state.counters[name + "_n"] = static_cast<double>(ms.size());
  state.counters[name + "_median_ms"] = Median(ms);
  state.counters[name + "_p99_ms"] = Percentile(ms, 0.99);
  state.counters[name + "_max_ms"] = Longest(ms);
  std::printf("  %s: %zu samples, median %.2f ms, p99 %.2f ms, longest %.2f ms\n", what, ms.size(),
              Median(ms), Percentile(ms, 0.99), Longest(ms));
}

void Fail(benchmark::State& state, const std::string& why) {
  std::printf("FAILED: %s\n", why.c_str());
  state.SkipWithError(why.c_str());
}

// Figure 1. Three moments of the poll cycle: quiet (300 ms after a poll's status reply, a good
// 900 ms before the next poll), right after a poll's status reply (the poll's exchange still
// holds its turn for the pause after the reply), and any moment.
void BM_CommandToWire(benchmark::State& state) {
  constexpr int kQuiet = 50;
  constexpr int kRightAfterReply = 10;
  constexpr int kAnyMoment = 50;
  state.counters["goals_missed"] = 0;
  Rig rig;
  if (const std::string error = rig.Start(); !error.empty()) return Fail(state, error);
  std::mt19937 random(20260314);
  std::uniform_int_distribution<int> pause_ms(0, 2000);
  std::vector<double> quiet, after_reply, any_moment;
  std::vector<double> quiet_answer, after_reply_answer, any_moment_answer;
  int failed = 0;
  for (auto _ : state) {
    SourceCode source = rig.OtherThanShown();
    const auto next = [&source] {
      const SourceCode now = source;
      source = source == SourceCode::V1 ? SourceCode::V2 : SourceCode::V1;
      return now;
    };
    for (int i = 0; i < kQuiet + kRightAfterReply + kAnyMoment; ++i) {
      std::vector<double>* into = nullptr;
      std::vector<double>* answer_into = nullptr;
      if (i < kQuiet + kRightAfterReply) {
        // The next status reply from now is a poll's: the last command's own came before its
        // answer.
        const auto reply = rig.trace.Find(false, command::kStatusQuery, BenchClock::now(), 5s);
        if (!reply) return Fail(state, "no poll in 5 s");
        if (i < kQuiet) {
          std::this_thread::sleep_until(*reply + kQuietAfterReply);
          into = &quiet;
          answer_into = &quiet_answer;
        } else {
          into = &after_reply;
          answer_into = &after_reply_answer;
        }
      } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(pause_ms(random)));
        into = &any_moment;
        answer_into = &any_moment_answer;
      }
      const std::optional<Rig::Timing> timing = rig.CommandTiming(next());
      if (timing) {
        into->push_back(timing->to_wire_ms);
        answer_into->push_back(timing->to_answer_ms);
      } else {
        ++failed;
      }
    }
  }
  state.counters["failed"] = failed;
  std::printf("\nCommand to wire, POST /api/v1/source (V1/V2) to its frame in the trace:\n");
  Report(state, "quiet", "line quiet (300 ms after a poll's status reply)", quiet);
  Report(state, "after_reply", "right after a poll's status reply", after_reply);
  Report(state, "any", "any moment of the poll cycle", any_moment);
  std::printf("  commands that failed or never reached the wire: %d\n", failed);
  if (!quiet.empty()) Judge(state, "quiet line, median", Median(quiet), kQuietGoalMs, "ms");
  if (!any_moment.empty()) {
    Judge(state, "any moment, median", Median(any_moment), kPanelGoalMs, "ms");
  }
  std::printf("\nCommand to answer, POST /api/v1/source (V1/V2) to its answer:\n");
  Report(state, "quiet_answer", "line quiet", quiet_answer);
  Report(state, "after_reply_answer", "right after a poll's status reply", after_reply_answer);
  Report(state, "any_answer", "any moment of the poll cycle", any_moment_answer);
  if (!quiet_answer.empty()) {
    Judge(state, "answer on a quiet line, median", Median(quiet_answer), kQuietAnswerGoalMs, "ms");
  }
  if (!any_moment_answer.empty()) {
    Judge(state, "answer at any moment, median", Median(any_moment_answer), kAnyMomentAnswerGoalMs,
          "ms");
  }
  JudgeNone(state, "failed commands", failed);
  std::fflush(stdout);
}
BENCHMARK(BM_CommandToWire)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

// "VmRSS:" or "VmHWM:" of this process, in KiB.
long StatusKib(std::string_view field) {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.starts_with(field)) return std::strtol(line.c_str() + field.size(), nullptr, 10);
  }
  return -1;
}

struct LoadResult {
  std::vector<double> ms;
  int errors = 0;
  std::string first_error;
  double seconds = 0;
};

// `clients` threads sending GET /api/v1/state for `length`, `per_second` requests in all, each
// on a connection of its own (the test client closes it after the answer). A thread whose
// request overran its slot sends the next one at once and does not catch up.
LoadResult StateLoad(int port, int clients, int per_second, BenchClock::duration length,
                     const std::function<void()>& meanwhile = {}) {
  const auto period = std::chrono::microseconds(1'000'000LL * clients / per_second);
  const auto begin = BenchClock::now() + 20ms;
  const auto end = begin + length;
  std::vector<LoadResult> results(static_cast<std::size_t>(clients));
  {
    std::vector<std::jthread> threads;
    for (int i = 0; i < clients; ++i) {
      threads.emplace_back([&, i] {
        LoadResult& mine = results[static_cast<std::size_t>(i)];
        mine.ms.reserve(static_cast<std::size_t>(length / period) + 2);
        auto due = begin + period * i / clients;
        while (due < end) {
          std::this_thread::sleep_until(due);
          const auto sent = BenchClock::now();
          const HttpResult result =
              Request(port, "GET", "/api/v1/state", "", std::string(kToken), 5000);
          mine.ms.push_back(MsSince(sent));
          const nlohmann::json body = result.Json();
          if (result.status != 200 || !body.is_object() || !body.contains("link_up")) {
            if (mine.errors++ == 0) {
              mine.first_error = std::to_string(result.status) + " " + result.body.substr(0, 200);
            }
          }
          due = std::max(due + period, BenchClock::now());
        }
      });
    }
    if (meanwhile) meanwhile();
  }
  LoadResult all;
  all.seconds = Ms(BenchClock::now() - begin) / 1000;
  for (LoadResult& one : results) {
    all.ms.insert(all.ms.end(), one.ms.begin(), one.ms.end());
    all.errors += one.errors;
    if (all.first_error.empty()) all.first_error = one.first_error;
  }
  return all;
}

// Figure 2.
void BM_StateUnderLoad(benchmark::State& state) {
  constexpr int kClients = 50;
  constexpr int kPerSecond = 1000;
  constexpr auto kLength = 10s;
  state.counters["goals_missed"] = 0;
  Rig rig;
  if (const std::string error = rig.Start(); !error.empty()) return Fail(state, error);
  for (auto _ : state) {
    // The server's threads and the allocator's arenas are made by the first load, not by the
    // load that lasts.
    const long rss_cold = StatusKib("VmRSS:");
    StateLoad(rig.server.Port(), kClients, kPerSecond, 1s);
    const long rss_before = StatusKib("VmRSS:");
    const long peak_before = StatusKib("VmHWM:");
    std::vector<double> commands;
    int failed_commands = 0;
    long rss_highest = rss_before;
    const auto end = BenchClock::now() + kLength;
    const LoadResult load = StateLoad(rig.server.Port(), kClients, kPerSecond, kLength, [&] {
      // Source commands now and then on this thread, the memory looked at between them.
      std::mt19937 random(20260315);
      std::uniform_int_distribution<int> pause_ms(100, 900);
      SourceCode source = rig.OtherThanShown();
      // A command lasts about a second: none is started that would outlast the load.
      while (BenchClock::now() + 1500ms < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(pause_ms(random)));
        rss_highest = std::max(rss_highest, StatusKib("VmRSS:"));
        const std::optional<double> ms = rig.CommandToWireMs(source);
        if (ms) {
          commands.push_back(*ms);
        } else {
          ++failed_commands;
        }
        source = source == SourceCode::V1 ? SourceCode::V2 : SourceCode::V1;
      }
    });
    const long rss_after = StatusKib("VmRSS:");
    const long peak_after = StatusKib("VmHWM:");

    std::printf(
        "\nGET /api/v1/state, %d client threads, %d requests a second in all, %.1f s, "
        "a new connection per request:\n",
        kClients, kPerSecond, load.seconds);
    std::printf("  %zu requests, %.0f a second, errors %d%s%s\n", load.ms.size(),
                static_cast<double>(load.ms.size()) / load.seconds, load.errors,
                load.errors > 0 ? ", the first: " : "", load.first_error.c_str());
    Report(state, "state", "latency", load.ms);
    std::printf(
        "  memory: RSS %ld KiB before any load, %ld KiB after the warm-up second, highest "
        "%ld KiB during, %ld KiB after; peak RSS %ld KiB before, %ld KiB after\n",
        rss_cold, rss_before, rss_highest, rss_after, peak_before, peak_after);
    Report(state, "command", "source commands meanwhile, command to wire", commands);
    std::printf("  source commands that failed or never reached the wire: %d\n", failed_commands);
    state.counters["requests"] = static_cast<double>(load.ms.size());
    state.counters["errors"] = load.errors;
    state.counters["rss_before_kib"] = static_cast<double>(rss_before);
    state.counters["rss_after_kib"] = static_cast<double>(rss_after);
    state.counters["peak_rss_before_kib"] = static_cast<double>(peak_before);
    state.counters["peak_rss_after_kib"] = static_cast<double>(peak_after);
    if (!load.ms.empty()) {
      Judge(state, "state requests, p99", Percentile(load.ms, 0.99), kStateP99GoalMs, "ms");
    }
    JudgeNone(state, "state requests, errors", load.errors);
    if (!commands.empty()) {
      Judge(state, "commands under load, median", Median(commands), kPanelGoalMs, "ms");
    }
    JudgeNone(state, "failed commands", failed_commands);
    std::fflush(stdout);
  }
}
BENCHMARK(BM_StateUnderLoad)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

// Figure 3. Two starts are measured: the status reply's line in the trace, and the moment the
// panel state shows the new source (watched every 0.1 ms). Between them the exchange keeps its
// turn for the pause after a reply before the reply is decoded.
void BM_EventLatency(benchmark::State& state) {
  constexpr int kChanges = 20;
  state.counters["goals_missed"] = 0;
  Rig rig;
  if (const std::string error = rig.Start(); !error.empty()) return Fail(state, error);
  EventClient client(rig.server.Port());
  if (!client.connected()) return Fail(state, "no event socket");
  client.Send(std::string(R"({"token":")") + kToken + "\"}");
  std::size_t seen = client.WaitFor(1, 3000).size();
  if (seen == 0) return Fail(state, "the event socket got no state");

  std::mt19937 random(20260316);
  std::uniform_int_distribution<int> pause_ms(0, 1000);
  std::vector<double> from_reply_line, from_state_change;
  int failed = 0;
  for (auto _ : state) {
    for (int change = 0; change < kChanges; ++change) {
      std::this_thread::sleep_for(std::chrono::milliseconds(pause_ms(random)));
      const SourceCode source = rig.OtherThanShown();
      const auto code = static_cast<std::int8_t>(source);
      const std::string name(SourceName(code));
      const auto start = BenchClock::now();
      const auto give_up = start + 5s;

      std::optional<BenchClock::time_point> state_changed;
      std::jthread watcher([&] {
        while (BenchClock::now() < give_up) {
          if (rig.session.panel_state().main_source == code) {
            state_changed = BenchClock::now();
            return;
          }
          std::this_thread::sleep_for(100us);
        }
      });
      HttpResult answer;
      // The answer comes after the event: the command's turn ends after the status reply.
      std::jthread poster([&] { answer = rig.PostSource(source); });

      std::optional<BenchClock::time_point> arrived;
      while (!arrived && BenchClock::now() < give_up) {
        const int wait = static_cast<int>(
            std::chrono::ceil<std::chrono::milliseconds>(give_up - BenchClock::now()).count());
        const std::vector<nlohmann::json> events = client.WaitFor(seen + 1, std::max(wait, 1));
        const auto now = BenchClock::now();
        for (std::size_t i = seen; i < events.size() && !arrived; ++i) {
          const nlohmann::json& event = events[i];
          if (event.is_object() && event.value("event", "") == "state" && event["source"] == name) {
            arrived = now;
          }
        }
        seen = events.size();
      }
      poster.join();
      watcher.join();
      const auto written = rig.trace.Find(true, SelectSourceByte(source), start);
      const auto reply =
          written ? rig.trace.Find(false, command::kStatusQuery, *written) : std::nullopt;
      if (answer.status != 200 || !arrived || !reply || !state_changed) {
        std::printf("  change %d: answer %d, event %s, status reply %s, state changed %s\n", change,
                    answer.status, arrived ? "yes" : "no", reply ? "yes" : "no",
                    state_changed ? "yes" : "no");
        ++failed;
        continue;
      }
      from_reply_line.push_back(Ms(*arrived - *reply));
      from_state_change.push_back(Ms(*arrived - *state_changed));
    }
  }
  state.counters["failed"] = failed;
  std::printf(
      "\nEvent latency, a source command's change to the `state` event on an event "
      "socket:\n");
  Report(state, "from_reply", "from the status reply's line in the trace", from_reply_line);
  Report(state, "from_state", "from the panel state's change", from_state_change);
  std::printf("  changes without an event, an answer or a trace: %d\n", failed);
  if (!from_reply_line.empty()) {
    Judge(state, "from the status reply's line, median", Median(from_reply_line), kEventGoalMs,
          "ms");
    std::printf(
        "  (the reply is decoded once its exchange has ended: after the %lld ms pause "
        "that follows every reply)\n",
        static_cast<long long>(kPollIntervalMs));
  }
  if (!from_state_change.empty()) {
    Judge(state, "from the panel state's change, median", Median(from_state_change), kEventGoalMs,
          "ms");
    Judge(state, "from the panel state's change, longest", Longest(from_state_change), kEventGoalMs,
          "ms");
  }
  JudgeNone(state, "changes without an event", failed);
  std::fflush(stdout);
}
BENCHMARK(BM_EventLatency)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

}  // namespace
}  // namespace tarvik

BENCHMARK_MAIN();
