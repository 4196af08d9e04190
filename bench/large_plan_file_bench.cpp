// A settings file far beyond anything an operator writes by hand: 100,000 plan records, and a file
// at the size limit (some 330,000 records). Measured: loading and sorting the records (goal under
// 500 ms), opening the Program dialog on them as the Program button does (goal under 1 s), and
// Exit while the scheduler thread is still loading them (goal under 500 ms at every moment).

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QMessageBox>
#include <QPushButton>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "app/link_session.h"
#include "bench/bench_figures.h"
#include "bench/window_bench.h"
#include "platform/system_clock.h"
#include "platform/wall_time.h"
#include "schedule/plan_store.h"
#include "schedule/plan_texts.h"
#include "schedule/scheduler.h"
#include "schedule/window/program_dialog.h"
#include "tests/support/fake_view.h"
#include "tests/support/scripted_line.h"
#include "tests/support/scripted_port.h"
#include "tests/support/temp_folder.h"
#include "tests/support/virtual_clock.h"

namespace tarvik {
namespace {

using bench::Median;
using bench::MsSince;

constexpr int kRecords = 100'000;
constexpr int kRuns = 5;

// Seconds since midnight of the local clock's time now.
std::int64_t NowTimeOfDay(const Clock& clock) {
  return WallTimeOfDay(WallOfInstant(clock.NowSeconds()));
}

// Day records, latest first so that every one has to be sorted, none due in the next ten
// minutes (so the scheduler only waits); `four_kinds` spreads them over the four sections. The
// file stops short of `at_most_bytes`.
std::string PlansFile(int records, const Clock& clock, bool four_kinds,
                      std::size_t at_most_bytes = kMaxProfileBytes) {
  const std::int64_t now = NowTimeOfDay(clock);
  std::vector<std::string> values[kPlanKinds];
  for (int n = records - 1; n >= 0; --n) {
    std::int64_t time = (now + 3600 + std::int64_t{n} * 7) % kSecondsPerDay;
    if ((time - now + kSecondsPerDay) % kSecondsPerDay < 600) time = (now + 3600) % kSecondsPerDay;
    const std::string record = FormatPlanTime(time) + ",0," + std::to_string(n % 7);
    const int kind = four_kinds ? n % kPlanKinds : 0;
    switch (static_cast<PlanKind>(kind)) {
      case PlanKind::Day:
        values[kind].push_back(record);
        break;
      case PlanKind::Week:
        values[kind].push_back(std::to_string(n % 7) + "," + record);
        break;
      case PlanKind::Month:
        values[kind].push_back(std::to_string(n % 31 + 1) + "," + record);
        break;
      case PlanKind::Once:
        values[kind].push_back("2027-" + std::to_string(n % 12 + 1) + "-" +
                               std::to_string(n % 28 + 1) + "," + record);
        break;
    }
  }
  std::string text = "[PLANCOUNT]\r\n";
  for (int kind = 0; kind < kPlanKinds; ++kind) {
    text += std::string(plan_file::CountKeyOf(static_cast<PlanKind>(kind))) + "=" +
            std::to_string(values[kind].size()) + "\r\n";
  }
  for (int kind = 0; kind < kPlanKinds; ++kind) {
    if (values[kind].empty()) continue;
    text += "[" + std::string(plan_file::SectionOf(static_cast<PlanKind>(kind))) + "]\r\n";
    for (std::size_t n = 0; n < values[kind].size(); ++n) {
      const std::string line =
          plan_file::RecordKey(static_cast<int>(n)) + "=" + values[kind][n] + "\r\n";
      if (text.size() + line.size() > at_most_bytes) break;
      text += line;
    }
  }
  return text;
}

void WriteFile(const std::string& text) {
  std::ofstream("Planinfo.ini", std::ios::binary | std::ios::trunc) << text;
}

void BM_LoadAndSort(benchmark::State& state) {
  const bool four_kinds = state.range(0) != 0;
  const testing::TempFolder folder("tarvik-large-bench");
  const testing::CurrentFolder current(folder.path());
  const PrivateProfile profile{std::string(kSettingsFilePath)};
  const SystemClock clock;
  WriteFile(PlansFile(kRecords, clock, four_kinds));
  std::vector<double> ms;
  std::size_t loaded = 0;
  for (auto _ : state) {
    for (int run = 0; run < kRuns; ++run) {
      const auto start = std::chrono::steady_clock::now();
      PlanStore plans(profile, clock);
      plans.LoadCounts();
      plans.LoadPlans();
      // What the pages do with them when the Program dialog opens.
      for (int kind = 0; kind < kPlanKinds; ++kind)
        plans.Resort(static_cast<PlanKind>(kind));
      ms.push_back(MsSince(start));
      loaded = 0;
      for (const auto& kind : plans.kinds)
        loaded += kind.plans.size();
    }
  }
  if (loaded != kRecords) state.SkipWithError("not every record was loaded");
  state.counters["records"] = static_cast<double>(loaded);
  state.counters["load_and_sort_ms"] = Median(ms);
  state.counters["goal_ms"] = 500;
}
BENCHMARK(BM_LoadAndSort)
    ->ArgName("four_kinds")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// From the Program button to the dialog up: the plans loaded, the pages filled and the four
// sections rewritten. The one limit message is answered as soon as it is up.
void BM_OpenProgramDialog(benchmark::State& state) {
  const testing::TempFolder folder("tarvik-large-bench");
  const testing::CurrentFolder current(folder.path());
  const PrivateProfile profile{std::string(kSettingsFilePath)};
  const SystemClock clock;
  const std::string file = PlansFile(kRecords, clock, state.range(0) != 0);
  QTimer answerer;
  int messages = 0;
  QObject::connect(&answerer, &QTimer::timeout, [&] {
    if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
      ++messages;
      box->button(QMessageBox::Ok)->click();
    }
  });
  answerer.start(1);
  std::vector<double> ms;
  int rows = 0;
  for (auto _ : state) {
    for (int run = 0; run < kRuns; ++run) {
      WriteFile(file);
      PlanStore plans(profile, clock);
      plans.LoadCounts();
      const auto start = std::chrono::steady_clock::now();
      plans.LoadPlans();
      const ProgramDialog dialog(plans, profile, clock, Language::English);
      ms.push_back(MsSince(start));
      rows = 0;
      for (int kind = 0; kind < kPlanKinds; ++kind)
        rows += dialog.page(static_cast<PlanKind>(kind)).list().topLevelItemCount();
    }
  }
  if (rows != kRecords) state.SkipWithError("not every record was listed");
  state.counters["rows"] = rows;
  state.counters["limit_messages_per_open"] = static_cast<double>(messages) / kRuns;
  state.counters["open_ms"] = Median(ms);
  state.counters["goal_ms"] = 1000;
}
BENCHMARK(BM_OpenProgramDialog)
    ->ArgName("four_kinds")
    ->Arg(0)
    ->Arg(1)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

// The scheduler started on a file at the size limit, and Exit (what the main window's end does:
// the scheduler, then the session) at moments from its start to well after its loading.
void BM_ExitWhileTheSchedulerLoads(benchmark::State& state) {
  const testing::TempFolder folder("tarvik-large-bench");
  const testing::CurrentFolder current(folder.path());
  const PrivateProfile profile{std::string(kSettingsFilePath)};
  SystemClock clock;
  const std::string file = PlansFile(400'000, clock, false, kMaxProfileBytes);
  WriteFile(file);
  // How long the loading takes on its own, to show that the moments fall inside it.
  auto start = std::chrono::steady_clock::now();
  {
    PlanStore plans(profile, clock);
    plans.LoadCounts();
    plans.LoadPlans();
    state.counters["records"] = static_cast<double>(plans.Plans(PlanKind::Day).size());
  }
  const double load_ms = MsSince(start);

  std::vector<double> exit_ms;
  for (auto _ : state) {
    for (const int after_ms : {0, 10, 50, 100, 200, 400, 800}) {
      testing::VirtualClock port_time;
      testing::ScriptedPort port(port_time);
      testing::ScriptedLine line(port);
      testing::FakeView view;
      const LanguageFlag language{Language::English};
      LinkSession session(line, clock, view, language);
      PlanStore plans(profile, clock);
      plans.LoadCounts();
      Scheduler scheduler(session, plans, clock, view, language);
      if (scheduler.StartTimer() != Scheduler::StartResult::Started) {
        state.SkipWithError("the scheduler did not start");
        return;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(after_ms));
      start = std::chrono::steady_clock::now();
      scheduler.Shutdown();
      session.Shutdown();
      exit_ms.push_back(MsSince(start));
      state.counters["exit_ms_" + std::to_string(after_ms) + "ms_in"] = exit_ms.back();
    }
  }
  state.counters["file_bytes"] = static_cast<double>(file.size());
  state.counters["load_ms"] = load_ms;
  state.counters["exit_max_ms"] = *std::max_element(exit_ms.begin(), exit_ms.end());
  state.counters["goal_ms"] = 500;
}
BENCHMARK(BM_ExitWhileTheSchedulerLoads)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tarvik
