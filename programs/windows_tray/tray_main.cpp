#include <windows.h>
// After windows.h, which the shell's headers assume.
#include <shellapi.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "app/command_line.h"
#include "app/settings_file.h"
#include "platform/system_clock.h"
#include "programs/headless/run_service.h"
#include "programs/windows_tray/service_host.h"
#include "programs/windows_tray/tray_options.h"
#include "programs/windows_tray/tray_window.h"

// tarvik-control.exe: the service of the program without a window, with an icon in the
// notification area, one copy per user session. Without --console it writes its log beside the
// settings file: a program started from the Start menu has no standard error.
namespace {

// A log that outgrows this starts afresh, the one before kept beside it.
constexpr std::uintmax_t kLogLimit = 1 << 20;

std::string Utf8(const wchar_t* wide) {
  const int size = WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
  std::string text(size > 0 ? size - 1 : 0, '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide, -1, text.data(), size, nullptr, nullptr);
  return text;
}

// The arguments as the user typed them, whatever the system's code page: UTF-8 from here on.
std::vector<std::string> Arguments() {
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  std::vector<std::string> arguments;
  for (int i = 1; i < count; ++i)
    arguments.push_back(Utf8(wide[i]));
  LocalFree(wide);
  return arguments;
}

// Standard output as given when it leads to a file or a pipe (`tarvik-control.exe --console >
// trace.txt`), else the console the program was started from, else a new one when `or_new`;
// false for none.
bool ToConsole(bool or_new) {
  const HANDLE given = GetStdHandle(STD_OUTPUT_HANDLE);
  if (given != nullptr && given != INVALID_HANDLE_VALUE && GetFileType(given) != FILE_TYPE_UNKNOWN)
    return true;
  if (!AttachConsole(ATTACH_PARENT_PROCESS) && !(or_new && AllocConsole())) return false;
  std::freopen("CONOUT$", "w", stdout);
  std::freopen("CONOUT$", "w", stderr);
  return true;
}

void ToLogFile(const std::filesystem::path& settings_file) {
  const std::filesystem::path log = tarvik::tray::LogFileBeside(settings_file);
  std::error_code ignored;
  std::filesystem::create_directories(log.parent_path(), ignored);
  if (std::filesystem::file_size(log, ignored) > kLogLimit && !ignored) {
    // The system's rename does not replace a file: the old one goes first.
    const std::filesystem::path old = std::filesystem::path(log).replace_extension(".old.log");
    std::filesystem::remove(old, ignored);
    std::filesystem::rename(log, old, ignored);
  }
  std::freopen("NUL", "w", stdout);
  if (!_wfreopen(log.c_str(), L"a", stderr)) std::freopen("NUL", "w", stderr);
  // Each line reaches the file as it is written, as a terminal would show it.
  std::setvbuf(stderr, nullptr, _IONBF, 0);
}

tarvik::Language UserLanguage() {
  return PRIMARYLANGID(GetUserDefaultUILanguage()) == LANG_CHINESE ? tarvik::Language::Chinese
                                                                   : tarvik::Language::English;
}

std::string ThisProgram() {
  wchar_t path[MAX_PATH * 4];
  const DWORD length = GetModuleFileNameW(nullptr, path, DWORD(std::size(path)));
  return length > 0 && length < std::size(path) ? Utf8(path) : std::string();
}

}  // namespace

int main() {
  const std::vector<std::string> arguments = Arguments();
  const tarvik::tray::TrayOptions options =
      tarvik::tray::ParseTrayOptions({arguments.begin(), arguments.end()});
  const tarvik::CommandLine line = tarvik::ParseCommandLine(options.service_arguments);
  const tarvik::SettingsFileChoice settings =
      tarvik::ChooseSettingsFile(line.settings_file, tarvik::UserFoldersOfThisProcess());
  tarvik::SystemClock clock;
  // --help, --version and a wrong line answer on the console of a command prompt, and start
  // nothing.
  if (line.action != tarvik::CommandLine::Action::kRun) {
    ToConsole(options.console);
    return tarvik::RunService(options.service_arguments, TARVIK_VERSION, clock, {});
  }
  if (!options.console || !ToConsole(true)) ToLogFile(settings.path);

  // One copy per session: the port is one program's, and a second icon would only confuse. The
  // system closes the mutex with the process, however it ends.
  CreateMutexW(nullptr, FALSE, L"Local\\TarvikControl.Program");
  if (GetLastError() == ERROR_ALREADY_EXISTS) {
    // The first copy may be starting still: its window comes within moments.
    for (int attempt = 0; attempt < 50; ++attempt) {
      if (tarvik::tray::OpenPanelOfRunningCopy()) return 0;
      Sleep(100);
    }
    std::fprintf(stderr, "tarvik-control: another copy runs, and its icon did not answer\n");
    return 1;
  }

  tarvik::tray::ServiceHost host(options.service_arguments, TARVIK_VERSION, settings.path, clock);
  const tarvik::tray::TrayStart start{UserLanguage(), ThisProgram(), line.settings_file};
  const int tray_status = tarvik::tray::RunTray(host, start);
  host.End();
  return tray_status != 0 ? tray_status : host.ExitStatus();
}
