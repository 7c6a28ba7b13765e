// SPDX-License-Identifier: GPL-3.0-or-later
#include "serial/PortDiscoveryLinux.h"

#include <algorithm>
#include <cctype>
#include <optional>
#include <utility>
#include <fstream>
#include <iterator>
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

std::optional<std::string> Optional(std::string text) {
  if (text.empty()) return std::nullopt;
  return text;
}

// The USB id as the ids are written elsewhere: four lower-case hex digits.
std::optional<std::string> UsbId(const fs::path& file) {
  std::string id = ReadAttribute(file);
  if (id.size() != 4 || !std::all_of(id.begin(), id.end(), [](char c) { return std::isxdigit(static_cast<unsigned char>(c)); }))
    return std::nullopt;
  std::transform(id.begin(), id.end(), id.begin(), [](char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); });
  return id;
}

// The nearest USB device (one with an idProduct) at or above the tty's device. The search
// stops there even when that device has no product: the next one up is a hub or the host
// controller, whose name is not the adapter's.
fs::path UsbDevice(fs::path device, const fs::path& sysfsRoot) {
  std::error_code error;
  for (; device.has_relative_path() && device != sysfsRoot; device = device.parent_path()) {
    if (fs::exists(device / "idProduct", error)) return device;
  }
  return {};
}

void ReadUsb(const fs::path& usb, LinuxSerialDevice& device) {
  if (usb.empty()) return;
  device.product = ReadAttribute(usb / "product");
  device.usb = {UsbId(usb / "idVendor"), UsbId(usb / "idProduct"),
                Optional(ReadAttribute(usb / "serial")),
                Optional(ReadAttribute(usb / "manufacturer"))};
}

}  // namespace

// Reads sysfs directly: no udev database is needed (a container or a small system has
// none), and a scan through udev opens every tty's files, thousands on a desktop.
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
    LinuxSerialDevice found{"/dev/" + name, name, {}, DriverName(device),
                            ReadAttribute(tty / "type"), {}};
    ReadUsb(UsbDevice(device, root), found);
    devices.push_back(std::move(found));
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

std::vector<DetectedPort> LinuxPorts(const std::vector<LinuxSerialDevice>& devices,
                                     const TextCompare& compare) {
  std::vector<DetectedPort> ports;
  for (const LinuxSerialDevice& device : devices) {
    if (IsPlaceholderUart(device)) continue;
    ports.push_back({BuildDevicePortEntry(device.path, DeviceDescription(device)), device.usb});
  }
  std::stable_sort(ports.begin(), ports.end(), [&](const DetectedPort& a, const DetectedPort& b) {
    return compare(a.entry, b.entry) < 0;
  });
  return ports;
}

std::vector<DetectedPort> ScanPorts(const fs::path& sysfsRoot) {
  return LinuxPorts(ScanSerialDevices(sysfsRoot), UserLocaleCompare());
}

std::vector<DetectedPort> PlatformPorts() { return ScanPorts("/sys"); }

}  // namespace serial
