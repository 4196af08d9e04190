/*
 * Shows the notification-area icon through a hidden window and runs that window's message loop
 * until it is destroyed. RunTray hands its Tray to the window at creation, and Procedure finds it
 * again for each later message. A timer polls the host's status and redraws the icon when the link
 * state changes, while clicks on the icon arrive as messages that open the menu or the panel. Exit
 * and an ended service both destroy the window, which removes the icon and stops the loop. A
 * second copy of the program reaches the first by posting a message to the same window.
 */
#include "programs/windows_tray/tray_window.h"

#include <windows.h>
// After windows.h, which the shell's headers assume.
#include <shellapi.h>

#include <cstring>
#include <vector>

#include "programs/windows_tray/panel_address.h"
#include "programs/windows_tray/run_entry.h"
#include "programs/windows_tray/tray_look.h"
#include "programs/windows_tray/tray_menu.h"

namespace tarvik::tray {
namespace {

constexpr UINT kIconMessage = WM_APP + 1;
// Posted from another process, so both copies must agree on this number.
constexpr UINT kOpenPanelMessage = WM_APP + 2;
constexpr UINT kIconId = 1;
constexpr UINT_PTR kLookTimer = 1;
// How often the icon looks at the link: a lost link shows within a second.
constexpr UINT kLookEveryMs = 1000;
// Above zero because TrackPopupMenu returns 0 when nothing is chosen. An item's id is this plus
// its Command's value, so kCopyToken is 102.
constexpr UINT kFirstCommandId = 100;

std::wstring Wide(const std::string& text) {
  // The conversion call treats a length of zero as an error, so empty text never reaches it.
  if (text.empty()) return {};
  // The first call only measures and the second fills. With an explicit length no terminator is
  // counted, so `size` is exactly the text's length.
  const int size = MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), nullptr, 0);
  std::wstring wide(size, L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), int(text.size()), wide.data(), size);
  return wide;
}

std::string Narrow(const std::wstring& wide) {
  if (wide.empty()) return {};
  const int size =
      WideCharToMultiByte(CP_UTF8, 0, wide.data(), int(wide.size()), nullptr, 0, nullptr, nullptr);
  std::string text(size, '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), int(wide.size()), text.data(), size, nullptr,
                      nullptr);
  return text;
}

// Copies `text` into a fixed array of the notification data, cut to fit.
template <std::size_t N>
void CopyInto(wchar_t (&field)[N], const std::string& text) {
  const std::wstring wide = Wide(text);
  // One place is kept for the terminator: a field of 128 takes at most 127 UTF-16 units.
  const std::size_t count = std::min(wide.size(), N - 1);
  std::memcpy(field, wide.data(), count * sizeof(wchar_t));
  field[count] = L'\0';
}

// A filled disc of `colour` on a transparent ground, at the size of the notification area.
HICON DiscIcon(Colour colour) {
  const int size = GetSystemMetrics(SM_CXSMICON);
  // The V5 header can state an alpha mask, which the clear ground around the disc depends on.
  BITMAPV5HEADER header{};
  header.bV5Size = sizeof header;
  header.bV5Width = size;
  header.bV5Height = -size;  // top-down
  header.bV5Planes = 1;
  header.bV5BitCount = 32;
  header.bV5Compression = BI_BITFIELDS;
  header.bV5RedMask = 0x00ff0000;
  header.bV5GreenMask = 0x0000ff00;
  header.bV5BlueMask = 0x000000ff;
  header.bV5AlphaMask = 0xff000000;
  void* bits = nullptr;
  HDC screen = GetDC(nullptr);
  HBITMAP colour_bitmap = CreateDIBSection(screen, reinterpret_cast<BITMAPINFO*>(&header),
                                           DIB_RGB_COLORS, &bits, nullptr, 0);
  ReleaseDC(nullptr, screen);
  auto* pixels = static_cast<DWORD*>(bits);
  // At 16 pixels the centre is 7.5 and the radius 7. In row 7, x = 0 gives 56.5 against 49 and
  // stays clear, while x = 1 gives 42.5 and is filled.
  const double centre = (size - 1) / 2.0, radius = size / 2.0 - 1;
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      const double dx = x - centre, dy = y - centre;
      const bool inside = dx * dx + dy * dy <= radius * radius;
      // Premultiplied: the disc opaque, the ground clear.
      pixels[y * size + x] =
          inside ? 0xff000000 | (DWORD(colour.red) << 16) | (DWORD(colour.green) << 8) | colour.blue
                 : 0;
    }
  }
  HBITMAP mask = CreateBitmap(size, size, 1, 1, nullptr);
  ICONINFO info{TRUE, 0, 0, mask, colour_bitmap};
  HICON icon = CreateIconIndirect(&info);
  // CreateIconIndirect copies both bitmaps, so they are released here; the icon itself belongs to
  // the caller, and Tray destroys it.
  DeleteObject(mask);
  DeleteObject(colour_bitmap);
  return icon;
}

