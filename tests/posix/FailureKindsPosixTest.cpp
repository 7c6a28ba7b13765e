// SPDX-License-Identifier: GPL-3.0-or-later
// errno values in the program's terms: what the command line advises rests on them.
#include <gtest/gtest.h>

#include <cerrno>

#include "serial/FailureKinds.h"

namespace {

using serial::FailureKind;

// The same errno can mean different things by call. EIO while opening is a plain Io failure, but
// on an open device it means Gone, for transfers and settings alike.
TEST(FailureKindsPosix, EachErrnoHasItsKindForEachCall) {
  // Each row gives one errno and its kind for the three calls. EINVAL, for example, is Io when
  // opening or transferring, but RefusedSetting when the line is being set. A change to one
  // mapping function should therefore alter one column only.
  const struct {
    int code;
    FailureKind open;
    FailureKind io;
    FailureKind setting;
  } cases[] = {
      {ENOENT, FailureKind::NotFound, FailureKind::Io, FailureKind::RefusedSetting},
      {ENODEV, FailureKind::NotFound, FailureKind::Gone, FailureKind::Gone},
      {ENXIO, FailureKind::NotFound, FailureKind::Gone, FailureKind::Gone},
      {EBUSY, FailureKind::Busy, FailureKind::Io, FailureKind::RefusedSetting},
      {EWOULDBLOCK, FailureKind::Busy, FailureKind::Io, FailureKind::RefusedSetting},
      {EACCES, FailureKind::AccessDenied, FailureKind::Io, FailureKind::RefusedSetting},
      {EPERM, FailureKind::AccessDenied, FailureKind::Io, FailureKind::RefusedSetting},
      {ENOTTY, FailureKind::NotSerial, FailureKind::Io, FailureKind::NotSerial},
      {EISDIR, FailureKind::NotSerial, FailureKind::Io, FailureKind::RefusedSetting},
      {EIO, FailureKind::Io, FailureKind::Gone, FailureKind::Gone},
      {EINVAL, FailureKind::Io, FailureKind::Io, FailureKind::RefusedSetting},
  };
  for (const auto& c : cases) {
    // Names the errno by number when a row fails, as the three checks look alike.
    SCOPED_TRACE(c.code);
    EXPECT_EQ(serial::KindOfOpenError(c.code), c.open);
    EXPECT_EQ(serial::KindOfIoError(c.code), c.io);
    EXPECT_EQ(serial::KindOfSettingError(c.code), c.setting);
  }
}

}  // namespace
