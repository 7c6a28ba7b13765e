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
