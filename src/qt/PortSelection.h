#pragma once
// The entries of the port list and which of them the remembered port name selects.
#include <QString>
#include <QStringList>

// "COM1" to "COM128", in increasing order: the list offered when no port is detected.
QStringList PlainPortList();

// The index of the first entry whose first name.size() characters equal the name, letter
// case significant (an entry shorter than the name is compared whole); -1 when none does.
// An empty name selects the first entry. A stored name is a bare port name, so it finds
// its port among detected entries ("COM3: Serial1") and plain ones ("COM3") alike, and
// "COM1" selects COM1 ahead of COM10..COM19 because the plain list comes in order.
int RememberedPortIndex(const QStringList& entries, const QString& name);

// The entry that names the same port as chosen (the text up to its first ":"), preferring
// the identical entry; -1 when the port is gone or nothing was chosen.
int IndexOfSamePort(const QStringList& entries, const QString& chosen);
