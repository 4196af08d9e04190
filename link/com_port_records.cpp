#include "link/com_port_records.h"

#include <algorithm>
#include <cctype>
#include <string_view>

namespace tarvik {
namespace {

std::string Upper(std::string_view text) {
  std::string upper(text);
  for (char& c : upper)
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return upper;
}

bool IsComName(std::string_view name) {
  return name.size() > 3 && Upper(name.substr(0, 3)) == "COM" &&
         std::all_of(name.begin() + 3, name.end(),
                     [](char c) { return std::isdigit(static_cast<unsigned char>(c)) != 0; });
}

std::vector<std::string_view> Split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  while (true) {
    const std::size_t at = text.find(separator);
    parts.push_back(text.substr(0, at));
    if (at == std::string_view::npos) return parts;
    text.remove_prefix(at + 1);
  }
}

// "VID_0403&PID_6001&MI_00" or "VID_0403+PID_6001+A10K3YZA": the four hex digits after `key`.
std::string IdAfter(std::string_view hardware, std::string_view key) {
  const std::size_t at = Upper(hardware).find(key);
  if (at == std::string_view::npos || hardware.size() < at + key.size() + 4) return {};
  return std::string(hardware.substr(at + key.size(), 4));
}

struct UsbIdentity {
  std::string vendor;  // "0403", empty when the port is no USB adapter
  std::string product;
  std::string serial_number;
};

// The instance id's second part names the USB ids; the serial number is the FTDI bus's third
// "+" field, or the USB device's last part unless Windows made that one up (it has '&' in it).
UsbIdentity UsbIdentityOf(std::string_view instance_id) {
  const std::vector<std::string_view> parts = Split(instance_id, '\\');
  if (parts.size() < 2) return {};
  UsbIdentity usb{Upper(IdAfter(parts[1], "VID_")), Upper(IdAfter(parts[1], "PID_")), {}};
  if (usb.vendor.empty()) return {};
  const std::vector<std::string_view> fields = Split(parts[1], '+');
  if (fields.size() >= 3) {
    usb.serial_number = fields[2];
  } else if (parts.size() >= 3 && parts[2].find('&') == std::string_view::npos) {
    usb.serial_number = parts[2];
  }
  return usb;
}

std::string ModelOf(const ComPortRecord& record) {
  std::string model = record.friendly_name;
  const std::string suffix = " (" + record.port_name + ")";
  if (model.size() >= suffix.size() &&
      Upper(model.substr(model.size() - suffix.size())) == Upper(suffix)) {
    model.erase(model.size() - suffix.size());
  }
  return model;
}

SerialPortEntry EntryOf(const ComPortRecord& record) {
  SerialPortEntry entry;
  entry.path = Upper(record.port_name);
  entry.model = ModelOf(record);
  // "(Standard port types)", and Microsoft for its own USB driver, name no maker of the adapter.
  if (!record.maker.starts_with('(') && record.maker != "Microsoft") entry.maker = record.maker;
  const UsbIdentity usb = UsbIdentityOf(record.instance_id);
  if (!usb.vendor.empty()) {
    entry.serial_number = usb.serial_number;
    if (entry.maker.empty()) entry.model = "USB " + usb.vendor + ":" + usb.product;
  }
  return entry;
}

}  // namespace

std::vector<SerialPortEntry> PortsOfRecords(const std::vector<ComPortRecord>& records) {
  std::vector<SerialPortEntry> ports;
  // The device records first: they know more of a port than SERIALCOMM's name.
  for (const bool device : {true, false}) {
    for (const ComPortRecord& record : records) {
      if (record.instance_id.empty() == device || !IsComName(record.port_name)) continue;
      const std::string name = Upper(record.port_name);
      const auto same = [&name](const SerialPortEntry& port) { return port.path == name; };
      if (std::none_of(ports.begin(), ports.end(), same)) ports.push_back(EntryOf(record));
    }
  }
  std::stable_sort(ports.begin(), ports.end(),
                   [](const SerialPortEntry& a, const SerialPortEntry& b) {
                     return NaturalLess(a.path, b.path);
                   });
  return ports;
}

}  // namespace tarvik
