#include "link/serial_port_list.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <fstream>
#include <limits>
#include <optional>
#include <vector>

namespace tarvik {
namespace {

namespace fs = std::filesystem;

bool IsDigit(char c) {
  return std::isdigit(static_cast<unsigned char>(c)) != 0;
}

}  // namespace

bool NaturalLess(std::string_view a, std::string_view b) {
  std::size_t i = 0;
  std::size_t j = 0;
  while (i < a.size() && j < b.size()) {
    if (IsDigit(a[i]) && IsDigit(b[j])) {
      const std::size_t a_end = a.find_first_not_of("0123456789", i);
      const std::size_t b_end = b.find_first_not_of("0123456789", j);
      std::string_view a_run = a.substr(i, a_end - i);
      std::string_view b_run = b.substr(j, b_end - j);
      a_run.remove_prefix(std::min(a_run.find_first_not_of('0'), a_run.size()));
      b_run.remove_prefix(std::min(b_run.find_first_not_of('0'), b_run.size()));
      if (a_run.size() != b_run.size()) return a_run.size() < b_run.size();
      if (a_run != b_run) return a_run < b_run;
      i = std::min(a_end, a.size());
      j = std::min(b_end, b.size());
    } else {
      if (a[i] != b[j]) return a[i] < b[j];
      ++i;
      ++j;
    }
  }
  return a.size() - i < b.size() - j;
}

namespace {

// Entry names of a folder in natural order; none when it cannot be read.
std::vector<std::string> SortedNames(const fs::path& folder) {
  std::vector<std::string> names;
  std::error_code error;
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    names.push_back(it->path().filename().string());
  }
  std::sort(names.begin(), names.end(),
            [](const std::string& a, const std::string& b) { return NaturalLess(a, b); });
  return names;
}

bool IsCharacterDevice(const fs::path& path) {
  std::error_code error;
  return fs::is_character_file(path, error);
}

// The kernel keeps a tty entry for every port the serial core reserves (the 8250 driver alone
// reserves 32); one whose UART type is 0 has no chip behind it and fails every transfer.
bool HasUart(const fs::path& tty_entry) {
  std::ifstream type_file(tty_entry / "type");
  if (!type_file) return true;  // not a serial-core port (USB adapter, modem)
  int type = 0;
  return static_cast<bool>(type_file >> type) && type != 0;
}

struct Found {
  fs::path device;
  std::string by_id_name;  // the /dev/serial/by-id link that named it, if one did
};

// The by-id links name the device, relative to their folder, as udev made them.
void AddById(const fs::path& dev_root, std::vector<Found>& found) {
  const fs::path folder = dev_root / "serial" / "by-id";
  for (const std::string& name : SortedNames(folder)) {
    std::error_code error;
    const fs::path target = fs::read_symlink(folder / name, error);
    if (error) continue;
    const fs::path device = (folder / target).lexically_normal();
    if (IsCharacterDevice(device)) found.push_back({device, name});
  }
}

// Virtual terminals, pseudo-terminals and the console have no `device` link: no line behind them.
void AddTtyClass(const fs::path& dev_root, const fs::path& sys_root, std::vector<Found>& found) {
  const fs::path folder = sys_root / "class" / "tty";
  for (const std::string& name : SortedNames(folder)) {
    const fs::path entry = folder / name;
    std::error_code error;
    if (!fs::exists(entry / "device", error) || !HasUart(entry)) continue;
    const fs::path device = dev_root / name;
    if (IsCharacterDevice(device)) found.push_back({device, {}});
  }
}

// The first line of a sysfs attribute, without trailing spaces; empty when there is none.
std::string ReadAttribute(const fs::path& file) {
  std::ifstream in(file);
  std::string line;
  std::getline(in, line);
  line.erase(line.find_last_not_of(" \t\r") + 1);
  return line;
}

// The USB device a tty hangs from is a few folders up from it (the port, then the interface):
// the first folder up the tree that has a vendor id.
std::optional<fs::path> UsbDeviceOf(const fs::path& sys_root, const std::string& tty_name) {
  std::error_code error;
  fs::path folder = fs::canonical(sys_root / "class" / "tty" / tty_name / "device", error);
  if (error) return std::nullopt;
  constexpr int kLevels = 4;
  for (int level = 0; level < kLevels && folder.has_relative_path(); ++level) {
    if (fs::exists(folder / "idVendor", error)) return folder;
    folder = folder.parent_path();
  }
  return std::nullopt;
}

// "usb-FTDI_FT232R_USB_UART_A10K3YZ-if00-port0" gives "FTDI FT232R USB UART A10K3YZ": udev
// joins maker, model and serial number with underscores, so they cannot be told apart again.
std::string ModelFromById(std::string name) {
  const std::size_t bus_end = name.find('-');
  if (bus_end != std::string::npos) name.erase(0, bus_end + 1);
  const std::size_t interface = name.rfind("-if");
  if (interface != std::string::npos) name.erase(interface);
  std::replace(name.begin(), name.end(), '_', ' ');
  return name;
}

SerialPortEntry Describe(const fs::path& device, const std::string& by_id_name,
                         const fs::path& sys_root) {
  SerialPortEntry entry;
  entry.path = device.string();
  if (const auto usb = UsbDeviceOf(sys_root, device.filename().string())) {
    entry.maker = ReadAttribute(*usb / "manufacturer");
    entry.model = ReadAttribute(*usb / "product");
    entry.serial_number = ReadAttribute(*usb / "serial");
    if (entry.maker.empty() && entry.model.empty()) {
      entry.model =
          "USB " + ReadAttribute(*usb / "idVendor") + ":" + ReadAttribute(*usb / "idProduct");
    }
  }
  if (entry.maker.empty() && entry.model.empty() && !by_id_name.empty()) {
    entry.model = ModelFromById(by_id_name);
  }
  return entry;
}

}  // namespace

