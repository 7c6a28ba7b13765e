// SPDX-License-Identifier: GPL-3.0-or-later
// A port list text -> the device name handed to the driver, the device path it opens,
// and the port name stored in the settings file.
#include <cctype>
#include <cstdint>
#include <string>

#include "FuzzCheck.h"
#include "serial/PortText.h"
#include "settings/SettingsFile.h"

namespace {

bool IsComName(const std::string& name, int& number) {
  if (name.size() < 4 || name.size() > 6) return false;
  for (int i = 0; i < 3; ++i)
    if (std::toupper(static_cast<unsigned char>(name[static_cast<std::size_t>(i)])) != "COM"[i]) return false;
  const std::string digits = name.substr(3);
  if (digits[0] == '0') return false;
  for (char c : digits)
    if (c < '0' || c > '9') return false;
  number = std::stoi(digits);
  return true;
}

// Only a path or a COM name opens anything, never a relative path or another word.
void CheckPosixPath(const std::string& deviceName) {
  const auto path = serial::PosixDevicePath(deviceName);
  std::string name = deviceName;
  if (!name.empty() && name.back() == ':') name.pop_back();
  if (!name.empty() && name.front() == '/') {
    FUZZ_CHECK(path && *path == name);
    return;
  }
  int number = 0;
  if (IsComName(name, number) && number >= 1 && number <= 256) {
    FUZZ_CHECK(path && *path == "/dev/ttyS" + std::to_string(number - 1));
  } else {
    FUZZ_CHECK(!path);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::size_t colon = text.find(':');

  const std::string device = serial::DeviceNameFromPortText(text);
  const std::string stored = settings::PortNameFromListText(text);
  if (colon == std::string::npos) {
    FUZZ_CHECK(device == text);
    FUZZ_CHECK(stored == text);
  } else {
    FUZZ_CHECK(device == text.substr(0, colon + 1));
    FUZZ_CHECK(stored + ":" == device);
  }

  CheckPosixPath(device);
  CheckPosixPath(text);

  std::string name = device;
  if (!name.empty() && name.back() == ':') name.pop_back();
  const std::string win32 = serial::Win32DevicePath(device);
  FUZZ_CHECK(win32 == (name.empty() ? "" : "\\\\.\\" + name));
  return 0;
}
