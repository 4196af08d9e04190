// Start-up to the first painted main window, and the peak memory by then, of the program against
// a plain Qt Widgets window built beside it (a label and a button). Each run is a fresh process of
// this program; the goal is at most 1.3 times the plain window for both.

#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/bench_figures.h"
#include "programs/window_program.h"

namespace tarvik {
namespace {

using bench::Median;

// Reports the peak memory when the watched window paints for the first time, then ends.
class FirstPaint final : public QObject {
 public:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint && watched->isWidgetType()) {
      rusage usage{};
      getrusage(RUSAGE_SELF, &usage);
      std::printf("%ld\n", usage.ru_maxrss);
      std::fflush(stdout);
      std::_Exit(0);
    }
    return false;
  }
};

// The child: one window, shown, until its first paint.
int RunChild(const std::string& kind, char* program) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  int qt_argc = 1;
  char* qt_argv[] = {program, nullptr};
  QApplication app(qt_argc, qt_argv);
  QApplication::setStyle("Fusion");
  FirstPaint first_paint;
  std::unique_ptr<QWidget> window;
  if (kind == "tarvik") {
    window = MakeMainWindow("", kSettingsFilePath, stdout);
  } else {
    window = std::make_unique<QWidget>();
    auto* layout = new QVBoxLayout(window.get());
    layout->addWidget(new QLabel("Plain Qt Widgets window"));
    layout->addWidget(new QPushButton("OK"));
  }
  window->installEventFilter(&first_paint);
  window->show();
  return QApplication::exec();
}

struct ChildRun {
  double ms = 0;
  long peak_kb = 0;
};

ChildRun SpawnChild(const char* self, const char* kind) {
  int out[2];
  if (pipe(out) != 0) return {};
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(out[1], STDOUT_FILENO);
    close(out[0]);
    close(out[1]);
    execl(self, self, "--child", kind, static_cast<char*>(nullptr));
    std::_Exit(127);
  }
  close(out[1]);
  char buffer[64] = {};
  const ssize_t got = read(out[0], buffer, sizeof buffer - 1);
  const auto end = std::chrono::steady_clock::now();
  close(out[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  if (got <= 0) return {};
  return {std::chrono::duration<double, std::milli>(end - start).count(), std::atol(buffer)};
}

const char* g_self = nullptr;

void BM_StartupAgainstPlainWindow(benchmark::State& state) {
  constexpr int kRuns = 31;
  std::vector<double> tarvik_ms, plain_ms, tarvik_kb, plain_kb;
  for (auto _ : state) {
    for (int run = 0; run < kRuns; ++run) {
      const ChildRun plain = SpawnChild(g_self, "plain");
      const ChildRun tarvik = SpawnChild(g_self, "tarvik");
      if (plain.peak_kb == 0 || tarvik.peak_kb == 0) {
        state.SkipWithError("a child did not paint");
        return;
      }
      plain_ms.push_back(plain.ms);
      tarvik_ms.push_back(tarvik.ms);
      plain_kb.push_back(static_cast<double>(plain.peak_kb));
      tarvik_kb.push_back(static_cast<double>(tarvik.peak_kb));
    }
  }
  state.counters["tarvik_ms"] = Median(tarvik_ms);
  state.counters["plain_ms"] = Median(plain_ms);
  state.counters["time_ratio"] = Median(tarvik_ms) / Median(plain_ms);
  state.counters["tarvik_peak_kb"] = Median(tarvik_kb);
  state.counters["plain_peak_kb"] = Median(plain_kb);
  state.counters["memory_ratio"] = Median(tarvik_kb) / Median(plain_kb);
}
BENCHMARK(BM_StartupAgainstPlainWindow)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace tarvik

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--child") == 0) return tarvik::RunChild(argv[2], argv[0]);
  tarvik::g_self = argv[0];
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