std::string ReadRunEntry() {
  wchar_t value[2048];
  // Counted in bytes, not characters. A value that is missing, of another type or too long for the
  // buffer reads as empty.
  DWORD size = sizeof value;
  if (RegGetValueW(HKEY_CURRENT_USER, Wide(std::string(kRunKey)).c_str(),
                   Wide(std::string(kRunValueName)).c_str(), RRF_RT_REG_SZ, nullptr, value,
                   &size) != ERROR_SUCCESS)
    return {};
  return Narrow(value);
}

// No command means the value is deleted, which turns the automatic start off. Failures are not
// reported; the next menu shows what the registry really holds, since it reads the entry again.
void WriteRunEntry(const std::optional<std::string>& command) {
  HKEY key = nullptr;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, Wide(std::string(kRunKey)).c_str(), 0, nullptr, 0,
                      KEY_SET_VALUE, nullptr, &key, nullptr) != ERROR_SUCCESS)
    return;
  const std::wstring name = Wide(std::string(kRunValueName));
  if (command) {
    // The size passed below is in bytes and includes the terminator: a command of 10 characters is
    // written as 22 bytes.
    const std::wstring value = Wide(*command);
    RegSetValueExW(key, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                   DWORD((value.size() + 1) * sizeof(wchar_t)));
  } else {
    RegDeleteValueW(key, name.c_str());
  }
  RegCloseKey(key);
}

void CopyToClipboard(HWND window, const std::string& text) {
  const std::wstring wide = Wide(text);
  if (!OpenClipboard(window)) return;
  // Also makes `window` the clipboard's owner, so it has to come before SetClipboardData.
  EmptyClipboard();
  const std::size_t bytes = (wide.size() + 1) * sizeof(wchar_t);
  if (HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes)) {
    std::memcpy(GlobalLock(memory), wide.c_str(), bytes);
    GlobalUnlock(memory);
    // The clipboard owns the memory once it has taken it.
    if (!SetClipboardData(CF_UNICODETEXT, memory)) GlobalFree(memory);
  }
  CloseClipboard();
}

// The window keeps a bare pointer to this object, and the object keeps references to the host and
// the start data, so all of them must outlive the window.
class Tray {
 public:
  // The icons are drawn once, one per state, and picked by the state's number from then on.
  Tray(TrayHost& host, const TrayStart& start) : host_(host), start_(start) {
    for (const LinkState state :
         {LinkState::kNotConnected, LinkState::kConnected, LinkState::kLinkLost})
      icons_[int(state)] = DiscIcon(LookOf(state, start.language).colour);
  }
  ~Tray() {
    for (HICON icon : icons_)
      DestroyIcon(icon);
  }

