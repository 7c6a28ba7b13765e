// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once
// The OS's error codes in the program's terms, one table per system: errno on POSIX,
// GetLastError() on Windows. A driver that knows more from the context (a file that
// answers no serial call) says so itself.
#include "serial/SerialDriver.h"

namespace serial {

// A failed open of a device.
FailureKind KindOfOpenError(int code);
// A failed read or write on an open device.
FailureKind KindOfIoError(int code);
// A failed reading or setting of the line or the time-outs.
FailureKind KindOfSettingError(int code);

}  // namespace serial
