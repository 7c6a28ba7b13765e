#include "serial/PortDiscoveryLinux.h"

#include <QCollator>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSerialPortInfo>
#include <QString>
#include <memory>

namespace serial {
namespace {

std::string Local8Bit(const QString& text) { return text.toLocal8Bit().toStdString(); }

QString SysfsTty(const QString& kernelName) {
  return QStringLiteral("/sys/class/tty/") + kernelName;
}

std::string DriverName(const QString& kernelName) {
  const QFileInfo link(SysfsTty(kernelName) + QStringLiteral("/device/driver"));
  if (!link.isSymLink()) return {};
  return Local8Bit(QFileInfo(link.symLinkTarget()).fileName());
}

std::string UartType(const QString& kernelName) {
  QFile type(SysfsTty(kernelName) + QStringLiteral("/type"));
  if (!type.open(QIODevice::ReadOnly)) return {};
  return type.readAll().trimmed().toStdString();
}

}  // namespace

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

// Qt lists what udev (or sysfs) knows as serial devices; the sysfs attributes it does not
// hand over are read here by the kernel name.
std::vector<std::string> PlatformPortEntries() {
  std::vector<LinuxSerialDevice> devices;
  for (const QSerialPortInfo& port : QSerialPortInfo::availablePorts()) {
    const QString name = port.portName();
    devices.push_back({Local8Bit(port.systemLocation()), Local8Bit(name),
                       Local8Bit(port.description()), DriverName(name), UartType(name)});
  }
  return LinuxPortEntries(devices, UserLocaleCompare());
}

}  // namespace serial
