#include "link/serial_port_list.h"

// clang-format off
#include <windows.h>
#include <initguid.h>
#include <devguid.h>
#include <setupapi.h>
// clang-format on

#include <string>
#include <vector>

#include "link/com_port_records.h"

namespace tarvik {
namespace {

std::string Utf8(const wchar_t* text) {
  const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (size <= 1) return {};
  std::string out(static_cast<std::size_t>(size), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), size, nullptr, nullptr);
  out.pop_back();  // the terminating zero
  return out;
}

std::string DeviceProperty(HDEVINFO devices, SP_DEVINFO_DATA& device, DWORD property) {
  wchar_t text[512] = {};
  if (!SetupDiGetDeviceRegistryPropertyW(devices, &device, property, nullptr,
                                         reinterpret_cast<BYTE*>(text), sizeof(text) - 2,
                                         nullptr)) {
    return {};
  }
  return Utf8(text);
}

// The PortName value of the device's own key: the name the port opens by.
std::string PortNameOf(HDEVINFO devices, SP_DEVINFO_DATA& device) {
  const HKEY key = SetupDiOpenDevRegKey(devices, &device, DICS_FLAG_GLOBAL, 0, DIREG_DEV, KEY_READ);
  if (key == INVALID_HANDLE_VALUE) return {};
  wchar_t name[64] = {};
  DWORD size = sizeof(name) - 2;
  DWORD type = 0;
  const LONG read =
      RegQueryValueExW(key, L"PortName", nullptr, &type, reinterpret_cast<BYTE*>(name), &size);
  RegCloseKey(key);
  return read == ERROR_SUCCESS && type == REG_SZ ? Utf8(name) : std::string();
}

// The present devices of the ports class, as the device manager shows them.
void AddDevices(std::vector<ComPortRecord>& records) {
  const HDEVINFO devices =
      SetupDiGetClassDevsW(&GUID_DEVCLASS_PORTS, nullptr, nullptr, DIGCF_PRESENT);
  if (devices == INVALID_HANDLE_VALUE) return;
  SP_DEVINFO_DATA device{};
  device.cbSize = sizeof(device);
  for (DWORD index = 0; SetupDiEnumDeviceInfo(devices, index, &device); ++index) {
    ComPortRecord record;
    record.port_name = PortNameOf(devices, device);
    record.friendly_name = DeviceProperty(devices, device, SPDRP_FRIENDLYNAME);
    record.maker = DeviceProperty(devices, device, SPDRP_MFG);
    wchar_t instance[512] = {};
    if (SetupDiGetDeviceInstanceIdW(devices, &device, instance, 511, nullptr))
      record.instance_id = Utf8(instance);
    // A device without an instance id would be taken for a bare name: it has one by rule.
    if (!record.instance_id.empty()) records.push_back(std::move(record));
  }
  SetupDiDestroyDeviceInfoList(devices);
}

// Every port a driver made, also those of no device the ports class has (Wine's mapped ports,
// some virtual port drivers): the values of HKLM\HARDWARE\DEVICEMAP\SERIALCOMM.
void AddSerialComm(std::vector<ComPortRecord>& records) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, L"HARDWARE\\DEVICEMAP\\SERIALCOMM", 0, KEY_READ, &key) !=
      ERROR_SUCCESS) {
    return;
  }
  for (DWORD index = 0;; ++index) {
    wchar_t value_name[256] = {};
    DWORD name_size = 255;
    wchar_t port[64] = {};
    DWORD port_size = sizeof(port) - 2;
    DWORD type = 0;
    const LONG read = RegEnumValueW(key, index, value_name, &name_size, nullptr, &type,
                                    reinterpret_cast<BYTE*>(port), &port_size);
    if (read == ERROR_NO_MORE_ITEMS) break;
    if (read == ERROR_SUCCESS && type == REG_SZ) records.push_back({Utf8(port), {}, {}, {}});
  }
  RegCloseKey(key);
}

}  // namespace

std::vector<SerialPortEntry> ListSerialPorts() {
  std::vector<ComPortRecord> records;
  AddDevices(records);
  AddSerialComm(records);
  return PortsOfRecords(records);
}

}  // namespace tarvik
