// The line against tarvik-sim with the real clock, over many hiccups each:
//
// - StepAfterHiccup: every second reply comes late (still waiting when the next request goes
//   out, or arriving during the next exchange) or twice. Identity and status queries take turns,
//   so a reply out of step shows in its kind. Counted: the exchanges after a hiccup that got
//   their own reply. Goal: all of them.
// - StrayReplyAtStart: a program ended between its request and the reply, which waits on the
//   line; the next one opens the port and sends the handshake. Goal: every handshake in step.
// - ReplugCycles: the simulator ended (the line hangs up) and started again on the same --link
//   path, with the connection and its workers running. Counted: the cycles in which the link came
//   back, the identity and status in step, within 3 s of the simulator answering. Goal: all.

#include <benchmark/benchmark.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "app/link_session.h"
#include "app/main_window_ids.h"
#include "link/commands.h"
#include "link/serial_port.h"
#include "link/transact.h"
#include "platform/system_clock.h"
#include "tests/support/sim_process.h"
#include "tests/support/temp_folder.h"

namespace tarvik {
namespace {

namespace ids = main_window;
using SteadyClock = std::chrono::steady_clock;

// Occurrences of `text` in the trace written so far.
int CountInTrace(std::FILE* trace, const std::string& text) {
  std::fflush(trace);
  std::rewind(trace);
  std::string all;
  for (int c; (c = std::fgetc(trace)) != EOF;)
    all.push_back(static_cast<char>(c));
  int count = 0;
  for (std::size_t at = all.find(text); at != std::string::npos; at = all.find(text, at + 1))
    ++count;
  std::fseek(trace, 0, SEEK_END);
  return count;
}

struct Hiccup {
  const char* name;
  std::vector<std::string> options;  // every second reply is hit
};

const Hiccup kHiccups[] = {
    {"late_waiting_at_the_next_request", {"--late-every", "2", "--late-by", "1200"}},
    {"late_arriving_during_the_next_exchange", {"--late-every", "2", "--late-by", "1500"}},
    {"sent_twice", {"--twice-every", "2"}},
};

void BM_StepAfterHiccup(benchmark::State& state) {
  const Hiccup& hiccup = kHiccups[state.range(0)];
  const int hiccups = static_cast<int>(state.range(1));
  state.SetLabel(hiccup.name);
  SystemClock clock;
  testing::SimProcess sim(TARVIK_SIM_PATH, hiccup.options);
  const std::string path = testing::StartSimulator(sim);
  std::FILE* trace = std::tmpfile();
  SerialPort port(clock, trace);
  if (path.empty() || port.Open(path) != 1 || port.Configure() != 1) {
    state.SkipWithError("cannot reach tarvik-sim");
    return;
  }
  std::atomic<std::uint8_t> device_id{1};
  int exchange = 0;
  // Identity on odd exchanges, status on even ones; true when it got its own kind of reply.
  const auto in_step = [&] {
    const bool identity = ++exchange % 2 == 1;
    DeviceFrame reply{};
    const TransactResult result =
        Transact(Link{port, clock, device_id}, identity ? IdentityQuery(1) : StatusQuery(1), reply,
                 timeout::kPoll);
    return IsValidReply(result, reply) &&
           reply[2] == (identity ? command::kIdentityQuery : command::kStatusQuery);
  };
  int after_hiccup_in_step = 0;
  for (auto _ : state) {
    in_step();  // the first reply is not hit
    for (int n = 0; n < hiccups; ++n) {
      in_step();  // hit
      after_hiccup_in_step += in_step();
    }
  }
  state.counters["hiccups"] = hiccups;
  state.counters["next_in_step"] = after_hiccup_in_step;
  state.counters["discard_lines"] = CountInTrace(trace, "PurgeComm Error\n");
  std::fclose(trace);
}

void BM_StrayReplyAtStart(benchmark::State& state) {
  const int starts = static_cast<int>(state.range(0));
  SystemClock clock;
  testing::SimProcess sim(TARVIK_SIM_PATH, {});
  const std::string path = testing::StartSimulator(sim);
  std::FILE* trace = std::tmpfile();
  std::atomic<std::uint8_t> device_id{1};
  int in_step = 0;
  for (auto _ : state) {
    for (int n = 0; n < starts; ++n) {
      {
        SerialPort earlier(clock, trace);
        if (earlier.Open(path) != 1 || earlier.Configure() != 1) break;
        earlier.WriteFrame(WithCheck(IdentityQuery(1)));
        clock.SleepFor(50);  // the reply is on the line, nobody reads it
      }
      SerialPort port(clock, trace);
      if (port.Open(path) != 1 || port.Configure() != 1) break;
      DeviceFrame reply{};
      const TransactResult result =
          Transact(Link{port, clock, device_id}, HandshakeCommand(1), reply, timeout::kHandshake);
      in_step += IsValidReply(result, reply) && reply[2] == command::kHandshake;
    }
  }
  state.counters["starts"] = starts;
  state.counters["handshake_in_step"] = in_step;
  state.counters["discard_lines"] = CountInTrace(trace, "PurgeComm Error\n");
  std::fclose(trace);
}

// The status and info lines as the session writes them, from any thread.
class WatchedView final : public ControlView {
 public:
  void SetText(ControlId id, std::string_view text) override {
    {
      std::lock_guard lock(mutex_);
      texts_[id] = std::string(text);
      ++writes_[id];
    }
    changed_.notify_all();
  }
  void Show(ControlId, bool) override {}
  void Enable(ControlId, bool) override {}
  void SetCheck(ControlId, bool) override {}
  void SelectItem(ControlId, int) override {}
  bool IsChecked(ControlId) const override { return false; }

