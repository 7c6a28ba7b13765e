// SPDX-License-Identifier: GPL-3.0-or-later
// GetLastError() codes in the program's terms: the command line's advice must fire on
// Windows as it does on Linux, whatever words the system has for them.
#include <gtest/gtest.h>

#include "serial/FailureKinds.h"

namespace {

using serial::FailureKind;

TEST(FailureKindsWin32, EachCodeHasItsKindForEachCall) {
  const struct {
    int code;
    const char* name;
    FailureKind open;
    FailureKind io;
  } cases[] = {
      {2, "ERROR_FILE_NOT_FOUND", FailureKind::NotFound, FailureKind::Io},
      {3, "ERROR_PATH_NOT_FOUND", FailureKind::NotFound, FailureKind::Io},
      {123, "ERROR_INVALID_NAME", FailureKind::NotFound, FailureKind::Io},
      {5, "ERROR_ACCESS_DENIED: another program has the port", FailureKind::Busy, FailureKind::Io},
      {32, "ERROR_SHARING_VIOLATION", FailureKind::Busy, FailureKind::Io},
      {22, "ERROR_BAD_COMMAND", FailureKind::Io, FailureKind::Gone},
      {31, "ERROR_GEN_FAILURE", FailureKind::Io, FailureKind::Gone},
      {995, "ERROR_OPERATION_ABORTED", FailureKind::Io, FailureKind::Gone},
      {1167, "ERROR_DEVICE_NOT_CONNECTED", FailureKind::Io, FailureKind::Gone},
      {87, "ERROR_INVALID_PARAMETER", FailureKind::Io, FailureKind::Io},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(serial::KindOfOpenError(c.code), c.open);
    EXPECT_EQ(serial::KindOfIoError(c.code), c.io);
  }
  EXPECT_EQ(serial::KindOfSettingError(87), FailureKind::RefusedSetting);
  EXPECT_EQ(serial::KindOfSettingError(1167), FailureKind::Gone);
}

}  // namespace
