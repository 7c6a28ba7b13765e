// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "PortPrinters.h"
#include "serial/PortDiscoveryLinux.h"

namespace {

using serial::LinuxSerialDevice;

// Each port keeps its own device's details through the sort.
TEST(LinuxPorts, OnePortPerRealDeviceSortedByText) {
  // The fields run vendor id, product id, serial number, manufacturer. The two sets differ, so
  // details left behind when the entries are sorted would show in the comparison.
  const serial::UsbDetails ftdi{"0403", "6001", "A50285BI", "FTDI"};
  const serial::UsbDetails acm{"1546", "000a", {}, "u-blox"};
  const std::vector<LinuxSerialDevice> devices = {
      {"/dev/ttyUSB0", "ttyUSB0", "FT232R USB UART", "ftdi_sio", "", ftdi},
      {"/dev/ttyS0", "ttyS0", "", "serial8250", "4", {}},
      {"/dev/ttyS1", "ttyS1", "", "serial8250", "0", {}},  // an empty UART slot
      {"/dev/ttyACM0", "ttyACM0", "", "cdc_acm", "", acm},
      {"/dev/rfcomm0", "rfcomm0", "", "", "", {}},
      {"/dev/ttyS12", "ttyS12", "", "serial8250", "4", {}},
  };
  // Six devices give five ports, because ttyS1 has UART type "0" and is dropped. rfcomm0 has
  // neither product nor driver, so its kernel name describes it.
  EXPECT_EQ(serial::LinuxPorts(devices, serial::UserLocaleCompare()),
            (std::vector<serial::DetectedPort>{{"/dev/rfcomm0: rfcomm0", {}},
                                               {"/dev/ttyACM0: cdc_acm", acm},
                                               {"/dev/ttyS0: serial8250", {}},
                                               {"/dev/ttyS12: serial8250", {}},
                                               {"/dev/ttyUSB0: FT232R USB UART", ftdi}}));
  EXPECT_TRUE(serial::LinuxPorts({}, serial::UserLocaleCompare()).empty());
}

TEST(LinuxPortEntries, DescriptionAndPlaceholders) {
  struct Case {
    LinuxSerialDevice device;
    std::string description;
    bool placeholder;
  };
  // The description is the product, else the driver, else the kernel name. A placeholder needs the
  // type "0"; an empty type, as on ttyUSB0, does not make one.
  const Case cases[] = {
      {{"/dev/ttyUSB0", "ttyUSB0", "CP2102 USB to UART", "cp210x", "", {}}, "CP2102 USB to UART", false},
      {{"/dev/ttyACM0", "ttyACM0", "", "cdc_acm", "", {}}, "cdc_acm", false},
      {{"/dev/ttyX0", "ttyX0", "", "", "", {}}, "ttyX0", false},
      {{"/dev/ttyS3", "ttyS3", "", "serial8250", "0", {}}, "serial8250", true},
      {{"/dev/ttyS0", "ttyS0", "", "serial8250", "4", {}}, "serial8250", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(serial::DeviceDescription(c.device), c.description) << c.device.path;
    EXPECT_EQ(serial::IsPlaceholderUart(c.device), c.placeholder) << c.device.path;
  }
}

TEST(UserLocaleCompare, IgnoresCaseAndComparesDigitsAsText) {
  const serial::TextCompare compare = serial::UserLocaleCompare();
  EXPECT_EQ(compare("/dev/ttyUSB0: ABC", "/dev/ttyusb0: abc"), 0);
  // Digits have no numeric value here: at the fourth character '1' sorts before '2', so COM12
  // precedes COM2.
  EXPECT_LT(compare("COM12: VCP0", "COM2: Serial0"), 0);
  EXPECT_GT(compare("COM3: Serial1", "COM2: Serial0"), 0);
  // Entries equal but for case keep their order.
  std::vector<std::string> entries = {"/dev/ttyUSB0: b", "/dev/ttyusb0: B", "/dev/ttyACM0: a"};
  // The two ttyUSB0 entries compare equal, so only a stable sort leaves "b" ahead of "B".
  serial::SortPortEntries(entries, compare);
  EXPECT_EQ(entries,
            (std::vector<std::string>{"/dev/ttyACM0: a", "/dev/ttyUSB0: b", "/dev/ttyusb0: B"}));
}

// Letters beyond ASCII fold in a UTF-8 locale; bytes that are no text there still compare,
// ASCII letters folded.
TEST(UserLocaleCompare, FoldsLettersOfTheLocaleAndBearsBytesThatAreNoText) {
  const char* before = std::getenv("LC_ALL");
  // The value is copied because setenv may invalidate the pointer getenv returned. Afterwards that
  // pointer is only tested for null, which tells an unset variable from an empty one.
  const std::string kept = before ? before : "";
  ::setenv("LC_ALL", "C.UTF-8", 1);
  // The comparer is made while LC_ALL is C.UTF-8 and used after the old value is back, so it has
  // to hold on to the locale it was made with.
  const serial::TextCompare compare = serial::UserLocaleCompare();
  if (before) ::setenv("LC_ALL", kept.c_str(), 1); else ::unsetenv("LC_ALL");
  // C3 89 is É and C3 A9 is é. The literals are split because the C that follows is a hex digit
  // and would be read as part of the escape.
  EXPECT_EQ(compare("/dev/ttyUSB0: \xC3\x89" "CRAN", "/dev/ttyusb0: \xC3\xA9" "cran"), 0);
  EXPECT_LT(compare("/dev/ttyUSB0: \xC3\xA9", "/dev/ttyUSB0: \xC3\xBA"), 0);
  EXPECT_EQ(compare("/dev/ttyUSB0: A\xFF", "/dev/ttyusb0: a\xFF"), 0);
  // FE and FF cannot occur in UTF-8. With A and a folded together, the result rests on FE being
  // below FF.
  EXPECT_LT(compare("/dev/ttyUSB0: A\xFE", "/dev/ttyUSB0: a\xFF"), 0);
}

}  // namespace
