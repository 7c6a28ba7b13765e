// SPDX-License-Identifier: GPL-3.0-or-later
// Who holds a port, as the user reads it in the open's error message.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FakeSerialDriver.h"
#include "PortFailureLog.h"
#include "serial/PortHolders.h"
#include "serial/TCommPort.h"

namespace {

using serial::PortHolder;

// Checks the text that names a port's holders, the rule for when two device nodes are one device,
// and the open error that carries the text as a second line. The holders keep their given order,
// and one without a name is shown by its process number alone. Each control character, 7F
// included, becomes one "?", so a program's name cannot break the message into more lines.
TEST(HoldersTextTest, NamesEachProgramWithItsProcess) {
  const struct {
    const char* name;
    std::vector<PortHolder> holders;
    std::string text;
  } cases[] = {
      {"nobody", {}, ""},
      {"one", {{1234, "minicom"}}, "minicom (process 1234)"},
      {"several, in the order given",
       {{99, "screen"}, {1234, "minicom"}, {7, "ModemManager"}},
       "screen (process 99), minicom (process 1234), ModemManager (process 7)"},
      {"no name", {{42, ""}}, "process 42"},
      {"no name among names", {{42, ""}, {43, "cu"}}, "process 42, cu (process 43)"},
      {"control characters stay on one line",
       {{5, "a\nb\rc\td\x7F" "e"}},
       "a?b?c?d?e (process 5)"},
      {"bytes above ASCII kept", {{6, "t\xC3\xA9rm"}}, "t\xC3\xA9rm (process 6)"},
  };
  for (const auto& c : cases) EXPECT_EQ(serial::HoldersText(c.holders), c.text) << c.name;
}

// The host's /dev/pts/0 and a container's /dev/pts/0 share a device number but not a
// devpts mount; two nodes of one UART share the number, whatever file system they sit on.
TEST(SameDeviceTest, PseudoTerminalsMustShareTheirMount) {
  // The values are the device number, the number of the file system the node sits on, and whether
  // it is a pseudo-terminal. Only for a pseudo-terminal does the second one count: 0x19 against
  // 0x2A makes two terminals, while 0x5 against 0x31 is still one UART.
  const serial::DeviceIdentity hostPts0{0x8800, 0x19, true};
  const serial::DeviceIdentity uart{0x440, 0x5, false};
  const struct {
    const char* what;
    serial::DeviceIdentity asked;
    serial::DeviceIdentity open;
    bool same;
  } cases[] = {
      {"the same terminal", hostPts0, {0x8800, 0x19, true}, true},
      {"the same number in another devpts", hostPts0, {0x8800, 0x2A, true}, false},
      {"another terminal of the same devpts", hostPts0, {0x8801, 0x19, true}, false},
      {"a UART through its own node", uart, {0x440, 0x5, false}, true},
      {"a UART through a node on another file system", uart, {0x440, 0x31, false}, true},
      {"another UART", uart, {0x441, 0x5, false}, false},
  };
  for (const auto& c : cases) EXPECT_EQ(serial::SameDevice(c.asked, c.open), c.same) << c.what;
}

// With no holders known the message stays a single line, with no empty "It is held by" after it.
TEST(HoldersInOpenMessageTest, SecondLineOnlyWhenTheDriverKnowsTheHolders) {
  const struct {
    std::string holders;
    std::string text;
  } cases[] = {
      {"", "Error opening the port: COM5. Port already in use?"},
      {"minicom (process 1234)",
       "Error opening the port: COM5. Port already in use?\nIt is held by minicom (process "
       "1234)."},
      {"screen (process 9), cu (process 10)",
       "Error opening the port: COM5. Port already in use?\nIt is held by screen (process 9), "
       "cu (process 10)."},
  };
  for (const auto& c : cases) {
    // A new driver, log and port for each row keep an earlier row's failure out of the count
    // below.
    FakeSerialDriver driver;
    driver.busy = {"COM5"};
    driver.holders = c.holders;
    PortFailureLog reported;
    TCommPort port(driver);
    // The log takes the result of Open, records the failure it carries and hands the result on, so
    // one expression checks both.
    EXPECT_FALSE(reported(port.Open("COM5")));
    // ASSERT leaves the test here if nothing was recorded; the lines below index the first failure
    // and need it to exist.
    ASSERT_EQ(reported.failures.size(), 1u) << c.holders;
    EXPECT_EQ(reported.failures[0].call, serial::FailedCall::Open);
    EXPECT_EQ(reported.failures[0].caption, "COM Port Error");
    EXPECT_EQ(reported.failures[0].message, c.text);
  }
}

}  // namespace
