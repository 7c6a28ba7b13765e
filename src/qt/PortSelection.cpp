/*
 * Builds the plain port list and finds entries again, by bare prefix for a stored name or by whole
 * port name for a chosen entry.
 */
#include "qt/PortSelection.h"

QStringList PlainPortList() {
  QStringList list;
  list.reserve(128);
  for (int n = 1; n <= 128; ++n) list.append(QStringLiteral("COM") + QString::number(n));
  return list;
}

int RememberedPortIndex(const QStringList& entries, const QString& name) {
  for (int i = 0; i < entries.size(); ++i) {
    if (entries[i].left(name.size()) == name) return i;
  }
  return -1;
}

int IndexOfSamePort(const QStringList& entries, const QString& chosen) {
  if (chosen.isEmpty()) return -1;
  if (const auto exact = entries.indexOf(chosen); exact >= 0) return static_cast<int>(exact);
  // Text without a colon is kept whole, so "COM3" still finds "COM3: Serial1" but not "COM30".
  const QString port = chosen.section(':', 0, 0);
  for (int i = 0; i < entries.size(); ++i)
    if (entries[i].section(':', 0, 0) == port) return i;
  return -1;
}
