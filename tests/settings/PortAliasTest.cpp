// SPDX-License-Identifier: GPL-3.0-or-later
// A remembered COM name finds the detected device of the same port on Linux, and a
// remembered device its COM name in the plain list.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "settings/PortAlias.h"
#include "settings/PortChoice.h"

namespace {

using Entries = std::vector<std::string>;

TEST(PortAlias, ComNameAndSerialDeviceNameTheSamePort) {
  const struct {
    std::string name;
    std::optional<std::string> alias;
  } cases[] = {
      {"COM1", "/dev/ttyS0"},      {"COM12", "/dev/ttyS11"},    {"COM256", "/dev/ttyS255"},
      {"/dev/ttyS0", "COM1"},      {"/dev/ttyS11", "COM12"},    {"/dev/ttyS255", "COM256"},
      {"COM0", std::nullopt},      {"COM257", std::nullopt},    {"COM01", std::nullopt},
      {"/dev/ttyS256", std::nullopt}, {"/dev/ttyS01", std::nullopt}, {"/dev/ttyS", std::nullopt},
      {"/dev/ttyS-1", std::nullopt}, {"/dev/ttyS1a", std::nullopt}, {"/dev/ttyUSB0", std::nullopt},
      {"", std::nullopt},          {"LPT1", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(settings::PortAlias(c.name), c.alias) << c.name;
}

TEST(RememberedPortIndex, TheSamePortUnderItsOtherName) {
  const Entries detected = {"/dev/ttyACM0: Modem", "/dev/ttyS0: 16550A", "/dev/ttyS1: 16550A",
                            "/dev/ttyS10: 16550A"};
  const Entries plain = settings::PlainPortList();
  const struct {
    const char* what;
    const Entries& entries;
    std::string name;
    int index;
  } cases[] = {
      {"COM1, the default, is /dev/ttyS0", detected, "COM1", 1},
      {"COM2 is /dev/ttyS1, not /dev/ttyS10", detected, "COM2", 2},
      {"COM11 is /dev/ttyS10", detected, "COM11", 3},
      {"COM5 is not there", detected, "COM5", -1},
      {"/dev/ttyS0 in the plain list is COM1", plain, "/dev/ttyS0", 0},
      {"/dev/ttyS9 in the plain list is COM10", plain, "/dev/ttyS9", 9},
      {"a USB adapter has no COM name", plain, "/dev/ttyUSB0", -1},
      {"a name that begins an entry needs no other name", detected, "/dev/ttyS1", 2},
  };
  for (const auto& c : cases)
    EXPECT_EQ(settings::RememberedPortIndex(c.entries, c.name), c.index) << c.what;
}

}  // namespace
