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

QString LinkName(const QString& link) {
  const QFileInfo info(link);
  return info.isSymLink() ? QFileInfo(info.symLinkTarget()).fileName() : QString();
}

// Since Linux 6.5 a UART's tty hangs below two generic "serial-base" devices (drivers
// "port" and "ctrl"); the driver that names the hardware sits on the device above them.
std::string DriverName(const QString& kernelName) {
  QString device = QFileInfo(SysfsTty(kernelName) + QStringLiteral("/device")).canonicalFilePath();
  for (int level = 0; level < 3 && !device.isEmpty(); ++level) {
    if (LinkName(device + QStringLiteral("/subsystem")) != QStringLiteral("serial-base"))
      return Local8Bit(LinkName(device + QStringLiteral("/driver")));
    device = QFileInfo(device).path();
  }
  return {};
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
