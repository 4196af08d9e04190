#include "link/open_failure.h"

#include <cerrno>

namespace tarvik {

OpenFailure OpenFailureOf(int error) {
  switch (error) {
    case 0:
      return OpenFailure::kNone;
    case ENOENT:
    case ENOTDIR:
    case ENODEV:
    case ENXIO:
    // An 8250 port the kernel reserves without a UART behind it fails its open so.
    case EIO:
      return OpenFailure::kNoSuchDevice;
    case EACCES:
    case EPERM:
      return OpenFailure::kPermissionDenied;
    case EBUSY:
    // flock's answer when another program holds the lock.
    case EWOULDBLOCK:
      return OpenFailure::kBusy;
    case EISDIR:
    case ENOTTY:
      return OpenFailure::kNotSerialPort;
    default:
      return OpenFailure::kOther;
  }
}

}  // namespace tarvik
