// SPDX-License-Identifier: GPL-3.0-or-later
// The ports' details as the kernel gives them through Qt's serial-port module (udev or
// sysfs), and the consoles from /proc/consoles.
#include <QSerialPortInfo>
#include <QString>
#include <fstream>
#include <sstream>

#include "cli/PortDetails.h"

namespace cli {
namespace {

// Builds port details from Qt's port list and marks the ports that carry a console.
// PlatformPortDetails reads the console list once, then fills one record per port; an empty text
// or an id Qt does not have stays without a value, so unknown differs from known.
std::optional<std::string> Text(const QString& text) {
  if (text.isEmpty()) return std::nullopt;
  return text.toLocal8Bit().toStdString();
}

// Pads with zeros to four digits: 1027 gives "0403".
std::string UsbId(quint16 id) { return QString("%1").arg(id, 4, 16, QChar('0')).toStdString(); }

}  // namespace

std::vector<std::string> SystemConsoles() {
  std::ifstream file("/proc/consoles");
  std::ostringstream text;
  // If the file cannot be opened, nothing is copied and the empty text yields no consoles.
  text << file.rdbuf();
  return ConsoleDevices(text.str());
}

std::vector<PortDetails> PlatformPortDetails() {
  const auto consoles = SystemConsoles();
  std::vector<PortDetails> ports;
  for (const QSerialPortInfo& port : QSerialPortInfo::availablePorts()) {
    PortDetails details;
    details.device = port.systemLocation().toLocal8Bit().toStdString();
    if (port.hasVendorIdentifier()) details.vendorId = UsbId(port.vendorIdentifier());
    if (port.hasProductIdentifier()) details.productId = UsbId(port.productIdentifier());
    details.serialNumber = Text(port.serialNumber());
    details.manufacturer = Text(port.manufacturer());
    details.console = IsConsolePort(details.device, consoles);
    ports.push_back(details);
  }
  return ports;
}

}  // namespace cli
