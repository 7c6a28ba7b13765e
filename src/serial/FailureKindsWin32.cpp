// SPDX-License-Identifier: GPL-3.0-or-later
#include <windows.h>

#include "serial/FailureKinds.h"

namespace serial {
namespace {

// Errors of a port whose device has gone: a USB adapter pulled, a Bluetooth link lost.
bool DeviceGone(int code) {
  switch (static_cast<DWORD>(code)) {
    case ERROR_INVALID_HANDLE:
    case ERROR_BAD_COMMAND:
    case ERROR_GEN_FAILURE:
    case ERROR_OPERATION_ABORTED:
    case ERROR_DEVICE_NOT_CONNECTED:
    case ERROR_DEVICE_REMOVED:
      return true;
    default:
      return false;
  }
}

}  // namespace

FailureKind KindOfOpenError(int code) {
  switch (static_cast<DWORD>(code)) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
      return FailureKind::NotFound;
    // A COM port that another program holds answers "access denied": Windows opens
    // communications devices exclusively, so this is the busy port.
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
      return FailureKind::Busy;
    default:
      return FailureKind::Io;
  }
}

FailureKind KindOfIoError(int code) { return DeviceGone(code) ? FailureKind::Gone : FailureKind::Io; }

FailureKind KindOfSettingError(int code) {
  return DeviceGone(code) ? FailureKind::Gone : FailureKind::RefusedSetting;
}

}  // namespace serial
