// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "serial/PortText.h"

// Covers the steps from the port text a user picks to the path a system opens: cutting out the
// device name, then turning it into a POSIX or a Win32 path. The cut keeps the first colon, so
// both path functions must cope with a name ending in one.
TEST(PortText, DeviceNameIsCutAfterTheFirstColon) {
  const struct {
    const char* portText;
    const char* deviceName;
  } cases[] = {
      {"COM1: Serial0", "COM1:"}, {"COM5", "COM5"}, {"COM1: a:b", "COM1:"}, {"", ""},
      {":", ":"}, {"/dev/ttyUSB0: FT232R USB UART", "/dev/ttyUSB0:"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(serial::DeviceNameFromPortText(c.portText), c.deviceName) << c.portText;
}

// COMn becomes ttyS(n-1) for n from 1 to 256, so COM256 gives /dev/ttyS255. A leading zero, a sign
// or trailing characters make the name no device.
TEST(PortText, PosixDevicePaths) {
  const struct {
    const char* deviceName;
    const char* path;  // nullptr: names no device
  } cases[] = {
      {"COM1", "/dev/ttyS0"},       {"COM1:", "/dev/ttyS0"},     {"com12", "/dev/ttyS11"},
      {"Com256", "/dev/ttyS255"},   {"COM257", nullptr},         {"COM0", nullptr},
      {"COM01", nullptr},           {"COM", nullptr},            {"COM1x", nullptr},
      {"COM-1", nullptr},           {"COM+1", nullptr},          {"", nullptr},
      {":", nullptr},               {"3", nullptr},              {"ttyUSB0", nullptr},
      {"/dev/ttyUSB0:", "/dev/ttyUSB0"}, {"/dev/pts/4", "/dev/pts/4"},
      {"COM99999999999", nullptr},
  };
  for (const auto& c : cases) {
    const auto path = serial::PosixDevicePath(c.deviceName);
    if (c.path)
      EXPECT_EQ(path, std::optional<std::string>(c.path)) << c.deviceName;
    else
      EXPECT_FALSE(path.has_value()) << c.deviceName << " -> " << path.value_or("");
  }
}

TEST(PortText, Win32DevicePathsWorkBeyondCom9) {
  EXPECT_EQ(serial::Win32DevicePath("COM1:"), "\\\\.\\COM1");
  EXPECT_EQ(serial::Win32DevicePath("COM10"), "\\\\.\\COM10");
  EXPECT_EQ(serial::Win32DevicePath(""), "");
}