  int Writes(ControlId id) const {
    std::lock_guard lock(mutex_);
    const auto found = writes_.find(id);
    return found == writes_.end() ? 0 : found->second;
  }
  // Waits until `holds` (called with the texts and the write counts) or `wait`.
  bool WaitUntil(const std::function<bool(const std::map<ControlId, std::string>&,
                                          const std::map<ControlId, int>&)>& holds,
                 std::chrono::milliseconds wait) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, wait, [&] { return holds(texts_, writes_); });
  }

 private:
  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::map<ControlId, std::string> texts_;
  std::map<ControlId, int> writes_;
};

std::string TextOf(const std::map<ControlId, std::string>& texts, ControlId id) {
  const auto found = texts.find(id);
  return found == texts.end() ? std::string() : found->second;
}

void BM_ReplugCycles(benchmark::State& state) {
  const int cycles = static_cast<int>(state.range(0));
  const testing::TempFolder folder("tarvik-replug");
  const std::string link = (folder.path() / "tarvik-tty").string();
  const std::vector<std::string> options = {"--link", link};
  SystemClock clock;
  std::FILE* trace = std::fopen("/dev/null", "w");
  SerialPort port(clock, trace);
  WatchedView view;
  LanguageFlag language{Language::English};
  LinkSession session(port, clock, view, language);
  session.device_id() = 1;
  std::optional<testing::SimProcess> sim;
  sim.emplace(TARVIK_SIM_PATH, options);
  if (testing::StartSimulator(*sim).empty() ||
      session.RunConnectSequence(link) != ConnectOutcome::Connected) {
    state.SkipWithError("cannot reach tarvik-sim");
    return;
  }
  int lost = 0;
  int back = 0;
  int within_3s = 0;
  double longest_s = 0;
  double total_s = 0;
  for (auto _ : state) {
    for (int n = 0; n < cycles; ++n) {
      sim->Signal(SIGTERM);
      sim->ExitStatus(3000);
      lost += view.WaitUntil(
          [](const auto& texts, const auto&) {
            return TextOf(texts, ids::kStatusLine) == "Please check the communication";
          },
          std::chrono::seconds(10));
      const int infos = view.Writes(ids::kInfoLine);
      sim.emplace(TARVIK_SIM_PATH, options);
      if (testing::StartSimulator(*sim).empty()) break;
      const auto answering = SteadyClock::now();
      // The connect sequence ran again: identity in step, then the status decoded.
      const bool in_step = view.WaitUntil(
          [infos](const auto& texts, const auto& writes) {
            const auto info = writes.find(ids::kInfoLine);
            return TextOf(texts, ids::kStatusLine) == "Communications equipment normal" &&
                   info != writes.end() && info->second > infos;
          },
          std::chrono::seconds(10));
      const double took_s = std::chrono::duration<double>(SteadyClock::now() - answering).count();
      if (!in_step || !session.link_up()) continue;
      ++back;
      within_3s += took_s <= 3.0;
      longest_s = std::max(longest_s, took_s);
      total_s += took_s;
    }
  }
  session.Shutdown();
  std::fclose(trace);
  state.counters["cycles"] = cycles;
  state.counters["lost_seen"] = lost;
  state.counters["back_in_step"] = back;
  state.counters["within_3s"] = within_3s;
  state.counters["longest_s"] = longest_s;
  state.counters["mean_s"] = back > 0 ? total_s / back : 0;
}

BENCHMARK(BM_StepAfterHiccup)
    ->ArgsProduct({{0, 1, 2}, {100}})
    ->Iterations(1)
    ->Unit(benchmark::kSecond)
    ->UseRealTime();
BENCHMARK(BM_StrayReplyAtStart)->Arg(100)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
BENCHMARK(BM_ReplugCycles)->Arg(100)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
}  // namespace tarvik

BENCHMARK_MAIN();