  static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM w, LPARAM l) {
    // WM_NCCREATE carries the pointer given to CreateWindowExW. Messages that come before it find
    // no Tray and get the default handling.
    if (message == WM_NCCREATE) {
      auto* self = static_cast<Tray*>(reinterpret_cast<CREATESTRUCTW*>(l)->lpCreateParams);
      SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
      // Set here because WM_CREATE already needs it, and that arrives before CreateWindowExW
      // returns.
      self->window_ = window;
    }
    auto* self = reinterpret_cast<Tray*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    return self ? self->Handle(message, w, l) : DefWindowProcW(window, message, w, l);
  }

 private:
  LRESULT Handle(UINT message, WPARAM w, LPARAM l) {
    // The number is given out by the system at run time, so it cannot be a case label below.
    if (message == taskbar_created_) {
      // The shell started again (Explorer restarted): it has forgotten the icon.
      AddIcon();
      return 0;
    }
    switch (message) {
      case WM_CREATE:
        // The icon starts as not connected; the first look at the host comes with the first timer
        // tick, a second later.
        AddIcon();
        SetTimer(window_, kLookTimer, kLookEveryMs, nullptr);
        return 0;
      case WM_TIMER:
        LookAgain();
        return 0;
      // A zero `w` means the session goes on after all, so the service is left running.
      case WM_ENDSESSION:
        // Windows ends the process once this returns: the service ends first, the line closed.
        if (w) host_.End();
        return 0;
      case kIconMessage:
        if (LOWORD(l) == WM_RBUTTONUP || LOWORD(l) == WM_CONTEXTMENU) ShowMenu();
        if (LOWORD(l) == WM_LBUTTONDBLCLK) OpenPanel();
        return 0;
      case kOpenPanelMessage:
        OpenPanel();
        return 0;
      case WM_DESTROY: {
        KillTimer(window_, kLookTimer);
        // The shell finds the icon by window and id alone, so no field flags are needed to delete
        // it.
        NOTIFYICONDATAW data = Data(0);
        Shell_NotifyIconW(NIM_DELETE, &data);
        PostQuitMessage(0);
        return 0;
      }
    }
    return DefWindowProcW(window_, message, w, l);
  }

  // Window and id together name the icon to the shell and must be the same in every call; `flags`
  // tells which other fields are to be read.
  NOTIFYICONDATAW Data(UINT flags) const {
    NOTIFYICONDATAW data{};
    data.cbSize = sizeof data;
    data.hWnd = window_;
    data.uID = kIconId;
    data.uFlags = flags;
    return data;
  }

  void AddIcon() {
    NOTIFYICONDATAW data = Data(NIF_MESSAGE | NIF_ICON | NIF_TIP);
    data.uCallbackMessage = kIconMessage;
    // Uses the current state, so an icon added again after a shell restart keeps its colour.
    const Look look = LookOf(state_, start_.language);
    data.hIcon = icons_[int(state_)];
    CopyInto(data.szTip, look.tooltip);
    Shell_NotifyIconW(NIM_ADD, &data);
  }

  void LookAgain() {
    status_ = host_.CurrentStatus();
    if (status_.ended) {
      DestroyWindow(window_);
      return;
    }
    const LinkState now = NextLinkState(state_, status_.link_up, status_.link_wanted);
    // Without this the shell would be called at each tick even though nothing changed.
    if (now == state_) return;
    const LinkState before = state_;
    state_ = now;
    NOTIFYICONDATAW data = Data(NIF_ICON | NIF_TIP);
    data.hIcon = icons_[int(now)];
    CopyInto(data.szTip, LookOf(now, start_.language).tooltip);
    if (const auto balloon = BalloonFor(before, now, start_.language)) {
      // The shell reads the balloon's fields only with this flag, so a change without a balloon
      // just swaps icon and tip.
      data.uFlags |= NIF_INFO;
      data.dwInfoFlags = balloon->warning ? NIIF_WARNING : NIIF_INFO;
      CopyInto(data.szInfoTitle, balloon->title);
      CopyInto(data.szInfo, balloon->text);
    }
    Shell_NotifyIconW(NIM_MODIFY, &data);
  }

  void ShowMenu() {
    // Read afresh, as the last timer look may be up to a second old.
    status_ = host_.CurrentStatus();
    const MenuFacts facts{start_.language, state_,
                          ListeningOn(status_.listen_address, status_.http_port),
                          !host_.Token().empty(), RunEntryStarts(ReadRunEntry(), start_.program)};
    const std::vector<MenuItem> items = MenuOf(facts);
    HMENU menu = CreatePopupMenu();
    for (std::size_t i = 0; i < items.size(); ++i) {
      const MenuItem& item = items[i];
      if (!item.command) {
        AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
        continue;
      }
      const UINT flags =
          MF_STRING | (item.checked ? MF_CHECKED : 0) | (item.enabled ? 0 : MF_GRAYED);
      AppendMenuW(menu, flags, kFirstCommandId + int(*item.command), Wide(item.text).c_str());
    }
    SetMenuDefaultItem(menu, kFirstCommandId + int(Command::kOpenPanel), FALSE);
    POINT at;
    GetCursorPos(&at);
    // Without the foreground the menu would stay open after a click elsewhere.
    SetForegroundWindow(window_);
    // TPM_RETURNCMD hands the choice back here instead of sending WM_COMMAND. Timer messages are
    // still handled while the menu is open, so `status_` may change meanwhile; `facts` keeps what
    // the user saw.
    const UINT chosen = TrackPopupMenu(menu, TPM_RETURNCMD | TPM_RIGHTBUTTON | TPM_NONOTIFY, at.x,
                                       at.y, 0, window_, nullptr);
    // The customary empty message after a notification icon's menu, without which the next one may
    // close at once.
    PostMessageW(window_, WM_NULL, 0, 0);
    DestroyMenu(menu);
    // A dismissed menu gives 0 and does nothing; 103 becomes kStartWithWindows.
    if (chosen >= kFirstCommandId) Do(Command(chosen - kFirstCommandId), facts);
  }

  // The two toggles ask for the opposite of what the menu showed, not of what holds by now.
  void Do(Command command, const MenuFacts& facts) {
    switch (command) {
      case Command::kOpenPanel:
        OpenPanel();
        break;
      case Command::kRemote:
        host_.SetRemote(facts.listening_on.empty());
        break;
      case Command::kCopyToken:
        CopyToClipboard(window_, host_.Token());
        break;
      case Command::kStartWithWindows:
        WriteRunEntry(facts.starts_with_windows
                          ? std::nullopt
                          : std::optional(RunEntryCommand(start_.program, start_.settings_given)));
        break;
      case Command::kExit:
        // Only the window goes here; the service is ended by RunTray's caller after the loop.
        DestroyWindow(window_);
        break;
    }
  }

  void OpenPanel() {
    status_ = host_.CurrentStatus();
    // A double click and a second copy's message come here without passing the greyed menu item,
    // so the port is checked again.
    if (status_.http_port == 0) return;
    const std::string url = PanelUrl(status_.listen_address, status_.http_port, host_.Token());
    ShellExecuteW(nullptr, L"open", Wide(url).c_str(), nullptr, nullptr, SW_SHOWNORMAL);
  }

  TrayHost& host_;
  const TrayStart& start_;
  HWND window_ = nullptr;
  // One place for each LinkState, indexed by its value.
  HICON icons_[3] = {};
  const UINT taskbar_created_ = RegisterWindowMessageW(L"TaskbarCreated");
  LinkState state_ = LinkState::kNotConnected;
  TrayHost::Status status_;
};

}  // namespace

