#pragma once

namespace tarvik {

// Why a port could not be opened, in the terms an operator can act on.
enum class OpenFailure {
  kNone,              // opened
  kNoSuchDevice,      // nothing answers to the name: wrong name, adapter unplugged, no UART
  kPermissionDenied,  // the user may not use the device (on Debian: not in the `dialout` group)
  kBusy,              // another program holds the port
  // A program that ended left a pseudo-terminal's exclusive mode on, which this user cannot clear:
  // the program at its other end frees it when it restarts.
  kLeftExclusive,
  kNotSerialPort,  // a folder, a file, a pipe or a device that is no terminal
  kOther,
};

// The cause behind an errno value of the open or of the calls that take the line for itself.
OpenFailure OpenFailureOf(int error);

}  // namespace tarvik
