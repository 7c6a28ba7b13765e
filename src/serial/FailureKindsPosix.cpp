// SPDX-License-Identifier: GPL-3.0-or-later
#include <cerrno>

#include "serial/FailureKinds.h"

namespace serial {
namespace {

// Errors of a device that has gone: a USB adapter pulled, a tty hung up.
bool DeviceGone(int code) {
  return code == EIO || code == ENXIO || code == ENODEV || code == EBADF || code == EPIPE;
}

}  // namespace

FailureKind KindOfOpenError(int code) {
  switch (code) {
    case ENOENT:
    case ENXIO:
    case ENODEV:
      return FailureKind::NotFound;
    case EBUSY:
    case EWOULDBLOCK:  // flock: another open description holds the lock
      return FailureKind::Busy;
    case EACCES:
    case EPERM:
      return FailureKind::AccessDenied;
    case ENOTTY:
    case EISDIR:
      return FailureKind::NotSerial;
    default:
      return FailureKind::Io;
  }
}

FailureKind KindOfIoError(int code) { return DeviceGone(code) ? FailureKind::Gone : FailureKind::Io; }

FailureKind KindOfSettingError(int code) {
  if (DeviceGone(code)) return FailureKind::Gone;
  return code == ENOTTY ? FailureKind::NotSerial : FailureKind::RefusedSetting;
}

}  // namespace serial