int RunTray(TrayHost& host, const TrayStart& start) {
  // Declared before the window is made, so that it is there for the messages sent during creation.
  Tray tray(host, start);
  WNDCLASSEXW type{};
  type.cbSize = sizeof type;
  type.lpfnWndProc = Tray::Procedure;
  type.hInstance = GetModuleHandleW(nullptr);
  type.lpszClassName = kWindowClass;
  if (!RegisterClassExW(&type)) return 1;
  // A hidden top-level window, not a message-only one: the shell's TaskbarCreated broadcast and a
  // second copy's FindWindow reach only top-level windows.
  if (!CreateWindowExW(0, kWindowClass, L"Tarvik Control", WS_OVERLAPPED, 0, 0, 0, 0, nullptr,
                       nullptr, type.hInstance, &tray))
    return 1;
  MSG message;
  // GetMessageW returns 0 for WM_QUIT and -1 on an error; both end the loop.
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  return 0;
}

bool OpenPanelOfRunningCopy() {
  HWND first = FindWindowW(kWindowClass, nullptr);
  if (!first) return false;
  // The first copy opens the browser: Windows gives the foreground to the program the user just
  // started, which may hand it on.
  DWORD process = 0;
  GetWindowThreadProcessId(first, &process);
  AllowSetForegroundWindow(process);
  // Posted, not sent, so this copy does not wait; true means the message was queued, not that the
  // panel opened. The foreground right is granted first, since the other copy may act at once.
  return PostMessageW(first, kOpenPanelMessage, 0, 0) != 0;
}

}  // namespace tarvik::tray
