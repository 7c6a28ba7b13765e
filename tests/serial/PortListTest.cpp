// SPDX-License-Identifier: GPL-3.0-or-later
#include <gtest/gtest.h>

#include <cctype>
#include <stdexcept>
#include <string>
#include <vector>

#include "serial/PortList.h"

namespace {

// Orders texts by their lower-case characters, as the comparer handed to the sort under test. The
// tests follow a port entry from its making out of a registry name and value, through sorting, to
// being appended to a list that already holds something. The sign of the result gives the order,
// and 0 means equal but for case.
int CompareIgnoringCase(const std::string& a, const std::string& b) {
  for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
    // tolower is undefined for a negative value other than EOF, which a plain char above ASCII can
    // be, hence the cast.
    const int ca = std::tolower(static_cast<unsigned char>(a[i]));
    const int cb = std::tolower(static_cast<unsigned char>(b[i]));
    if (ca != cb) return ca - cb;
  }
  // When one text begins with the other, the shorter sorts first. The sizes are cast before
  // subtracting, as unsigned sizes would wrap around.
  return static_cast<int>(a.size()) - static_cast<int>(b.size());
}

}  // namespace

// The first eight characters of the name are cut, which is the length of "\Device\", so
// "\Device\Serial0" leaves "Serial0". They are counted, not compared: "123456789" leaves "9".
TEST(PortList, EntryFromRegistryValue) {
  const struct {
    const char* name;
    const char* data;
    const char* entry;
  } cases[] = {
      {"\\Device\\Serial0", "COM1", "COM1: Serial0"},
      {"\\Device\\VCP0", "COM12", "COM12: VCP0"},
      {"12345678", "COM4", "COM4: "},     // eight characters: nothing after ": "
      {"123456789", "COM4", "COM4: 9"},   // nine: only the last one
      {"", "COM4", "COM4: "},
      {"\\Device\\Serial0", "", ": Serial0"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(serial::BuildPortEntry({c.name, c.data}), c.entry) << c.name;
}

TEST(PortList, SortsWholeTextsIgnoringCaseAndKeepsDuplicates) {
  std::vector<std::string> entries{
      serial::BuildPortEntry({"\\Device\\Serial0", "COM2"}),
      serial::BuildPortEntry({"\\Device\\Serial1", "COM3"}),
      serial::BuildPortEntry({"\\Device\\VCP0", "COM12"}),
      "com2: Serial0",
  };
  // "COM2: Serial0" and "com2: Serial0" compare as equal, so both stay, in the order they were
  // added.
  serial::SortPortEntries(entries, CompareIgnoringCase);
  EXPECT_EQ(entries, (std::vector<std::string>{"COM12: VCP0", "COM2: Serial0", "com2: Serial0",
                                               "COM3: Serial1"}));
}

// The detected entries come after what the list held; a detection that fails adds nothing.
TEST(PortList, ListPortsAppendsWhatWasDetectedOrNothing) {
  std::vector<std::string> list{"kept"};
  serial::ListPorts(list, [] { return std::vector<std::string>{"/dev/ttyS0: serial8250", "/dev/ttyUSB0: FT232R USB UART"}; });
  EXPECT_EQ(list, (std::vector<std::string>{"kept", "/dev/ttyS0: serial8250", "/dev/ttyUSB0: FT232R USB UART"}));
  EXPECT_THROW(serial::ListPorts(list,
                                 []() -> std::vector<std::string> {
                                   // The exception must reach the caller of ListPorts, with the
                                   // three entries already in the list left as they were.
                                   throw std::runtime_error("Invalid data type for 'x'");
                                 }),
               std::runtime_error);
  EXPECT_EQ(list.size(), 3u);
}
