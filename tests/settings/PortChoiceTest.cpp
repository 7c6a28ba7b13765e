// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include "settings/PortChoice.h"

namespace {

using settings::PlainPortList;
using settings::RememberedPortIndex;
using Entries = std::vector<std::string>;

// Checks the fixed list of COM port names and the lookup that finds a remembered name's index in a
// list of entries, with -1 for no match.
TEST(PlainPortList, IsCom1ToCom128InOrder) {
  const Entries list = PlainPortList();
  // Must be an ASSERT: going on with a shorter list would index past its end.
  ASSERT_EQ(list.size(), 128u);
  EXPECT_EQ(list.front(), "COM1");
  EXPECT_EQ(list[9], "COM10");
  EXPECT_EQ(list.back(), "COM128");
}

TEST(RememberedPortIndex, FirstEntryThatBeginsWithTheName) {
  const Entries plain = PlainPortList();
  // COM10 stands before COM1 and also begins with "COM1", so the lookup must give 0, not 2.
  const Entries tens = {"COM10", "COM11", "COM1", "COM12"};
  const Entries detected = {"COM1: Serial0", "COM3: Serial1"};
  const Entries devices = {"/dev/ttyACM0: Modem", "/dev/ttyUSB0: FT232R USB UART",
                           "/dev/ttyUSB1: CP2102"};
  struct Case {
    const char* what;
    // A reference, so the lists have to be declared before the table and outlive it.
    const Entries& entries;
    std::string name;
    int index;
  };
  const Entries none;
  // In the plain list the index is the number minus one, so COM12 is at 11. An empty name is a
  // prefix of whatever comes first, hence 0, unless the list is empty.
  const Case cases[] = {
      {"COM1 in the plain list is COM1, not COM10..COM19 or COM100..", plain, "COM1", 0},
      {"COM12 is COM12, not COM120", plain, "COM12", 11},
      {"COM128, the last", plain, "COM128", 127},
      {"the first in list order wins", tens, "COM1", 0},
      {"a bare name finds its detected entry", detected, "COM3", 1},
      {"COM7 among COM1 and COM3: none", detected, "COM7", -1},
      {"letter case counts", plain, "com1", -1},
      {"an empty name selects the first entry", detected, "", 0},
      {"an empty list selects nothing", none, "", -1},
      {"a device path", devices, "/dev/ttyUSB0", 1},
      {"a path is a prefix too", devices, "/dev/ttyUSB", 1},
      {"a name longer than every entry", detected, "COM1: Serial0 and more", -1},
      {"the whole entry matches", detected, "COM1: Serial0", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(RememberedPortIndex(c.entries, c.name), c.index) << c.what;
}

}  // namespace
