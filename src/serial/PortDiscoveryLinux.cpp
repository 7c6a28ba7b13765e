// SPDX-License-Identifier: GPL-3.0-or-later
#include "serial/PortDiscoveryLinux.h"

#include <QCollator>
#include <QLocale>
#include <QString>
#include <algorithm>
#include <fstream>
#include <iterator>
#include <memory>
#include <system_error>

namespace serial {
namespace {

namespace fs = std::filesystem;

// A sysfs attribute's text without the kernel's line end; empty when the file is missing
// or the device went away meanwhile.
std::string ReadAttribute(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) return {};
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const char* space = " \t\n\v\f\r";
  const auto first = text.find_first_not_of(space);
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(space) - first + 1);
}

std::string LinkName(const fs::path& link) {
  std::error_code error;
  const fs::path target = fs::read_symlink(link, error);
  return error ? std::string() : target.filename().string();
}

// Since Linux 6.5 a UART's tty hangs below two generic "serial-base" devices (drivers
// "port" and "ctrl"); the driver that names the hardware sits on the device above them.
std::string DriverName(fs::path device) {
  for (int level = 0; level < 3 && device.has_relative_path(); ++level) {
    if (LinkName(device / "subsystem") != "serial-base") return LinkName(device / "driver");
    device = device.parent_path();
  }
  return {};
}

// The product string of the nearest USB device (one with an idProduct) at or above the tty's
// device. The search stops there even when that device has no product: the next one up is
// a hub or the host controller, whose name is not the adapter's.
std::string UsbProduct(fs::path device, const fs::path& sysfsRoot) {
  std::error_code error;
  for (; device.has_relative_path() && device != sysfsRoot; device = device.parent_path()) {
    if (fs::exists(device / "idProduct", error)) return ReadAttribute(device / "product");
  }
  return {};
}

}  // namespace

// Reads sysfs directly rather than through Qt's udev scan, which opens every tty's files
// (thousands on a desktop) and made the window's start about a third slower.
std::vector<LinuxSerialDevice> ScanSerialDevices(const fs::path& sysfsRoot) {
  std::vector<LinuxSerialDevice> devices;
  std::error_code error;
  const fs::path root = fs::canonical(sysfsRoot, error);
  if (error) return devices;
  fs::directory_iterator entry(root / "class" / "tty", error);
  for (; !error && entry != fs::directory_iterator(); entry.increment(error)) {
    const fs::path tty = entry->path();
    std::error_code gone;
    const fs::path device = fs::canonical(tty / "device", gone);
    if (gone) continue;  // no device behind it: a virtual console, a pty or the console
    const std::string name = tty.filename().string();
    devices.push_back({"/dev/" + name, name, UsbProduct(device, root), DriverName(device),
                       ReadAttribute(tty / "type")});
  }
  std::sort(devices.begin(), devices.end(),
            [](const LinuxSerialDevice& a, const LinuxSerialDevice& b) {
              return a.kernelName < b.kernelName;
            });
  return devices;
}

bool IsPlaceholderUart(const LinuxSerialDevice& device) { return device.uartType == "0"; }

std::string DeviceDescription(const LinuxSerialDevice& device) {
  if (!device.product.empty()) return device.product;
  if (!device.driver.empty()) return device.driver;
  return device.kernelName;
}

std::vector<std::string> LinuxPortEntries(const std::vector<LinuxSerialDevice>& devices,
                                          const TextCompare& compare) {
  std::vector<std::string> entries;
  for (const LinuxSerialDevice& device : devices) {
    if (IsPlaceholderUart(device)) continue;
    entries.push_back(BuildDevicePortEntry(device.path, DeviceDescription(device)));
  }
  SortPortEntries(entries, compare);
  return entries;
}

TextCompare UserLocaleCompare() {
  auto collator = std::make_shared<QCollator>(QLocale::system());
  collator->setCaseSensitivity(Qt::CaseInsensitive);
  return [collator](const std::string& a, const std::string& b) {
    return collator->compare(QString::fromLocal8Bit(a), QString::fromLocal8Bit(b));
  };
}

std::vector<std::string> PlatformPortEntries() {
  return LinuxPortEntries(ScanSerialDevices(), UserLocaleCompare());
}

}  // namespace serial
