// The remembered port name against a port list: which entry it selects, and that the
// name stored for any entry finds that entry again (or an earlier one it also begins).
#include <QString>
#include <QStringList>
#include <cstdint>
#include <string>

#include "FuzzCheck.h"
#include "qt/PortSelection.h"
#include "settings/SettingsFile.h"

namespace {

int FirstBeginningWith(const QStringList& entries, const QString& name) {
  for (int i = 0; i < entries.size(); ++i)
    if (entries[i].startsWith(name, Qt::CaseSensitive)) return i;
  return -1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // The first line is the remembered name, every further line an entry of the list.
  const QStringList lines =
      QString::fromLocal8Bit(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size))
          .split(QLatin1Char('\n'));
  const QString name = lines.front();
  const QStringList entries = lines.mid(1, 300);

  const int index = RememberedPortIndex(entries, name);
  FUZZ_CHECK(index == FirstBeginningWith(entries, name));
  FUZZ_CHECK(index >= -1 && index < static_cast<int>(entries.size()));
  if (name.isEmpty()) FUZZ_CHECK(index == (entries.isEmpty() ? -1 : 0));

  // What a close stores for the selected entry selects it again at the next start.
  for (int i = 0; i < entries.size() && i < 20; ++i) {
    const std::string storedName =
        settings::PortNameFromListText(entries[i].toLocal8Bit().toStdString());
    const int found = RememberedPortIndex(entries, QString::fromLocal8Bit(storedName));
    FUZZ_CHECK(found >= 0 && found <= i);
    FUZZ_CHECK(entries[found].startsWith(QString::fromLocal8Bit(storedName)));
  }
  return 0;
}