std::string SerialDevicePath(std::string_view name) {
  if (name.find('/') != std::string_view::npos) return std::string(name);
  constexpr std::string_view kPrefix = "COM";
  if (!name.starts_with(kPrefix)) return {};
  const std::string_view digits = name.substr(kPrefix.size());
  unsigned number = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
  if (error != std::errc{} || end != digits.data() + digits.size() || digits.front() == '0') {
    return {};
  }
  return "/dev/ttyS" + std::to_string(number - 1);
}

std::string ComPortName(const fs::path& device, const fs::path& dev_root) {
  // A Windows port is listed by its name.
  const std::string whole = device.string();
  if (whole.find('/') == std::string::npos && !SerialDevicePath(whole).empty()) return whole;
  constexpr std::string_view kPrefix = "ttyS";
  if (device.parent_path() != dev_root) return {};
  const std::string name = device.filename().string();
  if (!name.starts_with(kPrefix)) return {};
  const std::string_view digits = std::string_view(name).substr(kPrefix.size());
  unsigned number = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
  // "ttyS01" is no name SerialDevicePath gives, nor a number one past the largest.
  if (error != std::errc{} || end != digits.data() + digits.size() ||
      (digits.size() > 1 && digits.front() == '0') ||
      number == std::numeric_limits<unsigned>::max()) {
    return {};
  }
  return "COM" + std::to_string(number + 1);
}

std::vector<SerialPortEntry> ListSerialPortsIn(const fs::path& dev_root, const fs::path& sys_root) {
  std::vector<Found> found;
  AddById(dev_root, found);
  AddTtyClass(dev_root, sys_root, found);
  const auto by_id_name = [&found](const fs::path& device) {
    for (const Found& port : found) {
      if (port.device == device && !port.by_id_name.empty()) return port.by_id_name;
    }
    return std::string();
  };
  std::vector<SerialPortEntry> ports;
  for (auto it = found.begin(); it != found.end(); ++it) {
    const auto same_device = [&it](const Found& other) { return other.device == it->device; };
    if (std::any_of(it + 1, found.end(), same_device)) continue;
    ports.push_back(Describe(it->device, by_id_name(it->device), sys_root));
  }
  return ports;
}

std::string FindSerialPort(const std::vector<SerialPortEntry>& ports) {
  return ports.empty() ? std::string() : ports.back().path;
}

}  // namespace tarvik
