// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "serial/PortDiscoveryLinux.h"

namespace {

using serial::LinuxSerialDevice;

// Feeds hand-made device records to the port listing, so no hardware is needed, then runs the real
// listing once on the machine at hand. The tests take the way from device to entry in parts: empty
// slots are dropped, each device left becomes its path and a description, and a compare that
// ignores case sorts the result. The last test can check only the form of the entries, since the
// ports differ by machine, and it passes on an empty list.
TEST(LinuxPortEntries, OneEntryPerRealDeviceSortedByText) {
  const std::vector<LinuxSerialDevice> devices = {
      {"/dev/ttyUSB0", "ttyUSB0", "FT232R USB UART", "ftdi_sio", ""},
      {"/dev/ttyS0", "ttyS0", "", "serial8250", "4"},
      {"/dev/ttyS1", "ttyS1", "", "serial8250", "0"},  // an empty UART slot
      {"/dev/ttyACM0", "ttyACM0", "", "cdc_acm", ""},
      {"/dev/rfcomm0", "rfcomm0", "", "", ""},
      {"/dev/ttyS12", "ttyS12", "", "serial8250", "4"},
  };
  EXPECT_EQ(serial::LinuxPortEntries(devices, serial::UserLocaleCompare()),
            (std::vector<std::string>{"/dev/rfcomm0: rfcomm0", "/dev/ttyACM0: cdc_acm",
                                      "/dev/ttyS0: serial8250", "/dev/ttyS12: serial8250",
                                      "/dev/ttyUSB0: FT232R USB UART"}));
  EXPECT_TRUE(serial::LinuxPortEntries({}, serial::UserLocaleCompare()).empty());
}

TEST(LinuxPortEntries, DescriptionAndPlaceholders) {
  struct Case {
    LinuxSerialDevice device;
    std::string description;
    bool placeholder;
  };
  // The description is the first text that is not empty out of the third, fourth and second field,
  // in that order. Only an explicit "0" in the last field makes a placeholder; an empty one does
  // not.
  const Case cases[] = {
      {{"/dev/ttyUSB0", "ttyUSB0", "CP2102 USB to UART", "cp210x", ""}, "CP2102 USB to UART", false},
      {{"/dev/ttyACM0", "ttyACM0", "", "cdc_acm", ""}, "cdc_acm", false},
      {{"/dev/ttyX0", "ttyX0", "", "", ""}, "ttyX0", false},
      {{"/dev/ttyS3", "ttyS3", "", "serial8250", "0"}, "serial8250", true},
      {{"/dev/ttyS0", "ttyS0", "", "serial8250", "4"}, "serial8250", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(serial::DeviceDescription(c.device), c.description) << c.device.path;
    EXPECT_EQ(serial::IsPlaceholderUart(c.device), c.placeholder) << c.device.path;
  }
}

TEST(UserLocaleCompare, IgnoresCaseAndComparesDigitsAsText) {
  const serial::TextCompare compare = serial::UserLocaleCompare();
  EXPECT_EQ(compare("/dev/ttyUSB0: ABC", "/dev/ttyusb0: abc"), 0);
  // The digit 1 sorts before 2, so COM12 comes before COM2; comparing numbers would turn the sign.
  EXPECT_LT(compare("COM12: VCP0", "COM2: Serial0"), 0);
  EXPECT_GT(compare("COM3: Serial1", "COM2: Serial0"), 0);
  // Entries equal but for case keep their order.
  std::vector<std::string> entries = {"/dev/ttyUSB0: b", "/dev/ttyusb0: B", "/dev/ttyACM0: a"};
  serial::SortPortEntries(entries, compare);
  EXPECT_EQ(entries,
            (std::vector<std::string>{"/dev/ttyACM0: a", "/dev/ttyUSB0: b", "/dev/ttyusb0: B"}));
}

// Whatever this machine has, every entry it lists is a device path with its description.
TEST(PlatformPortEntries, ListsDevicePathsOnly) {
  for (const std::string& entry : serial::PlatformPortEntries()) {
    // With 0 as its second argument rfind can match only at the start, which makes this a prefix
    // test.
    EXPECT_EQ(entry.rfind("/dev/", 0), 0u) << entry;
    EXPECT_NE(entry.find(": "), std::string::npos) << entry;
  }
}

}  // namespace
