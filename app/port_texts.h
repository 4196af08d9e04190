#pragma once

#include <string>

#include "app/language.h"
#include "link/open_failure.h"
#include "link/serial_port_list.h"

// What the main window says about serial ports: why one could not be opened, and what each port
// of the port list is.
namespace tarvik::port_texts {

// Written after "Open Com Port fail" / "打开串口失败" on the status line.
inline constexpr Bilingual kNoSuchDevice{"：没有这个设备", ": no such device"};
inline constexpr Bilingual kPermissionDenied{"：没有权限，请把用户加入 dialout 组",
                                             ": no access, join the dialout group"};
inline constexpr Bilingual kBusy{"：串口被其他程序占用", ": busy, held by another program"};
inline constexpr Bilingual kLeftExclusive{
    "：已结束的程序把串口留在独占模式，重启串口另一端的程序即可释放",
    ": busy, left exclusive by a program that ended: restart the program at its other end"};
inline constexpr Bilingual kNotSerialPort{"：不是串口", ": not a serial port"};
// Before an adapter's serial number in the port list.
inline constexpr Bilingual kSerialNumber{"，序列号 ", ", serial number "};

// The status line after a failed open: the connect sequence's text and the cause, when known.
std::string OpenPortFailedText(OpenFailure cause, Language language);

// The adapter behind a port of the system, "FTDI FT232R USB UART, serial number A10K3YZ"; empty
// when the system knows nothing of it.
std::string PortDescription(const SerialPortEntry& port, Language language);

}  // namespace tarvik::port_texts
