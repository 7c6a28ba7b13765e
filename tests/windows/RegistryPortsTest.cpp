// SPDX-License-Identifier: GPL-3.0-or-later
// The detected port list read from HKLM\HARDWARE\DEVICEMAP\SERIALCOMM. The tests rewrite
// that key, so they run only under Wine, in the test prefix; the key is put back after
// each test.
#include <gtest/gtest.h>
#include <windows.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "WineHost.h"
#include "serial/PortList.h"
#include "serial/TCommPort.h"

namespace {

constexpr const char* kKeyPath = "HARDWARE\\DEVICEMAP\\SERIALCOMM";

struct Value {
  std::string name;
  DWORD type;
  std::string data;  // bytes as stored; REG_SZ data without its closing NUL
};

// Each test starts without the key: SetUp keeps the values it finds and deletes the key, a test
// fills it through Put, and TearDown deletes it again before putting the kept values back.
class SerialCommKey : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!windows_test::RunningUnderWine())
      GTEST_SKIP() << "rewrites the machine's list of serial ports; runs only under Wine";
    saved_ = ReadAll();
    Delete();
  }
  void TearDown() override {
    // GoogleTest calls TearDown even when SetUp has skipped the test. Without this second check
    // the key of a real Windows would be deleted here, with nothing saved to put back.
    if (!windows_test::RunningUnderWine()) return;
    Delete();
    if (!saved_.empty()) Put(saved_);
  }

  static void Delete() {
    const LONG result = RegDeleteKeyA(HKEY_LOCAL_MACHINE, kKeyPath);
    // A key that is not there counts as deleted, since a test may leave none behind.
    ASSERT_TRUE(result == ERROR_SUCCESS || result == ERROR_FILE_NOT_FOUND) << result;
  }

  static void Put(const std::vector<Value>& values) {
    HKEY key = nullptr;
    ASSERT_EQ(RegCreateKeyExA(HKEY_LOCAL_MACHINE, kKeyPath, 0, nullptr, REG_OPTION_VOLATILE,
                              KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    for (const Value& v : values) {
      std::string bytes = v.data;
      // Stored text carries its closing NUL, and the size passed below must count it. Empty text
      // is thus stored as one byte.
      if (v.type == REG_SZ || v.type == REG_EXPAND_SZ) bytes.push_back('\0');
      EXPECT_EQ(RegSetValueExA(key, v.name.c_str(), 0, v.type,
                               reinterpret_cast<const BYTE*>(bytes.data()),
                               static_cast<DWORD>(bytes.size())),
                ERROR_SUCCESS);
    }
    RegCloseKey(key);
  }

  static std::vector<Value> ReadAll() {
    std::vector<Value> values;
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, kKeyPath, 0, KEY_READ, &key) != ERROR_SUCCESS)
      return values;
    for (DWORD i = 0;; ++i) {
      char name[256];
      BYTE data[1024];
      // Both lengths are set anew for each value, because the call overwrites them with the
      // lengths it found. Left as they were, they would tell the next call that its buffers are
      // smaller.
      DWORD nameLength = sizeof name, dataLength = sizeof data, type = 0;
      if (RegEnumValueA(key, i, name, &nameLength, nullptr, &type, data, &dataLength) !=
          ERROR_SUCCESS)
        break;
      std::string bytes(reinterpret_cast<char*>(data), dataLength);
      // Takes off the one NUL that Put adds, so saved text goes back as it was.
      if ((type == REG_SZ || type == REG_EXPAND_SZ) && !bytes.empty() && bytes.back() == '\0')
        bytes.pop_back();
      values.push_back({std::string(name, nameLength), type, bytes});
    }
    RegCloseKey(key);
    return values;
  }

  // The list is taken by value, so a test can pass what it held before and compare the whole
  // result.
  std::vector<std::string> List(std::vector<std::string> list = {}) {
    serial::ListPorts(list);
    return list;
  }

 private:
  std::vector<Value> saved_;
};

using Entries = std::vector<std::string>;

}  // namespace

TEST_F(SerialCommKey, EntriesComeSortedAsTextsAfterWhatTheListHeld) {
  // An entry is the value's data, ": " and its name without the first eight characters, the length
  // of "\Device\". COM12 comes before COM2 because texts are compared character by character and
  // '1' is below '2'.
  Put({{"\\Device\\Serial0", REG_SZ, "COM2"},
       {"\\Device\\Serial1", REG_SZ, "COM3"},
       {"\\Device\\VCP0", REG_SZ, "COM12"}});
  EXPECT_EQ(List(), (Entries{"COM12: VCP0", "COM2: Serial0", "COM3: Serial1"}));
  EXPECT_EQ(List({"kept"}), (Entries{"kept", "COM12: VCP0", "COM2: Serial0", "COM3: Serial1"}));
}

TEST_F(SerialCommKey, TextIsReadAsStoredAndLetterCaseDoesNotOrder) {
  // With letter case left out, "com5: a" and "COM5: b" differ first at the a and the b. By plain
  // character codes 'C' (0x43) would come before 'c' (0x63).
  Put({{"\\Device\\b", REG_SZ, "COM5"},          // a plain ordinal compare puts this first
       {"\\Device\\a", REG_SZ, "com5"},
       {"\\Device\\Exp0", REG_EXPAND_SZ, "COM7%X%"},  // text too, unexpanded
       {"\\Device\\None0", REG_SZ, ""},           // no data: the entry starts with ": "
       {"\\Dev\\x", REG_SZ, "COM9"}});             // a name of eight characters or fewer
  EXPECT_EQ(List(), (Entries{": None0", "com5: a", "COM5: b", "COM7%X%: Exp0", "COM9: "}));
}

TEST_F(SerialCommKey, ValueThatIsNoTextFailsAndAddsNothing) {
  Put({{"\\Device\\Serial0", REG_SZ, "COM1"}, {"\\Device\\Odd0", REG_BINARY, "\x01\x02"}});
  std::vector<std::string> list{"kept"};
  try {
    serial::ListPorts(list);
    FAIL() << "no error for a binary value";
  } catch (const std::runtime_error& error) {
    EXPECT_STREQ(error.what(), "Invalid data type for '\\Device\\Odd0'");
  }
  // The valid COM1 entry must not appear either: after the error the list is as the caller passed
  // it.
  EXPECT_EQ(list, Entries{"kept"});
}

TEST_F(SerialCommKey, MissingOrEmptyKeyGivesNoEntries) {
  EXPECT_EQ(List(), Entries{}) << "no key";
  Put({});
  EXPECT_EQ(List(), Entries{}) << "a key without values";
}
