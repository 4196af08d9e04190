// Opening the Program dialog with 240 plans of each kind, which re-sorts and rewrites all four
// sections, against writing the same records one key at a time as the Windows profile functions
// do, each key a replacement of the file. Both are measured in one run; the goal is at most
// 100 ms for the dialog and at least 100 times faster than key by key.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "bench/bench_figures.h"
#include "bench/window_bench.h"
#include "platform/system_clock.h"
#include "schedule/plan_store.h"
#include "schedule/window/program_dialog.h"
#include "tests/support/temp_folder.h"

namespace tarvik {
namespace {

using bench::Median;
using bench::MsSince;

constexpr int kPlansPerKind = 240;
constexpr int kRuns = 5;

// 240 plans of each kind, latest first, so that every page has to sort them.
std::string PlansFile() {
  std::string text = "[PLANCOUNT]\r\n";
  for (const char* key : {"daytimecount", "weektimecount", "monthtimecount", "oncetimecount"})
    text += std::string(key) + "=" + std::to_string(kPlansPerKind) + "\r\n";
  const auto records = [&](const char* section, auto value_of) {
    text += std::string("[") + section + "]\r\n";
    for (int n = 0; n < kPlansPerKind; ++n)
      text += "Time" + std::to_string(n) + "=" + value_of(kPlansPerKind - 1 - n) + "\r\n";
  };
  const auto time = [](int n) {
    return std::to_string(n / 20 + 1) + ":" + std::to_string(n % 20 * 2) + ":" +
           std::to_string(n % 7);
  };
  records("DAYTIME", [&](int n) { return time(n) + ",0,5"; });
  records("WEEKTIME", [&](int n) { return std::to_string(n % 7) + "," + time(n) + ",1,3"; });
  records("MONTHTIME", [&](int n) { return std::to_string(n % 31 + 1) + "," + time(n) + ",2,12"; });
  records("ONCETIME", [&](int n) {
    return "2027-" + std::to_string(n % 12 + 1) + "-" + std::to_string(n % 28 + 1) + "," + time(n) +
           ",0,1";
  });
  return text;
}

// The records of every section as written, "Time0" to the text after '=' with its blanks.
using Records =
    std::vector<std::pair<std::string, std::vector<std::pair<std::string, std::string>>>>;
Records RecordsOf(const std::string& file) {
  Records records;
  std::istringstream lines(file);
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.starts_with('[')) {
      records.emplace_back(line.substr(1, line.find(']') - 1),
                           std::vector<std::pair<std::string, std::string>>{});
    } else if (const auto equals = line.find('='); equals != line.npos && !records.empty()) {
      records.back().second.emplace_back(line.substr(0, equals), line.substr(equals + 1));
    }
  }
  return records;
}

void BM_OpenProgramDialogAgainstKeyByKey(benchmark::State& state) {
  const testing::TempFolder folder("tarvik-program-bench");
  const testing::CurrentFolder current(folder.path());
  const PrivateProfile profile{std::string(kSettingsFilePath)};
  const SystemClock clock;
  const std::string plans_file = PlansFile();
  std::vector<double> dialog_ms, key_by_key_ms;
  for (auto _ : state) {
    for (int run = 0; run < kRuns; ++run) {
      std::ofstream("Planinfo.ini", std::ios::binary | std::ios::trunc) << plans_file;
      PlanStore plans(profile, clock);
      plans.LoadCounts();
      plans.LoadPlans();
      auto start = std::chrono::steady_clock::now();
      { const ProgramDialog dialog(plans, profile, clock, Language::English); }
      dialog_ms.push_back(MsSince(start));

      // The same sections and records, written as the dialog's pages would one key at a time.
      const std::string sorted = profile.Load().document.Serialize();
      std::ofstream("Planinfo.ini", std::ios::binary | std::ios::trunc) << plans_file;
      start = std::chrono::steady_clock::now();
      for (const auto& [section, keys] : RecordsOf(sorted)) {
        if (section == plan_file::kCountSection) continue;
        bool written = static_cast<bool>(profile.DeleteSection(section));
        for (const auto& [key, value] : keys)
          written = profile.WriteString(section, key, value) && written;
        if (!written) {
          state.SkipWithError("a key-by-key write failed");
          return;
        }
      }
      key_by_key_ms.push_back(MsSince(start));
      if (profile.Load().document.Serialize() != sorted) {
        state.SkipWithError("key by key wrote another file than the dialog");
        return;
      }
    }
  }
  state.counters["dialog_ms"] = Median(dialog_ms);
  state.counters["key_by_key_ms"] = Median(key_by_key_ms);
  state.counters["speedup"] = Median(key_by_key_ms) / Median(dialog_ms);
  state.counters["goal_dialog_ms"] = 100;
  state.counters["goal_speedup"] = 100;
}
BENCHMARK(BM_OpenProgramDialogAgainstKeyByKey)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tarvik
