#include <QApplication>
#include <QTimer>
#include <cstdio>
#include <string>

#include "app/window/main_window.h"

namespace {

constexpr const char* kUsage = "usage: tarvik-control [PORT]\n";

}  // namespace

// CTarvikControlApp: runs the main window; the program ends when it closes.
int main(int argc, char** argv) {
  std::string port_name;
  if (argc > 2 || (argc == 2 && (argv[1][0] == '-' || argv[1][0] == '\0'))) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  if (argc == 2) port_name = argv[1];

  // Qt sees no arguments of ours, so it never takes a port name for one of its options.
  int qt_argc = 1;
  QApplication app(qt_argc, argv);
  QApplication::setStyle("Fusion");
  QApplication::setQuitOnLastWindowClosed(false);

  tarvik::MainWindow window(port_name);
  window.show();
  QTimer::singleShot(0, &window, [&window] { window.StartUp(); });
  return QApplication::exec();
}
