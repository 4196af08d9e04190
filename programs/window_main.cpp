#include <unistd.h>

#include <QApplication>
#include <QGuiApplication>
#include <QTimer>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "app/command_line.h"
#include "app/settings_file.h"
#include "app/window/qt_translation.h"
#include "programs/window_program.h"

namespace {

// The desktop entry's name, without ".desktop": Wayland shells find the icon by it.
constexpr const char* kDesktopId = "io.github.tarvik.TarvikControl";

// The service's own program: beside this one in the build, in the library folder once installed.
std::filesystem::path HeadlessProgram() {
  std::error_code error;
  const std::filesystem::path here = std::filesystem::read_symlink("/proc/self/exe", error);
  const std::filesystem::path folder = here.parent_path();
  for (const std::filesystem::path& candidate :
       {folder / "tarvik-control-headless",
        folder / ".." / "libexec" / "tarvik-control" / "tarvik-control-headless"}) {
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return {};
}

bool IsSet(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0';
}

// Without one Qt aborts (SIGABRT, status 134) with a message about plugins; a platform named
// explicitly (offscreen, xcb) is Qt's to judge.
bool HasDisplay() {
  return IsSet("DISPLAY") || IsSet("WAYLAND_DISPLAY") || IsSet("QT_QPA_PLATFORM");
}

}  // namespace

// CTarvikControlApp: runs the main window; the program ends when it closes.
int main(int argc, char** argv) {
  const std::vector<std::string_view> arguments(argv + 1, argv + argc);
  const tarvik::CommandLine line = tarvik::ParseCommandLine(arguments);
  const tarvik::SettingsFileChoice settings =
      tarvik::ChooseSettingsFile(line.settings_file, tarvik::UserFoldersOfThisProcess());
  const std::string problem = tarvik::SettingsFileProblem(settings.path);
  if (const auto answer = tarvik::AnswerWithoutStart(line, settings, problem, TARVIK_VERSION)) {
    return tarvik::PrintAnswer(*answer);
  }
  if (line.headless) {
    // The service links no window library and needs no display: it is a program of its own.
    const std::filesystem::path headless = HeadlessProgram();
    if (!headless.empty()) ::execv(headless.c_str(), argv);
    std::fprintf(stderr,
                 "tarvik-control: the service program tarvik-control-headless cannot be "
                 "started: %s\n",
                 headless.empty() ? "not installed beside tarvik-control" : std::strerror(errno));
    return 1;
  }
  if (!HasDisplay()) {
    std::fputs(
        "tarvik-control: no display: the window needs a desktop session (DISPLAY or "
        "WAYLAND_DISPLAY); without one, run the service: tarvik-control --headless\n",
        stderr);
    return 1;
  }
  // Started from a menu nobody reads this; from a terminal it saves a surprise after the work.
  if (!problem.empty()) {
    std::fprintf(stderr,
                 "tarvik-control: the settings file %s cannot be written (%s): changes will not "
                 "be kept\n",
                 settings.path.c_str(), problem.c_str());
  }

  // Qt sees no arguments of ours, so it never takes a port name for one of its options.
  int qt_argc = 1;
  QApplication app(qt_argc, argv);
  QApplication::setStyle("Fusion");
  QApplication::setQuitOnLastWindowClosed(false);
  QApplication::setApplicationVersion(TARVIK_VERSION);
  QGuiApplication::setDesktopFileName(kDesktopId);

  const std::unique_ptr<tarvik::MainWindow> window =
      tarvik::MakeMainWindow(line.port_name, settings.path);
  const tarvik::QtTranslation qt_texts(*window);
  if (line.remote) window->TurnRemoteOnForThisStart();
  window->show();
  QTimer::singleShot(0, window.get(), [&window] { window->StartUp(); });
  return QApplication::exec();
}
